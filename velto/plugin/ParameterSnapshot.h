#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velto
{
/**
    A "SNAPSHOT" tree with one "PARAM" child (id, value in real units) per parameter but the
    host's bypass. Applying one changes each differing parameter in a gesture of its own, so the
    host and the undo history see the changes as edits. Presets and the A/B compare build on it.

    All operations run on the message thread.
*/
class ParameterSnapshot
{
public:
    ParameterSnapshot() = delete;

    /** A new snapshot of the live parameter values. */
    static juce::ValueTree capture (juce::AudioProcessorValueTreeState& parameters);

    /** Changes the parameters to the snapshot's values; parameters it does not name keep theirs. */
    static void apply (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& snapshot);

    /** Changes every parameter but bypass to its default. */
    static void resetToDefaults (juce::AudioProcessorValueTreeState& parameters);

    /** Changes one parameter to a value in real units, in a gesture, when it differs by at
        least 1e-7 normalised; otherwise leaves no trace. */
    static void setValue (juce::RangedAudioParameter& parameter, float realValue);
};
} // namespace velto
