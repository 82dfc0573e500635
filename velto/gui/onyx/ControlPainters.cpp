/*
 * Paints the recessed glass, its readout text, engraved legends and small lamps straight into a
 * juce::Graphics, in layers from back to front. Callers pass all geometry and values, and the
 * painters keep no state of their own apart from the shared shadow cache used for the glass. Both
 * text painters fit their text in the same way: they tighten the letter spacing first, then shrink
 * the font down to a floor, and measure again after each step. Both lamp functions only choose
 * colours and leave the drawing to one helper.
 */
#include "ControlPainters.h"

#include "PainterHelpers.h"
#include "Palette.h"
#include "ShadowCache.h"

#include "velto/gui/toolkit/Text.h"

#include <cmath>

namespace velto::onyx
{
using detail::disc;
using juce::Colour;
using juce::ColourGradient;
namespace Colours = juce::Colours;

void paintGlass (juce::Graphics& g, juce::Rectangle<float> r, Finish finish)
{
    const auto& palette = paletteFor (finish);

    g.setColour (Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (r.expanded (1.0f), 3.5f);

    g.setGradientFill (
        ColourGradient (palette.glassTop, 0.0f, r.getY(), palette.glassBottom, 0.0f, r.getBottom(), false));
    g.fillRoundedRectangle (r, 2.5f);

    {
        // The clip to the well lasts only for this block. The highlight line drawn afterwards lies
        // 1.2 below the well and would vanish if the clip were still in force.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path well;
        well.addRoundedRectangle (r, 2.5f);
        g.reduceClipRegion (well);

        // A frame round the well whose shadow falls inwards.
        juce::Path frame;
        frame.addRectangle (r.expanded (8.0f));
        frame.addRoundedRectangle (r.expanded (1.0f), 3.0f);
        // Even-odd filling turns the inner rounded rectangle into a hole. The frame then starts 1
        // unit outside the well, so under the clip only its shadow can show inside the glass.
        frame.setUsingNonZeroWinding (false);
        ShadowCache::get().draw (g, frame, Colours::black.withAlpha (0.9f), 6, { 0, 2 }, "glass");

        g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.07f), r.getX(), r.getY(),
                                           Colours::white.withAlpha (0.0f), r.getX() + 0.4f * r.getWidth(),
                                           r.getY() + 0.4f * r.getHeight(), false));
        g.fillRect (r);
    }

    g.setColour (palette.highlight.withAlpha (0.22f));
    g.drawLine (r.getX() + 3.0f, r.getBottom() + 1.2f, r.getRight() - 3.0f, r.getBottom() + 1.2f, 0.8f);
}

void paintGlassText (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& value, float size,
                     const juce::String& unit, float alpha, juce::Justification justification, Colour colour)
{
    auto valueFont = Theme::numeric (size, Bold);
    auto unitFont = detail::lettering (0.72f * size, SemiBold);
    float vw = 0.0f, uw = 0.0f;

    // Captures the fonts by reference, so each call measures their current spacing and height. The
    // 3 added for a unit is the same gap that is left before the unit when it is drawn.
    const auto measure = [&] {
        vw = std::ceil (detail::textWidth (valueFont, value));
        uw = unit.isEmpty() ? 0.0f : std::ceil (detail::textWidth (unitFont, unit)) + 3.0f;
    };
    measure();

    if (vw + uw > r.getWidth() && vw + uw > 0.0f)
    {
        valueFont.setExtraKerningFactor (0.0f);
        unitFont.setExtraKerningFactor (0.0f);
        measure();

        if (vw + uw > r.getWidth())
        {
            // The floor keeps text legible at the price of overflow. In a width of 100, text 120
            // wide gets a factor of 0.83 and fits, while text 150 wide would need 0.67, gets 0.78
            // and still takes about 117.
            const auto factor = std::max (r.getWidth() / (vw + uw), 0.78f);
            valueFont.setHeight (valueFont.getHeight() * factor);
            unitFont.setHeight (unitFont.getHeight() * factor);
            measure();
        }
    }

    // Any justification without the left flag is centred, right included.
    const auto x = justification.testFlags (juce::Justification::left) ? r.getX() : r.getCentreX() - (vw + uw) / 2.0f;
    // Centres the span from ascent to descent, not the glyphs. With a centre at 20, an ascent of
    // 12 and a descent of 4 the baseline is 24 and the text spans 12 to 28.
    const auto baseline = juce::roundToInt (r.getCentreY() + (valueFont.getAscent() - valueFont.getDescent()) / 2.0f);

    g.setFont (valueFont);
    g.setColour (colour.withAlpha (alpha));
    text::drawSingleLineText (g, value, juce::roundToInt (x), baseline, juce::Justification::left);

    if (unit.isNotEmpty())
    {
        g.setFont (unitFont);
        g.setColour (Colour (0xFFC4C4CC).withAlpha (alpha));
        text::drawSingleLineText (g, unit, juce::roundToInt (x + vw + 3.0f), baseline, juce::Justification::left);
    }
}

