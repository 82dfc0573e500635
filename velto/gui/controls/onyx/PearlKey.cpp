#include "PearlKey.h"

#include "PressHandler.h"

#include "velto/gui/controls/ControlDrawing.h"
#include "velto/gui/onyx/ControlPainters.h"
#include "velto/gui/toolkit/Theme.h"

namespace velto::onyx
{
juce::Path plusIcon()
{
    juce::Path p;
    p.startNewSubPath (12.0f, 5.0f);
    p.lineTo (12.0f, 19.0f);
    p.startNewSubPath (5.0f, 12.0f);
    p.lineTo (19.0f, 12.0f);
    return p;
}

juce::Path minusIcon()
{
    juce::Path p;
    p.startNewSubPath (5.0f, 12.0f);
    p.lineTo (19.0f, 12.0f);
    return p;
}

PearlKey::PearlKey (juce::Path keyIcon, const juce::String& title) : icon (std::move (keyIcon))
{
    setTitle (title);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

PearlKey::~PearlKey() = default;

void PearlKey::setIcon (juce::Path newIcon)
{
    icon = std::move (newIcon);
    repaint();
}

void PearlKey::press()
{
    // Mouse, Return and the accessibility press all come here; a disabled key ignores them.
    if (! isEnabled())
        return;

    const juce::Component::SafePointer<PearlKey> safe (this);
    if (onClick)
        onClick();
    if (safe != nullptr)
        repaint();
}

void PearlKey::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void PearlKey::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void PearlKey::mouseDown (const juce::MouseEvent&)
{
    // JUCE delivers mouse events to disabled components too; press() ignores them.
    press();
}

bool PearlKey::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled() || key.getKeyCode() != juce::KeyPress::returnKey || key.getModifiers().isAnyModifierKeyDown())
        return false;

    press();
    return true;
}

void PearlKey::focusGained (FocusChangeType)
{
    repaint();
}

void PearlKey::focusLost (FocusChangeType)
{
    repaint();
}

void PearlKey::paint (juce::Graphics& g)
{
    const draw::DisabledLayer layer (g, *this);
    const auto b = getLocalBounds().toFloat();
    paintPearlKey (g,
                   { b.getX() + 2.5f, b.getY() + 2.5f, std::max (b.getWidth() - 5.0f, 0.0f),
                     std::max (b.getHeight() - 5.0f, 0.0f) },
                   icon, isOn ? isOn() : false, hovered ? 1.0f : 0.0f);

    if (hasKeyboardFocus (false))
    {
        g.setColour (colours::pearlBright);
        g.drawRoundedRectangle (b.getX() + 0.5f, b.getY() + 0.5f, std::max (b.getWidth() - 1.0f, 0.0f),
                                std::max (b.getHeight() - 1.0f, 0.0f), 2.0f, 1.5f);
    }
}

std::unique_ptr<juce::AccessibilityHandler> PearlKey::createAccessibilityHandler()
{
    return std::make_unique<PressHandler> (
        *this, isOn ? juce::AccessibilityRole::toggleButton : juce::AccessibilityRole::button, [this] { press(); },
        [this] {
            if (! isOn)
                return juce::AccessibleState();
            const auto state = juce::AccessibleState().withCheckable();
            return isOn() ? state.withChecked() : state;
        });
}
} // namespace velto::onyx
