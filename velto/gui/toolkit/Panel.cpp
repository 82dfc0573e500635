#include "Panel.h"

#include "LcdSegments.h"
#include "Text.h"
#include "Theme.h"

#include <cmath>

namespace velto
{
namespace
{
    const juce::Colour white = juce::Colours::white;

    juce::ColourGradient vertical (juce::Colour top, float topY, juce::Colour bottom, float bottomY)
    {
        return juce::ColourGradient (top, 0.0f, topY, bottom, 0.0f, bottomY, false);
    }
} // namespace

Panel::Panel (const juce::String& titleText, Style panelStyle) : title (titleText), style (panelStyle)
{
    setInterceptsMouseClicks (false, true);
}

juce::Rectangle<int> Panel::getContentBounds() const
{
    const auto b = getLocalBounds();
    const auto inner = std::max (b.getHeight() - 20, 0);
    const auto t = title.isEmpty() ? 0 : std::min (inner, 18);
    return { b.getX() + 12, b.getY() + 10 + t, std::max (b.getWidth() - 24, 0), inner - t };
}

void Panel::paint (juce::Graphics& g)
{
    const auto& ui = Theme::get();
    const auto b = getLocalBounds().toFloat();

    if (style == Style::screen)
        paintScreen (g, b, 12.0f);
    else
        paintSurface (g, b, 12.0f);

    if (title.isEmpty())
        return;

    const auto bounds = getLocalBounds();
    const auto tx = (float) bounds.getX() + 12.0f;
    const auto ty = (float) bounds.getY() + 9.0f;
    const auto tw = (float) std::max (bounds.getWidth() - 24, 0);
    const auto th = (float) std::min (std::max (bounds.getHeight() - 18, 0), 14);
    const auto text = printCase (title);

    if (ui.skin != Skin::instrument)
    {
        const auto& p = style == Style::screen ? Theme::screen() : ui;
        const auto d = std::min (tw, 6.0f);
        const juce::Rectangle<float> dot (tx + (d - 5.0f) * 0.5f, ty + (th - 5.0f) * 0.5f, 5.0f, 5.0f);
        g.setGradientFill (
            juce::ColourGradient (p.accent.primary, dot.getTopLeft(), p.accent.secondary, dot.getBottomRight(), false));
        g.fillRect (dot);

        g.setFont (style == Style::screen ? Theme::screenLabel (11) : Theme::label (11));
        g.setColour (p.textDim);
        const auto gap = std::min (tw - d, 6.0f);
        text::drawText (g, text, juce::Rectangle<float> (tx + d + gap, ty, tw - d - gap, th),
                        juce::Justification::centredLeft, true);
        return;
    }

    if (style == Style::screen)
    {
        g.setFont (Theme::screenLabel (11));
        g.setColour (Theme::screen().text);
        text::drawText (g, text, juce::Rectangle<float> (tx + 1.0f, ty, std::max (tw - 1.0f, 0.0f), th),
                        juce::Justification::centredLeft, true);
        return;
    }

    const auto font = Theme::label (12);
    g.setFont (font);
    g.setColour (ui.text);
    text::drawText (g, text, juce::Rectangle<float> (tx, ty, tw, th), juce::Justification::centredLeft, true);

    // An engraved rule runs from the title to the right margin.
    const auto lx = tx + std::ceil (text::width (font, text)) + 10.0f;
    if (tx + tw > lx)
    {
        const auto ly = snapToDevice (*this, g, ty + th * 0.5f + 1.0f, true);
        g.setColour (ui.text.withAlpha (0.62f));
        g.fillRect (juce::Rectangle<float> (lx, ly, tx + tw - lx, 1.0f));
    }
}

void Panel::paintSurface (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius)
{
    const auto& ui = Theme::get();
    if (ui.skin == Skin::instrument)
        return;

    g.setGradientFill (vertical (ui.raised.withAlpha (0.92f), r.getY(), ui.panel.withAlpha (0.92f), r.getBottom()));
    g.fillRoundedRectangle (r, cornerRadius);

    g.setGradientFill (vertical (white.withAlpha (0.1f), r.getY(), white.withAlpha (0.025f), r.getCentreY()));
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, std::max (r.getWidth() - 1.0f, 0.0f),
                            std::max (r.getHeight() - 1.0f, 0.0f), cornerRadius, 1.0f);
}