void paintLegend (juce::Graphics& g, const juce::String& text, float centreX, float baselineY, float size, float alpha,
                  float maxWidth)
{
    if (text.isEmpty())
        return;

    const auto caption = text.toUpperCase();
    auto font = detail::lettering (size, Bold);
    font.setExtraKerningFactor (0.08f);

    // The tracking after the last letter does not count.
    const auto width = [&] {
        return detail::textWidth (font, caption) - font.getHeight() * font.getExtraKerningFactor();
    };
    auto w = width();

    if (maxWidth > 0.0f && w > maxWidth)
    {
        font.setExtraKerningFactor (0.03f);
        w = width();

        if (w > maxWidth)
        {
            // As with the glass text, a caption that needs less than 0.8 of its height stays too
            // wide and overhangs both sides equally, because x is worked out from the width
            // measured last.
            font.setHeight (font.getHeight() * std::max (maxWidth / w, 0.8f));
            w = width();
        }
    }

    const auto x = juce::roundToInt (centreX - w / 2.0f);
    g.setFont (font);
    g.setColour (Colours::black.withAlpha (0.35f * alpha));
    text::drawSingleLineText (g, caption, x, juce::roundToInt (baselineY + 0.8f), juce::Justification::left);
    g.setColour (Colour (0xFFF2F2F5).withAlpha (alpha));
    text::drawSingleLineText (g, caption, x, juce::roundToInt (baselineY), juce::Justification::left);
}

namespace
{
    struct LampColours
    {
        Colour light, dark, middle;
    };

    // Stacks a shadow, a metal bezel, the optional glow and the body. The glow reaches 3.5 radii
    // and tints the bezel, so it must come after the bezel and before the body. A null glow means
    // an unlit lamp.
    void paintLamp (juce::Graphics& g, juce::Point<float> c, float r, const Colour* glow, const LampColours& lamp)
    {
        g.setColour (Colours::black.withAlpha (0.6f));
        disc (g, { c.x, c.y + 1.0f }, 1.4f * r);
        g.setColour (Colour (0xFFB9B9BE));
        disc (g, c, 1.3f * r);

        if (glow != nullptr)
        {
            g.setGradientFill (ColourGradient (*glow, c, glow->withAlpha (0.0f), { c.x + 3.5f * r, c.y }, true));
            disc (g, c, 3.5f * r);
        }

        ColourGradient body (lamp.light, c.x - 1.0f, c.y - 1.0f, lamp.dark, c.x + r, c.y + r, true);
        body.addColour (0.4, lamp.middle);
        g.setGradientFill (body);
        disc (g, c, r);
    }
} // namespace

void paintLed (juce::Graphics& g, juce::Point<float> centre, bool on, float radius)
{
    const auto glow = Colours::white.withAlpha (0.45f);
    if (on)
        paintLamp (g, centre, radius, &glow, { Colours::white, Colour (0xFF9A9AA2), Colour (0xFFE8E8EC) });
    else
        paintLamp (g, centre, radius, nullptr, { Colour (0xFF58585E), Colour (0xFF141416), Colour (0xFF2C2C30) });
}

void paintClipLed (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    const auto clip = colours::clip;
    const auto glow = clip.withAlpha (0.5f);
    paintLamp (g, centre, radius, &glow, { clip.brighter (0.6f), clip.darker (0.4f), clip });
}
} // namespace velto::onyx
