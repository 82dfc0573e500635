#include "StateFile.h"

#include "velto/storage/AtomicFile.h"
#include "velto/storage/UntrustedFile.h"

namespace offline_host
{
namespace
{
    // The root of the block in which JUCE's VST3 hosting keeps a plug-in's state.
    const char* const hostStateTag = "VST3PluginState";

    // The block juce::AudioProcessor::copyXmlToBinary writes: "VC2!", the text's byte count,
    // the text and a zero.
    constexpr size_t xmlBlockHeaderBytes = 8;

    size_t xmlBlockBytes (const juce::MemoryBlock& block)
    {
        if (block.getSize() <= xmlBlockHeaderBytes)
            return 0;

        const auto textBytes = juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4);
        return xmlBlockHeaderBytes + (size_t) textBytes + 1;
    }

    // The plug-in's part of a host state, decoded as JUCE's VST3 hosting decodes it; false when
    // there is none.
    bool componentPart (const juce::XmlElement& host, juce::MemoryBlock& component)
    {
        auto* part = host.getChildByName ("IComponent");
        return part != nullptr && component.fromBase64Encoding (part->getAllSubText());
    }

    // The root of the plug-in's own state, as it writes it now; empty when it gives none.
    juce::String ownStateRoot (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock state, component;
        plugin.getStateInformation (state);
        const auto host = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

        if (host == nullptr || ! componentPart (*host, component))
            return {};

        const auto xml = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
        return xml != nullptr ? xml->getTagName() : juce::String();
    }
} // namespace

bool saveState (juce::AudioPluginInstance& plugin, const juce::File& file, juce::String& error,
                const std::function<bool()>& stillWanted)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);

    if (state.isEmpty())
    {
        error = "the plug-in gave no state";
        return false;
    }

    return velto::AtomicFile::replace (
        file, [&state] (juce::OutputStream& out) { return out.write (state.getData(), state.getSize()); }, error,
        juce::TemporaryFile::useHiddenFile, {}, stillWanted);
}

bool loadState (juce::AudioPluginInstance& plugin, const juce::File& file, juce::String& error)
{
    juce::MemoryBlock state;

    if (! velto::UntrustedFile::readData (file, state))
    {
        error = "cannot read " + file.getFullPathName() + " (a missing or special file, or larger than "
            + juce::String (velto::UntrustedFile::maxBytes / 1024) + " KiB)";
        return false;
    }

    const auto xml = velto::UntrustedFile::parseXmlBlock (state.getData(), (int) state.getSize());

    if (xml == nullptr || ! xml->hasTagName (hostStateTag))
    {
        error = file.getFullPathName() + " is not a state written by \"state save\"";
        return false;
    }

    // JUCE writes each part as a block "count.digits" and allocates the count before decoding.
    for (const char* part : { "IComponent", "IEditController" })
    {
        if (auto* element = xml->getChildByName (part);
            element != nullptr && ! velto::UntrustedFile::holdsDeclaredBytes (element->getAllSubText()))
        {
            error = file.getFullPathName() + ": its " + part + " part declares more bytes than it holds";
            return false;
        }
    }

    // The plug-in refuses a part it cannot trust without a word through VST3, so the same rules
    // decide here, and the root must be the one the plug-in writes.
    juce::MemoryBlock component;

    if (! componentPart (*xml, component))
    {
        error = file.getFullPathName() + " has no IComponent part";
        return false;
    }

    juce::String refusal;
    const auto own = velto::UntrustedFile::parseXmlBlock (component.getData(), (int) component.getSize(), refusal);

    if (own == nullptr)
    {
        error = file.getFullPathName() + ": its plug-in part " + refusal;
        return false;
    }

    const auto root = ownStateRoot (plugin);

    if (root.isEmpty())
    {
        error = "the plug-in gave no state to compare with";
        return false;
    }

    if (! own->hasTagName (root))
    {
        const auto tag = own->getTagName();
        error = file.getFullPathName() + ": its plug-in part is not the plug-in's state (root "
            + (tag.length() > 64 ? tag.substring (0, 64) + "..." : tag) + ")";
        return false;
    }

    plugin.setStateInformation (state.getData(), (int) state.getSize());
    return true;
}

bool setStateAttribute (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& value,
                        juce::String& error)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);

    const auto host = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    auto* part = host != nullptr && host->hasTagName (hostStateTag) ? host->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock component;

    if (part == nullptr || ! component.fromBase64Encoding (part->getAllSubText()))
    {
        error = "the plug-in gave no state";
        return false;
    }

    // The plug-in's own block comes first; JUCE's plug-in wrapper keeps data of its own after it.
    auto xml = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    const auto ownBytes = xmlBlockBytes (component);

    if (xml == nullptr || ownBytes > component.getSize())
    {
        error = "the plug-in's state is not the XML it writes";
        return false;
    }

    xml->setAttribute (name, value);
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary (*xml, changed);
    changed.append (static_cast<const char*> (component.getData()) + ownBytes, component.getSize() - ownBytes);

    part->deleteAllTextElements();
    part->addTextElement (changed.toBase64Encoding());
    juce::AudioProcessor::copyXmlToBinary (*host, state);
    plugin.setStateInformation (state.getData(), (int) state.getSize());
    return true;
}
} // namespace offline_host
