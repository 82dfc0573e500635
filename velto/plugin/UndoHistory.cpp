#include "UndoHistory.h"

namespace velto
{
void clearUndoHistory (juce::AudioProcessorValueTreeState& parameters)
{
    if (parameters.undoManager == nullptr)
        return;

    // copyState() writes every pending value into the tree before copying it.
    parameters.copyState();
    parameters.undoManager->clearUndoHistory();
}
} // namespace velto
