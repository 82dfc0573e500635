#pragma once

#include "FactoryPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velto
{
/**
    Puts presets into the parameters. Every load is one named undo step that starts from the
    parameter defaults; the sticky parameters ("autoGain" and "levelMatch", where a product has
    them) keep their values across it.

    Message thread only.
*/
class PresetLoader
{
public:
    /** The names of the two built-in states: the user's Default preset and the defaults. */
    static constexpr const char* defaultName = "Default";
    static constexpr const char* initName = "Init";

    explicit PresetLoader (juce::AudioProcessorValueTreeState& state);

    /** A preset file's tree; invalid when the file cannot be read or does not parse. */
    static juce::ValueTree readTree (const juce::File& file);

    /** Resets the parameters to their defaults, then applies the Default preset when it reads. */
    void applyUserDefault (const juce::File& defaultFile);

    /** Loads a factory preset as the step "Load preset". */
    void loadFactory (const FactoryPreset& preset);

    /** Loads a user preset's tree as the step "Load preset". */
    void loadTree (const juce::ValueTree& preset);

    /** Loads the Default preset (or the defaults) as the step "Load default". */
    void loadUserDefault (const juce::File& defaultFile);

    /** Loads the parameter defaults as the step "Load init". */
    void loadInit();

private:
    juce::AudioProcessorValueTreeState& state;

    template <typename Change> void loadAsStep (const juce::String& stepName, Change&& change);

    void applyReleaseRule();
};
} // namespace velto
