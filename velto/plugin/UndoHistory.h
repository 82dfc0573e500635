#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velto
{
/**
    Empties the undo history of the parameter state, leaving nothing to undo.

    JUCE's parameter state copies changed parameter values into its tree later, on a timer,
    through the undo manager. Values applied just before a plain clear would come back as an
    undo step that reverts them, so the pending values are copied into the tree first.
*/
void clearUndoHistory (juce::AudioProcessorValueTreeState& parameters);
} // namespace velto
