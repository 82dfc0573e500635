#pragma once

#include "velto/gui/controls/Control.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velto
{
/**
    A box showing an optional caption and the current choice of a choice parameter, with a
    chevron. It opens a menu of all choices and steps with the wheel and the arrow keys; every
    choice is one gesture and one undo step.
*/
class ChoiceBox : public Control
{
public:
    ChoiceBox (juce::AudioParameterChoice& choice, juce::UndoManager* undoManager, const juce::String& label);

    /** Width that shows the widest choice and the caption. */
    int getIdealWidth() const;
    /** Opens the menu of all choices under the box. */
    void showMenu();
    /** The menu of all choices, the current one ticked; item id = choice + 1. */
    juce::PopupMenu createMenu() const;
    /** Moves the choice by delta, clamped, as one gesture. */
    void step (int delta);

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    /** A press or Return opens the menu while enabled. */
    bool activate() override;
    /** Up and Down step through the choices. */
    bool handleKey (const juce::KeyPress& key) override;
    int count() const { return choice.choices.size(); }
    void select (int i);

    juce::AudioParameterChoice& choice;
    juce::ParameterAttachment attachment;
    juce::String label;
    int index = 0;
};
} // namespace velto
