#pragma once

#include <juce_core/juce_core.h>

namespace velto::test
{
/** A block in the form juce::AudioProcessor::copyXmlToBinary writes ("VC2!", the byte count,
    the text, a zero), around any text: XML that no XmlElement would write, or no XML at all. */
inline juce::MemoryBlock stateBlock (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    return out.getMemoryBlock();
}

/** The block in which JUCE's VST3 hosting keeps a plug-in's state (as "state save" writes it),
    around a plug-in state block made of any text. */
inline juce::MemoryBlock hostedStateBlock (const juce::String& pluginText)
{
    juce::XmlElement host ("VST3PluginState");
    host.createNewChildElement ("IComponent")->addTextElement (stateBlock (pluginText).toBase64Encoding());
    return stateBlock (host.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
}
} // namespace velto::test
