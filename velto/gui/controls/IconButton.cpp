/*
 * Paints a themed icon button and passes its triggers on to one callback. The setters store a flag
 * and repaint; painting then chooses background and ink from those flags, the skin and the pointer
 * state, and draws the icon last. Two kinds of disabling exist side by side: the component's own
 * enabled state fades the whole drawing, while the enabled look only changes the ink and hover and
 * holds back the callback.
 */
#include "IconButton.h"

#include "ControlDrawing.h"
#include "velto/gui/toolkit/Draw.h"
#include "velto/gui/toolkit/Icons.h"
#include "velto/gui/toolkit/Theme.h"

namespace velto
{
IconButton::IconButton (juce::Path iconPath, const juce::String& help)
    : Control (Rules().withClick (Click::onRelease).withKeysWhileDisabled()), icon (std::move (iconPath))
{
    getProperties().set ("veltoHelp", help);
    setDescription (help);
    setTitle (help.containsChar (':') ? help.upToFirstOccurrenceOf (":", false, false) : help);
}

void IconButton::setToggled (bool shouldBeToggled)
{
    // Changes the look only and does not call onClick, so the callback itself may use it without
    // recursion.
    toggled = shouldBeToggled;
    repaint();
}

void IconButton::setEnabledLook (bool shouldLookEnabled)
{
    enabledLook = shouldLookEnabled;
    repaint();
}

bool IconButton::activate()
{
    // Return is consumed even when it cannot click.
    if (onClick != nullptr && enabledLook && isEnabled())
        onClick();
    return true;
}

void IconButton::accessibilityPress()
{
    if (onClick && enabledLook)
        onClick();
}

void IconButton::paint (juce::Graphics& g)
{
    // The layer needs a name to live until the end of paint; a temporary would close before
    // anything was drawn.
    const draw::DisabledLayer layer (g, *this);
    const auto& theme = Theme::get();
    const juce::Rectangle<float> face { 1.0f, 1.0f, std::max ((float) getWidth() - 2.0f, 0.0f),
                                        std::max ((float) getHeight() - 2.0f, 0.0f) };
    constexpr float corner = 5.0f;
    juce::Colour ink;

    if (theme.skin == Skin::instrument && onDark)
    {
        if (isHovered())
        {
            g.setColour (juce::Colours::white.withAlpha (isPressed() ? 0.22f : 0.12f));
            g.fillRoundedRectangle (face, corner);
        }
        ink = juce::Colours::white.withAlpha (isHovered() ? 1.0f : 0.8f);
    }
    else
    {
        const bool instrument = theme.skin == Skin::instrument;
        const auto toggledColour = instrument ? theme.instrumentAccent() : theme.accent.primary;

        if ((isHovered() && enabledLook) || toggled)
        {
            // Toggled wins over hover and press, so the background of a toggled button stays the
            // same under the pointer.
            if (toggled)
                g.setColour (toggledColour.withAlpha (instrument ? 0.18f : 0.16f));
            else if (instrument)
                g.setColour (juce::Colours::black.withAlpha (isPressed() ? 0.12f : 0.06f));
            else
                g.setColour (theme.control.withAlpha (isPressed() ? 1.0f : 0.7f));
            g.fillRoundedRectangle (face, corner);
        }

        if (hasKeyboardFocus (false))
            draw::focusRing (g,
                             face.withSizeKeepingCentre (std::max (face.getWidth() - 6.0f, 0.0f),
                                                         std::max (face.getHeight() - 6.0f, 0.0f)),
                             corner);

        // For the ink the disabled look wins over toggled, although a toggled background is still
        // filled.
        if (! enabledLook)
            ink = theme.textDisabled;
        else if (toggled)
            ink = toggledColour;
        else
            ink = isHovered() ? theme.text : theme.textDim;
    }

    // The margin follows the height alone: a 28 px high button has a 26 px face, a margin of 5.2
    // px and an icon box 15.6 px high.
    const float m = 0.2f * face.getHeight();
    const auto box = face.withSizeKeepingCentre (std::max (face.getWidth() - 2.0f * m, 0.0f),
                                                 std::max (face.getHeight() - 2.0f * m, 0.0f));
    icons::draw (g, icon, box, ink, 1.7f);
}
} // namespace velto
