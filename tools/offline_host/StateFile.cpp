#include "StateFile.h"

#include "velto/storage/AtomicFile.h"
#include "velto/storage/UntrustedFile.h"

namespace offline_host
{
namespace
{
    // The root of the block in which JUCE's VST3 hosting keeps a plug-in's state.
    const char* const hostStateTag = "VST3PluginState";

    // JUCE writes each part as "<byte count>.<base64 digits>" and allocates the count it reads
    // before decoding; the count must be what the digits can hold.
    bool partSizeIsSound (const juce::String& text)
    {
        const auto dot = text.indexOfChar ('.');

        if (dot <= 0 || ! text.substring (0, dot).containsOnly ("0123456789") || dot > 9)
            return false;

        const auto digits = (juce::int64) text.length() - dot - 1;
        return text.substring (0, dot).getLargeIntValue() <= digits * 6 / 8;
    }
} // namespace

bool saveState (juce::AudioPluginInstance& plugin, const juce::File& file, juce::String& error)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);

    if (state.isEmpty())
    {
        error = "the plug-in gave no state";
        return false;
    }

    return velto::AtomicFile::replaceWithData (file, state.getData(), state.getSize(), error);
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

    for (const char* part : { "IComponent", "IEditController" })
    {
        if (auto* element = xml->getChildByName (part);
            element != nullptr && ! partSizeIsSound (element->getAllSubText()))
        {
            error = file.getFullPathName() + ": its " + part + " part declares more bytes than it holds";
            return false;
        }
    }

    plugin.setStateInformation (state.getData(), (int) state.getSize());
    return true;
}
} // namespace offline_host
