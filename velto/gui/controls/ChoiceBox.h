#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace velto
{
/**
    A box showing an optional caption and the current choice of a choice parameter, with a
    chevron. It opens a menu of all choices and steps with the wheel and the arrow keys; every
    choice is one gesture and one undo step.
*/
class ChoiceBox : public juce::Component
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

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    int count() const { return choice.choices.size(); }
    void select (int i);

    juce::AudioParameterChoice& choice;
    juce::ParameterAttachment attachment;
    juce::String label;
    int index = 0;
    bool hovered = false;
};
} // namespace velto
