#pragma once

#include "velto/gui/controls/Control.h"

#include <functional>

namespace velto
{
/**
    A button drawn from a stroked 24 x 24 icon, with a help text, a toggled look and an enabled
    look; clicks act on release inside the button.
*/
class IconButton : public Control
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

    bool hasEnabledLook() const noexcept { return enabledLook; }

    void paint (juce::Graphics& g) override;

private:
    /** A click or Return: onClick while it is set, the look is enabled and the button too. */
    bool activate() override;
    /** Assistive technology presses while onClick is set and the look is enabled. */
    void accessibilityPress() override;

    juce::Path icon;
    bool toggled = false;
    bool enabledLook = true;

public:
    /** Under the instrument skin, the light-on-dark variant. */
    bool onDark = false;
};
} // namespace velto
