#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velto
{
/**
    A button drawn from a stroked 24 x 24 icon, with a help text, a toggled look and an enabled
    look; clicks act on release inside the button.
*/
class IconButton : public juce::Component
{
public:
    /** The title is the help text up to its first ":" (all of it without one). */
    IconButton (juce::Path icon, const juce::String& help);

    IconButton (const IconButton&) = delete;
    IconButton& operator= (const IconButton&) = delete;

    /** Called on a click, Return or the accessibility press. */
    std::function<void()> onClick;

    /** Shows the toggled look. */
    void setToggled (bool shouldBeToggled);
    /** When false the icon is drawn disabled and clicks do nothing. */
    void setEnabledLook (bool shouldLookEnabled);

    bool isToggled() const noexcept { return toggled; }
    bool hasEnabledLook() const noexcept { return enabledLook; }
    bool isHovered() const noexcept { return hovered; }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    bool canClick() const;

    juce::Path icon;
    bool hovered = false;
    bool pressed = false;
    bool toggled = false;
    bool enabledLook = true;

public:
    /** Under the instrument skin, the light-on-dark variant. */
    bool onDark = false;
};
} // namespace velto
