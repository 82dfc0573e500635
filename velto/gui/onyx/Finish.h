#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velto::onyx
{
/** The colour finish of the onyx plates and glass, kept per plug-in instance in its state tree. */
enum class Finish : int
{
    black = 0,
    purple = 1
};

/** The finish stored in the state tree: purple when the property is absent or 1, else black. */
Finish finishOf (const juce::ValueTree& state);

/** Stores the finish in the state tree; a view setting, so it never enters the undo history. */
void setFinish (juce::ValueTree& state, Finish finish);

/** Appends the "Colour" submenu whose items switch the finish and then call onChange. */
void addFinishMenu (juce::PopupMenu& menu, juce::ValueTree state, std::function<void()> onChange);
} // namespace velto::onyx
