/*
 * Painters for the parts of a display screen: handles, text, rules, traces and badges. They keep
 * no state of their own, but they set the colour, gradient or font on the Graphics they are given
 * and do not restore it, so a caller must set its own before drawing further. Each one layers from
 * back to front, which makes the order of calls inside it matter.
 */
#include "ScreenPainters.h"

#include "Ornaments.h"
#include "PainterHelpers.h"

#include "velto/gui/toolkit/Text.h"

namespace velto::onyx
{
namespace
{
    using juce::Colour;
    using juce::Point;

    /** The shortest dash or gap: JUCE's dashed line never ends with a length of 0 or less. */
    constexpr float shortestDash = 0.1f;

    // Here a is half the diagonal, measured from the centre to a corner, not the side length.
    juce::Path rhombus (Point<float> c, float a)
    {
        juce::Path p;
        p.addQuadrilateral (c.x, c.y - a, c.x + a, c.y, c.x, c.y + a, c.x - a, c.y);
        return p;
    }

    void paintHandleLabel (juce::Graphics& g, Point<float> c, float size, const juce::String& label, float labelSize)
    {
        // The box is centred half a unit below the handle's centre. A size of 8 with no labelSize
        // gives a font of 16 in a box 32 by 24.
        const auto fs = labelSize > 0.0f ? labelSize : 2.0f * size;
        g.setColour (colours::pearl);
        g.setFont (detail::lettering (fs, Bold));
        text::drawText (g, label, juce::Rectangle<float> (c.x - fs, c.y + 0.5f - 0.75f * fs, 2.0f * fs, 1.5f * fs),
                        juce::Justification::centred, true);
    }
} // namespace

void paintHandle (juce::Graphics& g, Point<float> centre, Handle shape, float size, bool active,
                  const juce::String& label, float labelSize)
{
    // An active handle grows by a fifth, but its label does not, since paintHandleLabel gets the
    // unscaled size.
    const auto k = active ? 1.2f : 1.0f;

    if (shape == Handle::diamond)
    {
        // Scales the diamond so that its bright outline has a half diagonal of exactly size. For
        // size 13, u is 2: the outline is at 13, the dark backing reaches 16 and the core 6.4.
        const auto u = size / 6.5f;
        g.setColour (colours::stone);
        g.fillPath (rhombus (centre, 8.0f * u * k));
        g.setColour (colours::pearlBright);
        g.strokePath (rhombus (centre, 6.5f * u * k), juce::PathStrokeType (1.5f));

        if (label.isEmpty())
        {
            g.setGradientFill (nacre ({ centre.x - 3.5f * u, centre.y - 3.5f * u, 7.0f * u, 7.0f * u }, 1.0f));
            g.fillPath (rhombus (centre, 3.2f * u * k));
        }
    }
    else
    {
        const auto r = k * size;
        g.setColour (colours::stone);
        detail::disc (g, centre, r + 1.0f);
        g.setColour (colours::pearlBright);
        detail::ring (g, centre, r, 1.5f);

        if (label.isEmpty())
        {
            const auto core = 0.58f * r;
            g.setGradientFill (nacre ({ centre.x - core, centre.y - core, 2.0f * core, 2.0f * core }, 1.0f));
            detail::disc (g, centre, core);
        }
    }

    if (label.isNotEmpty())
        paintHandleLabel (g, centre, size, label, labelSize);
}

void paintScreenText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, float alpha, float size,
                      juce::Justification justification, Weight weight)
{
    g.setFont (detail::lettering (size, weight));
    g.setColour (colours::pearl.withAlpha (alpha));
    text::drawText (g, text, r, justification, false);
}

void paintDottedLine (juce::Graphics& g, juce::Line<float> line, float alpha)
{
    // The drawn length equals the line thickness of 1, which makes the dots square.
    const float pattern[] = { 1.0f, 5.0f };
    g.setColour (colours::pearl.withAlpha (alpha));
    g.drawDashedLine (line, pattern, 2, 1.0f, 0);
}

void paintDashedRule (juce::Graphics& g, juce::Line<float> line, float alpha, float dash, float gap)
{
    const float pattern[] = { std::max (dash, shortestDash), std::max (gap, shortestDash) };
    g.setColour (colours::pearl.withAlpha (alpha));
    g.drawDashedLine (line, pattern, 2, 1.2f, 0);
}

