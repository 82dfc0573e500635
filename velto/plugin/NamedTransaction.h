#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace velto
{
/**
    The one named undo step of a framework operation that changes many parameters at once
    (loading a preset, switching A/B). While it lives, the parameter gestures that the operation
    begins on the message thread join this step instead of starting steps of their own, and the
    processor records the operation's changes made without a gesture in it too.

    Message thread only. Does nothing without an undo manager.
*/
class NamedTransaction
{
public:
    /** Begins the step, unless a named transaction is already open on this undo manager, in
        which case this operation's changes join that one. */
    NamedTransaction (juce::UndoManager* undoManager, const juce::String& name);
    ~NamedTransaction();

    /** Whether an operation holds a named transaction open on this undo manager. */
    static bool isOpen (const juce::UndoManager* undoManager);

private:
    juce::UndoManager* const undoManager;

    JUCE_DECLARE_NON_COPYABLE (NamedTransaction)
};
} // namespace velto