void Panel::paintScreen (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius)
{
    if (Theme::get().skin == Skin::instrument)
        paintLcdWindow (g, r);
    else
        paintSurface (g, r, cornerRadius);
}

void Panel::paintLcdWindow (juce::Graphics& g, juce::Rectangle<float> r)
{
    const auto& screen = Theme::screen();
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    g.setColour (Theme::get().base.darker (0.32f));
    g.fillRoundedRectangle (r, 8.0f);

    g.setGradientFill (vertical (white.withAlpha (0.0f), y + h * 0.5f, white.withAlpha (0.55f), y + h));
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 8.0f, 1.0f);

    const auto well = juce::Rectangle<float> (x + 1.0f, y + 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f));
    g.setGradientFill (vertical (juce::Colour (0xFF383D33), well.getY(), juce::Colour (0xFF23271F), well.getBottom()));
    g.fillRoundedRectangle (well, 7.0f);

    const auto glass = lcdGlass (r);
    const auto gx = glass.getX(), gy = glass.getY(), gw = glass.getWidth(), gh = glass.getHeight();
    g.setGradientFill (vertical (screen.panel.brighter (0.035f), gy, screen.panel.darker (0.025f), gy + gh));
    g.fillRoundedRectangle (glass, 2.5f);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (glass.toNearestInt());
    const auto ink = screen.text;

    g.setColour (ink.withAlpha (0.22f));
    g.fillRect (juce::Rectangle<float> (gx, gy, gw, 1.0f));

    g.setGradientFill (vertical (ink.withAlpha (0.13f), gy + 1.0f, ink.withAlpha (0.0f), gy + 7.0f));
    g.fillRect (juce::Rectangle<float> (gx, gy + 1.0f, gw, 6.0f));

    g.setGradientFill (
        juce::ColourGradient (ink.withAlpha (0.08f), gx, 0.0f, ink.withAlpha (0.0f), gx + 4.0f, 0.0f, false));
    g.fillRect (juce::Rectangle<float> (gx, gy, 4.0f, gh));

    g.setColour (white.withAlpha (0.16f));
    g.fillRect (juce::Rectangle<float> (gx, gy + gh - 1.0f, gw, 1.0f));

    juce::Path glare;
    glare.startNewSubPath (gx + 0.56f * gw, gy);
    glare.lineTo (gx + 0.76f * gw, gy);
    glare.lineTo (gx + 0.5f * gw, gy + gh);
    glare.lineTo (gx + 0.3f * gw, gy + gh);
    glare.closeSubPath();
    g.setGradientFill (vertical (white.withAlpha (0.06f), gy, white.withAlpha (0.0f), gy + gh));
    g.fillPath (glare);
}

juce::Rectangle<float> Panel::lcdGlass (juce::Rectangle<float> r)
{
    return { r.getX() + 6.0f, r.getY() + 6.0f, std::max (r.getWidth() - 12.0f, 0.0f),
             std::max (r.getHeight() - 12.0f, 0.0f) };
}

float Panel::readoutTagWidth (const juce::Font& font, const juce::String& text)
{
    return std::ceil (text::width (font, text)) + 16.0f;
}

void Panel::paintReadoutTag (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text,
                             const juce::Font& font, float emphasis)
{
    const auto& screen = Theme::screen();

    g.setColour (screen.base.withAlpha (0.94f));
    g.fillRoundedRectangle (r, 4.0f);

    g.setColour (screen.outline.withMultipliedAlpha (0.6f + 0.4f * emphasis));
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, std::max (r.getWidth() - 1.0f, 0.0f),
                            std::max (r.getHeight() - 1.0f, 0.0f), 4.0f, 1.0f);

    g.setFont (font);
    g.setColour (screen.text.withAlpha (emphasis < 0.0f ? 0.78f : 0.78f + 0.22f * std::min (emphasis, 1.0f)));
    text::drawText (
        g, text,
        juce::Rectangle<float> (r.getX() + 8.0f, r.getY(), std::max (r.getWidth() - 16.0f, 0.0f), r.getHeight()),
        juce::Justification::centred, false);
}

float Panel::snapToDevice (const juce::Component& c, juce::Graphics& g, float value, bool vertical)
{
    const auto s = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (s <= 0.0f)
        return value;

    const auto origin = lcd::windowOrigin (c);
    const auto o = vertical ? origin.y : origin.x;
    return std::round ((value + o) * s) / s - o;
}
} // namespace velto
