#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velto
{
/**
    JUCE's parameter state, except that values changed without a gesture never reach the undo
    history. JUCE copies parameter values into its tree later, on a timer, through the undo
    manager; a value set by host automation on the audio thread would land in the user's latest
    undo step that way, and undo would revert it. Here the timer and copyState() first copy every
    such value into the tree without undo, leaving JUCE's own copy nothing to record. Edits
    inside a gesture are written by the processor's listener as they happen.
*/
class ParameterState : public juce::AudioProcessorValueTreeState
{
public:
    using juce::AudioProcessorValueTreeState::AudioProcessorValueTreeState;

    /** Copies every parameter value that differs from the tree into it, without undo. */
    void copyValuesWithoutUndo();

    /** The state tree with every value copied in (those changed without a gesture without undo). */
    juce::ValueTree copyState();

private:
    void timerCallback() override;
};
} // namespace velto