void strokeTrace (juce::Graphics& g, const juce::Path& path, float width)
{
    // All three strokes share curved joins and rounded ends, so the halo follows the core round
    // bends and tips.
    const auto stroke = [] (float w) {
        return juce::PathStrokeType (w, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    };
    g.setColour (Colour (0xFFE2E4EC).withAlpha (0.04f));
    // Widest first, so the strokes add up towards the middle. For width 2 they are 4.4, 3.2 and 2
    // wide; where the two faint ones overlap the opacity is about 0.12.
    g.strokePath (path, stroke (width + 2.4f));
    g.setColour (Colour (0xFFE2E4EC).withAlpha (0.08f));
    g.strokePath (path, stroke (width + 1.2f));
    g.setColour (colours::pearlBright);
    g.strokePath (path, stroke (width));
}

void fillUnderTrace (juce::Graphics& g, const juce::Path& path, float baseY, float alpha)
{
    const auto b = path.getBounds();
    // An empty or perfectly flat trace gets no fill.
    if (b.getWidth() <= 0.0f || b.getHeight() <= 0.0f)
        return;

    // Works on a copy, so the caller can still stroke the open path. The two added points close
    // the shape properly when the trace is a single line running from left to right: its end drops
    // to baseY at the right, and the closing edge rises to its start at the left.
    auto area = path;
    area.lineTo (b.getRight(), baseY);
    area.lineTo (b.getX(), baseY);
    area.closeSubPath();
    const Colour ink (0xFFC8C8D2);
    // Strongest at the trace's highest point and gone at baseY: with a top of 20 and a baseY of
    // 120, half the alpha is left at 70.
    g.setGradientFill (
        juce::ColourGradient (ink.withAlpha (alpha), 0.0f, b.getY(), ink.withAlpha (0.0f), 0.0f, baseY, false));
    g.fillPath (area);
}

void paintScreenEdge (juce::Graphics& g, float x, float top, float bottom)
{
    g.setColour (Colour (0xFFEDEDF1).withAlpha (0.1f));
    // The strip covers x to x + 1, so it lies to the right of x.
    g.fillRect (juce::Rectangle<float> (x, top, 1.0f, bottom - top));
}

void paintReadoutBadge (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label,
                        const juce::String& value, const juce::String& unit)
{
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (colours::pearl.withAlpha (0.16f));
    g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, 1.0f);

    // Baselines as fractions of the 46-unit design height.
    const auto labelFont = detail::lettering (12.5f, Bold);
    g.setFont (labelFont);
    g.setColour (colours::pearl.withAlpha (0.55f));
    // At a height of 46 this baseline is 29 below the top; the value and unit share one at 35.
    text::drawSingleLineText (g, label, juce::roundToInt (r.getX() + 12.0f),
                              juce::roundToInt (r.getY() + 0.6304348f * r.getHeight()), juce::Justification::left);
    // The measured end of the label decides how much room the value has, so it is needed before
    // the value font is chosen.
    const auto labelEnd = r.getX() + 12.0f + (label.isEmpty() ? 0.0f : detail::textWidth (labelFont, label));

    auto valueFont = Theme::numeric (30.0f, Bold);
    const auto right = r.getRight() - 10.0f;
    // A unit reserves a fixed 20 to the right of the value, whatever its text; without one the
    // value moves right into that space.
    const auto valueRight = juce::roundToInt (right - (unit.isEmpty() ? 0.0f : 20.0f));
    const auto room = (float) valueRight - labelEnd - 6.0f;
    const auto width = detail::textWidth (valueFont, value);
    // Shrinks the value in proportion to the room, but not below 18. If labelEnd is 52 and
    // valueRight 170, the room is 112, and a value 140 wide gets 30 * 112 / 140 = 24. With no room
    // left the size stays at 30.
    if (width > room && room > 0.0f)
        valueFont = Theme::numeric (std::max (30.0f * room / width, 18.0f), Bold);

    const auto baseline = juce::roundToInt (r.getY() + 0.76086956f * r.getHeight());
    g.setFont (valueFont);
    g.setColour (colours::pearl.withAlpha (0.95f));
    text::drawSingleLineText (g, value, valueRight, baseline, juce::Justification::right);

    g.setFont (detail::lettering (14.0f, SemiBold));
    g.setColour (colours::pearl.withAlpha (0.6f));
    text::drawSingleLineText (g, unit, juce::roundToInt (right), baseline, juce::Justification::right);
}

// Hyphens inside words change too, so this suits numeric text such as "-12".
juce::String withMinus (const juce::String& text)
{
    return text.replace ("-", juce::String::charToString ((juce::juce_wchar) 0x2212));
}
} // namespace velto::onyx
