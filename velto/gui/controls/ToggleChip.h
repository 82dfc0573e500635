#pragma once

#include "velto/gui/controls/Control.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace velto
{
/**
    A labelled on/off chip, bound to a parameter (each toggle one gesture and one undo step) or
    holding its own state. It reacts to the release of a click inside it, never to the press.
*/
class ToggleChip : public Control
{
public:
    /** parameter may be null: the chip then holds its own state. */
    ToggleChip (const juce::String& label, juce::RangedAudioParameter* parameter, juce::UndoManager* undoManager);

    ToggleChip (const ToggleChip&) = delete;
    ToggleChip& operator= (const ToggleChip&) = delete;

    /** Called with the new state after every toggle made through the chip. */
    std::function<void (bool)> onToggle;
    /** When set, an Alt-click calls it instead of toggling. */
    std::function<void()> onAltClick;
    /** Shown in print case; also the title. */
    juce::String label;

    /** Shows a state without notifying anyone or writing the parameter. */
    void setOn (bool shouldBeOn);
    /** Flips the state: one complete gesture on a bound parameter. */
    void toggle();
    /** The width that shows the label in full. */
    int getIdealWidth() const;
    bool isOn() const noexcept { return on; }
    /** The vertical-blank step of the animation, with the frame time in seconds. */
    void onFrame (double seconds);

    void paint (juce::Graphics& g) override;

private:
    /** Return and the accessibility press toggle. */
    bool activate() override;
    /** A release inside: Alt with onAltClick set calls that instead of toggling. */
    void clicked (const juce::MouseEvent& e) override;
    /** The hover fades in and out on the vertical blank. */
    void hoverChanged() override;
    juce::AccessibilityRole accessibleRole() const override { return juce::AccessibilityRole::toggleButton; }
    std::function<juce::AccessibleState()> accessibleState() override;

    void paintPill (juce::Graphics& g, juce::Rectangle<float> face, juce::Colour onColour);
    void paintKey (juce::Graphics& g, juce::Rectangle<float> face, juce::Colour onColour);
    void paintIcon (juce::Graphics& g, juce::Rectangle<float>& content, float q, juce::Colour colour);

    std::unique_ptr<juce::ParameterAttachment> attachment;
    bool on = false;

public:
    /** The on colour is the theme's danger colour instead of the accent. */
    bool dangerWhenOn = false;
    /** Draw the icon left of a left-aligned label. */
    bool showIcon = false;
    /** A 24 x 24 grid icon. */
    juce::Path icon;

private:
    float hover = 0.0f, hoverTarget = 0.0f;
    float onAnim = 0.0f, onTarget = 0.0f;
    double lastFrameTime = 0.0;
    juce::VBlankAttachment vBlank;
};
} // namespace velto
