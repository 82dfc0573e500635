#include "IconButton.h"

#include "ControlDrawing.h"
#include "velto/gui/controls/onyx/PressHandler.h"
#include "velto/gui/toolkit/Draw.h"
#include "velto/gui/toolkit/Icons.h"
#include "velto/gui/toolkit/Theme.h"

namespace velto
{
IconButton::IconButton (juce::Path iconPath, const juce::String& help) : icon (std::move (iconPath))
{
    getProperties().set ("veltoHelp", help);
    setDescription (help);
    setTitle (help.containsChar (':') ? help.upToFirstOccurrenceOf (":", false, false) : help);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

void IconButton::setToggled (bool shouldBeToggled)
{
    toggled = shouldBeToggled;
    repaint();
}

void IconButton::setEnabledLook (bool shouldLookEnabled)
{
    enabledLook = shouldLookEnabled;
    repaint();
}

bool IconButton::canClick() const
{
    return onClick != nullptr && enabledLook && isEnabled();
}

void IconButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = isEnabled();
    repaint();
}

void IconButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void IconButton::mouseDown (const juce::MouseEvent&)
{
    pressed = isEnabled();
    repaint();
}

void IconButton::mouseUp (const juce::MouseEvent& e)
{
    pressed = false;
    repaint();

    if (getLocalBounds().contains (e.getPosition()) && canClick())
        onClick();
}

bool IconButton::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::returnKey)
        return false;

    if (canClick())
        onClick();
    return true;
}

void IconButton::enablementChanged()
{
    hovered = pressed = false;
    repaint();
}

void IconButton::focusGained (FocusChangeType)
{
    repaint();
}

void IconButton::focusLost (FocusChangeType)
{
    repaint();
}

std::unique_ptr<juce::AccessibilityHandler> IconButton::createAccessibilityHandler()
{
    return std::make_unique<onyx::PressHandler> (
        *this, juce::AccessibilityRole::button,
        [this] {
            if (onClick && enabledLook)
                onClick();
        },
        nullptr);
}

void IconButton::paint (juce::Graphics& g)
{
    const draw::DisabledLayer layer (g, *this);
    const auto& theme = Theme::get();
    const juce::Rectangle<float> face { 1.0f, 1.0f, std::max ((float) getWidth() - 2.0f, 0.0f),
                                        std::max ((float) getHeight() - 2.0f, 0.0f) };
    constexpr float corner = 5.0f;
    juce::Colour ink;

    if (theme.skin == Skin::instrument && onDark)
    {
        if (hovered)
        {
            g.setColour (juce::Colours::white.withAlpha (pressed ? 0.22f : 0.12f));
            g.fillRoundedRectangle (face, corner);
        }
        ink = juce::Colours::white.withAlpha (hovered ? 1.0f : 0.8f);
    }
    else
    {
        const bool instrument = theme.skin == Skin::instrument;
        const auto toggledColour = instrument ? theme.instrumentAccent() : theme.accent.primary;

        if ((hovered && enabledLook) || toggled)
        {
            if (toggled)
                g.setColour (toggledColour.withAlpha (instrument ? 0.18f : 0.16f));
            else if (instrument)
                g.setColour (juce::Colours::black.withAlpha (pressed ? 0.12f : 0.06f));
            else
                g.setColour (theme.control.withAlpha (pressed ? 1.0f : 0.7f));
            g.fillRoundedRectangle (face, corner);
        }

        if (hasKeyboardFocus (false))
            draw::focusRing (g,
                             face.withSizeKeepingCentre (std::max (face.getWidth() - 6.0f, 0.0f),
                                                         std::max (face.getHeight() - 6.0f, 0.0f)),
                             corner);

        if (! enabledLook)
            ink = theme.textDisabled;
        else if (toggled)
            ink = toggledColour;
        else
            ink = hovered ? theme.text : theme.textDim;
    }

    const float m = 0.2f * face.getHeight();
    const auto box = face.withSizeKeepingCentre (std::max (face.getWidth() - 2.0f * m, 0.0f),
                                                 std::max (face.getHeight() - 2.0f * m, 0.0f));
    icons::draw (g, icon, box, ink, 1.7f);
}
} // namespace velto
