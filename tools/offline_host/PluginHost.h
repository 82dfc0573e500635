#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace offline_host
{
/** One plug-in instance loaded from a VST3 bundle through JUCE's own VST3 hosting. */
class PluginHost
{
public:
    /** Loads the first effect class of the bundle; error receives the reason when it fails. */
    bool load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error);

    juce::AudioPluginInstance* getInstance() const noexcept { return instance.get(); }
    const juce::PluginDescription& getDescription() const noexcept { return description; }

    /** Finds a parameter by name, by string ID (through the VST3 ID hash) or by numeric VST3 ID. */
    juce::AudioProcessorParameter* findParameter (const juce::String& key) const;

    /** Finds a parameter by the plug-in's string ID alone (through the VST3 ID hash), never by name. */
    juce::AudioProcessorParameter* parameterWithId (const juce::String& parameterId) const;

    /** Sets a parameter from a value text that the plug-in parses itself; a text it cannot parse
        exactly is refused (see normalisedFromText). */
    bool setParameterFromText (const juce::String& key, const juce::String& text, juce::String& error);

    /** Lets the plug-in's own message thread and ours settle after a change. */
    static void pumpMessages (int milliseconds);

private:
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

/** The bundle this build tree produced. */
juce::File builtBundle();

/** The ID a VST3 host sees for a parameter of a JUCE plug-in: a 31-bit hash of its string ID. */
juce::uint32 vst3IdForParameter (const juce::String& parameterId);
} // namespace offline_host
