#pragma once

#include "velto/gui/controls/Control.h"
#include "velto/gui/controls/KnobDrag.h"
#include "velto/gui/controls/KnobLook.h"
#include "velto/gui/controls/KnobTextEntry.h"
#include "velto/gui/controls/WheelRules.h"
#include "velto/gui/toolkit/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace velto
{
/**
    The framework's rotary control for one parameter: vertical drag with a fine mode, reset click,
    inline value editor, context menu with copy and paste, keys, wheel steps by a rule in the
    parameter's units and an accessibility value. Every edit is one parameter gesture (a drag
    keeps its gesture open until mouse-up). Message thread only.

    The knob holds the parameter, the edit path and the input; its look (KnobLook), its drag
    (KnobDrag) and its value editor (KnobTextEntry) are parts of their own.
*/
class Knob : public Control
{
public:
    using Style = KnobStyle;
    using Emphasis = KnobEmphasis;
    using OutsideClickWatcher = KnobTextEntry::OutsideClickWatcher;

    /** The knob's value for assistive technology, normalised 0..1. */
    class ValueInterface : public juce::AccessibilityValueInterface
    {
    public:
        explicit ValueInterface (Knob& k) : knob (k) {}

        bool isReadOnly() const override { return false; }
        double getCurrentValue() const override;
        juce::String getCurrentValueAsString() const override;
        void setValue (double newValue) override;
        void setValueAsString (const juce::String& newValue) override;
        AccessibleValueRange getRange() const override;

    private:
        Knob& knob;
    };

    /** Binds the knob to a parameter; the undo manager may be null (edits are then not undoable). */
    Knob (juce::RangedAudioParameter& parameter, juce::UndoManager* undoManager, const juce::String& label,
          Style style);
    ~Knob() override;

    Knob (const Knob&) = delete;
    Knob& operator= (const Knob&) = delete;
    Knob (Knob&&) = delete;
    Knob& operator= (Knob&&) = delete;

    /** Called after every value change made through the knob. */
    std::function<void()> onUserChange;
    /** Filters every normalised value the knob is about to set: (proposed, current) -> value. */
    std::function<float (float, float)> constrainValue;
    /** A non-empty result replaces the value text wherever the knob shows or reports it. */
    std::function<juce::String()> textOverride;

    /** Sets the caption and the component title. */
    void setLabel (const juce::String& newLabel);
    /** Per-knob accent colours; empty uses the theme's. */
    void setAccent (std::optional<Accent> newAccent);
    /** Changes the size class and lays the knob out again. */
    void setEmphasis (Emphasis newEmphasis);
    /** Ideal width and height for a size class. */
    static juce::Point<int> idealSize (Emphasis e);

    /** The single path of every edit: one gesture of its own unless inGesture (a drag). */
    void setNormalised (float normalised, bool inGesture);
    /** Sets the default value (the defaultValue hook's when set). */
    void resetToDefault();

    /** Opens the context menu asynchronously. */
    void showMenu();
    /** The context menu's items ("Reset", "Enter value...", "Copy value", "Paste value"). */
    juce::PopupMenu buildMenu();
    /** Runs the menu item with the given id (0: nothing chosen). */
    void handleMenuResult (int itemId);

    /** Opens the inline value editor with the parameter's text selected. */
    void showTextEntry();
    /** Closes the inline value editor without applying. */
    void closeTextEntry();
    /** Applies typed or pasted text; false when it was not applied. */
    bool applyTypedText (const juce::String& text);
    /** The open inline editor, or null. */
    juce::TextEditor* getTextEntry() const noexcept { return entry.get(); }

    /** The parameter's text for the current value. */
    juce::String valueText() const;
    /** The override text when it is non-empty, else valueText(). */
    juce::String displayText() const;

    /** The attachment's callback: a change from anywhere arrives here in real units. */
    void parameterChanged (float realValue);
    /** The vertical-blank step of the animation, with the frame time in seconds. */
    void onFrame (double seconds);

    /** The parameter's present normalised value as last reported. */
    float getValue() const noexcept { return value; }
    /** The drawn value (animated toward the value). */
    float getDisplayValue() const noexcept { return animation.display.value; }
    float getHover() const noexcept { return animation.hover.value; }
    bool isDragging() const noexcept { return drag.isDragging(); }
    juce::Rectangle<float> getKnobArea() const noexcept { return layout.dial; }
    juce::Rectangle<int> getLabelArea() const noexcept { return layout.label; }
    juce::Rectangle<int> getValueArea() const noexcept { return layout.value; }
    juce::RangedAudioParameter& getParameter() const noexcept { return parameter; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    /** Return opens the value editor. */
    bool activate() override;
    /** Arrows, Page Up and Down, Home, End, Delete and Backspace. */
    bool handleKey (const juce::KeyPress& key) override;
    /** The hover glow fades in and out on the vertical blank; the pointer alone never repaints. */
    void hoverChanged() override;
    void endDrag (bool recentre);

    juce::RangedAudioParameter& parameter;
    juce::ParameterAttachment attachment;
    juce::String label;
    Style style;
    std::optional<Accent> accent;

public:
    /** Draw the value (text or glass readout). */
    bool showValue = true;
    /** Onyx skin: no dial and no legend; the glass readout fills the whole control. */
    bool bare = false;

private:
    Emphasis emphasis = Emphasis::standard;
    float value = 0.0f;
    KnobAnimation animation;
    juce::VBlankAttachment vBlank;
    KnobDrag drag;
    KnobLayout layout;
    KnobTextEntry entry;

public:
    /** The default in real units; when set, reset uses it and the menu item reads "Reset". */
    std::function<float()> defaultValue;
    /** Normalised step per wheel notch when wheelRule is empty. */
    float wheelStep = 0.04f;
    /** Wheel step rule in real units. */
    wheel::Rule wheelRule;

private:
    float wheelRemainder = 0.0f;
};
} // namespace velto
