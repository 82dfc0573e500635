#pragma once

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
*/
class Knob : public juce::Component
{
public:
    enum class Style : int
    {
        unipolar = 0, // the arc starts at the minimum
        bipolar = 1   // the arc starts at the middle
    };

    enum class Emphasis : int
    {
        hero = 0,
        standard = 1,
        compact = 2
    };

    /** A global mouse listener that reports presses anywhere while registered. */
    class OutsideClickWatcher : public juce::MouseListener
    {
    public:
        OutsideClickWatcher() = default;
        ~OutsideClickWatcher() override;
        OutsideClickWatcher (const OutsideClickWatcher&) = delete;
        OutsideClickWatcher& operator= (const OutsideClickWatcher&) = delete;

        /** Starts listening to the desktop (once). */
        void registerWithDesktop();
        /** Stops listening when registered. */
        void unregister();

        void mouseDown (const juce::MouseEvent& e) override;

        std::function<void (const juce::MouseEvent&)> onPress;
        bool registered = false;
    };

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
    juce::TextEditor* getTextEntry() const noexcept { return editor.get(); }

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
    float getDisplayValue() const noexcept { return display; }
    float getHover() const noexcept { return hover; }
    bool isDragging() const noexcept { return dragging; }
    juce::Rectangle<float> getKnobArea() const noexcept { return knobArea; }
    juce::Rectangle<int> getLabelArea() const noexcept { return labelArea; }
    juce::Rectangle<int> getValueArea() const noexcept { return valueArea; }
    juce::RangedAudioParameter& getParameter() const noexcept { return parameter; }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    /** Smoothed value with a time constant in ms. */
    struct Animated
    {
        float value = 0.0f, target = 0.0f, tauMs = 1.0f;
        bool step (float dtSeconds);
    };

    float normalisedForText (const juce::String& text) const;
    void endDrag (bool recentre);
    void postClose (juce::TextEditor* which);
    void paintOnyx (juce::Graphics& g);
    void paintOnyxText (juce::Graphics& g);
    void paintDark (juce::Graphics& g, float angle);
    void paintAnalog (juce::Graphics& g, float angle);
    void paintText (juce::Graphics& g, float labelSize, float valueSize);
    Accent effectiveAccent() const;
    juce::Colour inkColour() const;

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
    Animated displayAnim { 0.0f, 0.0f, 45.0f }, hoverAnim { 0.0f, 0.0f, 80.0f }, dragGlowAnim { 0.0f, 0.0f, 60.0f };
    float& display = displayAnim.value;
    float& hover = hoverAnim.value;
    float& dragGlow = dragGlowAnim.value;
    double lastFrameTime = 0.0;
    juce::VBlankAttachment vBlank;
    bool armed = false;
    bool dragging = false;
    juce::Point<int> dragOrigin;
    bool dragFine = false;
    float dragAnchor = 0.0f;
    juce::Rectangle<float> knobArea;
    juce::Rectangle<int> labelArea, valueArea;
    std::unique_ptr<juce::TextEditor> editor;
    OutsideClickWatcher outsideClickWatcher;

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
