#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace velto
{
/**
    What the framework's controls share: keyboard focus without grabbing it on a click, a hover
    flag, a repaint on focus and on enablement, the Return key and the accessibility press
    doing what a click does, and an accessibility handler with that one press action. A control
    says which of these it wants through its Rules and fills in the virtual hooks; everything
    else it overrides as any component would.

    Message thread only.
*/
class Control : public juce::Component
{
public:
    /** Which pointer moves set the hover flag. */
    enum class Hover
    {
        none,        // the control keeps no hover flag
        always,      // entering sets it, even while disabled
        whileEnabled // entering sets it only while enabled; any change of enablement clears it
    };

    /** Where a click acts. */
    enum class Click
    {
        none,     // the control handles the mouse itself
        onPress,  // the press acts, whatever the control's state (the action checks it)
        onRelease // the release acts, while enabled and inside the bounds; the press shows as pressed
    };

    /** What a control takes from the base; the defaults suit most. */
    struct Rules
    {
        bool pointingHand = true;
        Hover hover = Hover::whileEnabled;
        Click click = Click::none;
        /** A disabled control ignores keys; when false its keys work as when enabled. */
        bool keysNeedEnabled = true;
        /** Return with Shift, Ctrl, Alt or Cmd held counts as Return. */
        bool returnWithModifiers = true;

        Rules withHover (Hover h) const { return with (&Rules::hover, h); }
        Rules withClick (Click c) const { return with (&Rules::click, c); }
        Rules withoutPointingHand() const { return with (&Rules::pointingHand, false); }
        Rules withKeysWhileDisabled() const { return with (&Rules::keysNeedEnabled, false); }
        Rules withPlainReturnOnly() const { return with (&Rules::returnWithModifiers, false); }

    private:
        template <typename T> Rules with (T Rules::*field, T value) const
        {
            auto copy = *this;
            copy.*field = value;
            return copy;
        }
    };

    bool isHovered() const noexcept { return hovered; }
    bool isPressed() const noexcept { return pressed; }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void enablementChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    explicit Control (Rules rules);

    /**
        What a click, Return and the accessibility press do. Returns false when the control has
        no such action: Return then goes on to handleKey.
    */
    virtual bool activate() { return false; }
    /** A click as the rules deliver it; activates unless a control reads the event. */
    virtual void clicked (const juce::MouseEvent&) { activate(); }
    /** The accessibility press; activates unless a control presses differently there. */
    virtual void accessibilityPress() { activate(); }
    /** Keys other than an activating Return; true when used. */
    virtual bool handleKey (const juce::KeyPress&) { return false; }
    /** Called after the hover flag was set; repaints unless a control animates the hover. */
    virtual void hoverChanged() { repaint(); }

    virtual juce::AccessibilityRole accessibleRole() const { return juce::AccessibilityRole::button; }
    /** The state reported to assistive technology; empty reports the handler's own. */
    virtual std::function<juce::AccessibleState()> accessibleState() { return nullptr; }
    /** A value interface for the handler, or null. */
    virtual std::unique_ptr<juce::AccessibilityValueInterface> accessibleValue() { return nullptr; }

private:
    void setHovered (bool shouldBeHovered);

    Rules rules;
    bool hovered = false;
    bool pressed = false;
};
} // namespace velto
