/*
 * Turns pointer, key and accessibility events into virtual hooks, as the Rules given at
 * construction direct. Clicks pass through clicked() and the accessibility press through
 * accessibilityPress(), both ending in activate() by default, while Return calls activate()
 * directly. An override of clicked() therefore does not affect Return.
 */
#include "Control.h"

#include "velto/gui/controls/onyx/PressHandler.h"

namespace velto
{
Control::Control (Rules controlRules) : rules (controlRules)
{
    if (rules.pointingHand)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

void Control::setHovered (bool shouldBeHovered)
{
    hovered = shouldBeHovered;
    hoverChanged();
}

void Control::mouseEnter (const juce::MouseEvent&)
{
    // Under whileEnabled, entering a disabled control sets the flag to false and still calls
    // hoverChanged().
    if (rules.hover != Hover::none)
        setHovered (rules.hover == Hover::always || isEnabled());
}

void Control::mouseExit (const juce::MouseEvent&)
{
    if (rules.hover != Hover::none)
        setHovered (false);
}

void Control::mouseDown (const juce::MouseEvent& e)
{
    if (rules.click == Click::onPress)
    {
        clicked (e);
    }
    else if (rules.click == Click::onRelease)
    {
        pressed = isEnabled();
        repaint();
    }
}

void Control::mouseUp (const juce::MouseEvent& e)
{
    if (rules.click != Click::onRelease)
        return;

    // Cleared before clicked() runs and whether or not the click counts, so a release outside
    // leaves nothing pressed.
    pressed = false;
    repaint();

    // A press that moved out before its release is no click.
    if (isEnabled() && getLocalBounds().contains (e.getPosition()))
        clicked (e);
}

void Control::enablementChanged()
{
    // Enabling clears it too: a control enabled under a resting pointer shows no hover until the
    // pointer enters again.
    if (rules.hover == Hover::whileEnabled)
        setHovered (false);

    pressed = false;
    repaint();
}

bool Control::keyPressed (const juce::KeyPress& key)
{
    if (rules.keysNeedEnabled && ! isEnabled())
        return false;

    const auto activating = key.getKeyCode() == juce::KeyPress::returnKey
        && (rules.returnWithModifiers || ! key.getModifiers().isAnyModifierKeyDown());
    // When activate() returns false, Return is offered to handleKey() like other keys.
    if (activating && activate())
        return true;

    return handleKey (key);
}

void Control::focusGained (FocusChangeType)
{
    repaint();
}

void Control::focusLost (FocusChangeType)
{
    repaint();
}

std::unique_ptr<juce::AccessibilityHandler> Control::createAccessibilityHandler()
{
    return std::make_unique<onyx::PressHandler> (
        *this, accessibleRole(), [this] { accessibilityPress(); }, accessibleState(),
        juce::AccessibilityHandler::Interfaces (accessibleValue()));
}
} // namespace velto
