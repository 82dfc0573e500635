/*
 * Drawing helpers that paint with colours from the theme, the caller or fixed constants, plus a
 * scope guard that fades what is drawn while it lives. The helpers leave their last colour set on
 * the Graphics, so a caller sets its own colour before drawing on. The guard has to be created
 * before the drawing it should fade and destroyed while the Graphics still exists.
 */
#include "ControlDrawing.h"

#include "velto/gui/toolkit/Theme.h"

namespace velto::draw
{
void led (juce::Graphics& g, juce::Point<float> centre, bool on, juce::Colour colour)
{
    if (on)
    {
        // The 9 px halo goes first so that the 5 px core covers its middle.
        g.setColour (colour.withAlpha (0.35f));
        g.fillEllipse (centre.x - 4.5f, centre.y - 4.5f, 9.0f, 9.0f);
        g.setColour (colour);
        g.fillEllipse (centre.x - 2.5f, centre.y - 2.5f, 5.0f, 5.0f);
        return;
    }

    g.setColour (Theme::get().textDisabled.darker (0.1f));
    g.fillEllipse (centre.x - 2.5f, centre.y - 2.5f, 5.0f, 5.0f);
    g.setColour (juce::Colours::black.withAlpha (0.18f));
    g.drawEllipse (centre.x - 2.25f, centre.y - 2.25f, 4.5f, 4.5f, 0.75f);
}

juce::Colour ledOnColour (juce::Colour face)
{
    if (face.getPerceivedBrightness() < 0.75f)
        return juce::Colour (255, 248, 230);

    const auto& theme = Theme::get();
    return theme.skin == Skin::instrument ? theme.instrumentAccent() : theme.accent.primary;
}

void hoverEdge (juce::Graphics& g, juce::Rectangle<float> r, float cornerSize, float amount)
{
    if (amount <= 0.001f)
        return;

    g.setColour (juce::Colours::black.withAlpha (0.16f * amount));
    // The half-pixel inset keeps the whole 1 px line inside r.
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, std::max (r.getWidth() - 1.0f, 0.0f),
                            std::max (r.getHeight() - 1.0f, 0.0f), cornerSize, 1.0f);
}

juce::Font keyFont (bool strong)
{
    return Theme::font (13.0f, strong ? Weight::SemiBold : Weight::Medium);
}

DisabledLayer::DisabledLayer (juce::Graphics& graphics, const juce::Component& component) : g (graphics)
{
    if (! component.isEnabled())
    {
        g.beginTransparencyLayer (0.4f);
        // Remembers that a layer was opened, so the destructor closes exactly that one even if the
        // component's enabled state changes meanwhile.
        active = true;
    }
}

DisabledLayer::~DisabledLayer()
{
    if (active)
        g.endTransparencyLayer();
}
} // namespace velto::draw
