#include "StateFile.h"

namespace offline_host
{
namespace
{
    // The root of the block in which JUCE's VST3 hosting keeps a plug-in's state.
    const char* const hostStateTag = "VST3PluginState";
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

    if (! file.replaceWithData (state.getData(), state.getSize()))
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    return true;
}

bool loadState (juce::AudioPluginInstance& plugin, const juce::File& file, juce::String& error)
{
    juce::MemoryBlock state;

    if (! file.existsAsFile() || ! file.loadFileAsData (state))
    {
        error = "cannot read " + file.getFullPathName();
        return false;
    }

    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

    if (xml == nullptr || ! xml->hasTagName (hostStateTag))
    {
        error = file.getFullPathName() + " is not a state written by \"state save\"";
        return false;
    }

    plugin.setStateInformation (state.getData(), (int) state.getSize());
    return true;
}
} // namespace offline_host
