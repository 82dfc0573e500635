/*
 * Keeps an icon and two hooks, and turns a press into a call of onClick followed by a repaint. The
 * key stores no on-state: painting, role and accessible state each consult isOn, so an owner whose
 * state changes by another route has to repaint the key itself.
 */
#include "PearlKey.h"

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

PearlKey::PearlKey (juce::Path keyIcon, const juce::String& title)
    : Control (Rules().withHover (Hover::always).withClick (Click::onPress).withPlainReturnOnly()),
      icon (std::move (keyIcon))
{
    setTitle (title);
}

PearlKey::~PearlKey() = default;

void PearlKey::setIcon (juce::Path newIcon)
{
    icon = std::move (newIcon);
    repaint();
}

bool PearlKey::activate()
{
    // JUCE delivers mouse events to disabled components too: a disabled key ignores them.
    if (! isEnabled())
        return true;

    // Set up before the hook runs: it turns null if the key is deleted, while touching a member
    // after that would read freed memory.
    const juce::Component::SafePointer<PearlKey> safe (this);
    if (onClick)
        onClick();
    // The hook may have deleted the key.
    if (safe != nullptr)
        repaint();
    return true;
}

void PearlKey::paint (juce::Graphics& g)
{
    const draw::DisabledLayer layer (g, *this);
    const auto b = getLocalBounds().toFloat();
    // A key 24 wide gets a body 19 wide; below 5 the size stops at 0 instead of going negative.
    paintPearlKey (g,
                   { b.getX() + 2.5f, b.getY() + 2.5f, std::max (b.getWidth() - 5.0f, 0.0f),
                     std::max (b.getHeight() - 5.0f, 0.0f) },
                   icon, isOn ? isOn() : false, isHovered() ? 1.0f : 0.0f);

    if (hasKeyboardFocus (false))
    {
        g.setColour (colours::pearlBright);
        g.drawRoundedRectangle (b.getX() + 0.5f, b.getY() + 0.5f, std::max (b.getWidth() - 1.0f, 0.0f),
                                std::max (b.getHeight() - 1.0f, 0.0f), 2.0f, 1.5f);
    }
}

// Having isOn at all decides the role, not what it returns.
juce::AccessibilityRole PearlKey::accessibleRole() const
{
    return isOn ? juce::AccessibilityRole::toggleButton : juce::AccessibilityRole::button;
}

std::function<juce::AccessibleState()> PearlKey::accessibleState()
{
    return [this] {
        // Tested at each query, so an isOn assigned after this function was handed out still
        // counts.
        if (! isOn)
            return juce::AccessibleState();
        const auto state = juce::AccessibleState().withCheckable();
        return isOn() ? state.withChecked() : state;
    };
}
} // namespace velto::onyx
