// The knob's painter: the dial under the dark and instrument skins and their texts; the onyx
// dial is in KnobOnyx.cpp.

#include "KnobLook.h"

#include "ControlDrawing.h"
#include "velto/gui/toolkit/Text.h"

#include <cmath>

namespace velto
{
namespace
{
    // Draws a knob purely from the KnobFace it is given, asking the component only for its size,
    // enablement and focus. paint picks the dial painter by skin, passes the dark and instrument
    // ones the angle of the drawn value, and draws the texts last. The layout must already suit
    // the current skin, because the painter takes its areas as they are. Hover and drag strengths
    // tint colours and shift shadows but never move the pointer.
    constexpr float sweep = 4.712389f;        // 270 degrees
    constexpr float startAngle = -2.3561945f; // -135 degrees, the minimum

    juce::Point<float> along (juce::Point<float> centre, float angle, float r)
    {
        return { centre.x + r * std::sin (angle), centre.y - r * std::cos (angle) };
    }

    juce::Path arc (juce::Point<float> c, float radius, float from, float to)
    {
        juce::Path p;
        p.addCentredArc (c.x, c.y, radius, radius, 0.0f, from, to, true);
        return p;
    }

    juce::Rectangle<float> disc (juce::Point<float> c, float diameter)
    {
        diameter = std::max (diameter, 0.0f);
        return { c.x - diameter / 2.0f, c.y - diameter / 2.0f, diameter, diameter };
    }

    const juce::PathStrokeType roundStroke (float width)
    {
        return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }
} // namespace

// The component and face are held by reference and must outlive the painter; the three areas are
// copied, so later changes to the face's layout are not seen.
KnobPainter::KnobPainter (const juce::Component& k, const KnobFace& f)
    : knob (k), face (f), knobArea (f.layout.dial), labelArea (f.layout.label), valueArea (f.layout.value)
{
}

float KnobPainter::angleFor (float value)
{
    // The value is not clamped: 0.25 gives -67.5 degrees, and anything outside 0 to 1 points past
    // the ends of the track.
    return value * sweep + startAngle;
}

void KnobPainter::paint (juce::Graphics& g)
{
    const auto skin = Theme::get().skin;
    const float angle = angleFor (face.display);

    {
        // The braces end the layer before the texts are drawn; inside it, disabled texts would be
        // dimmed twice.
        const draw::DisabledLayer layer (g, knob); // the dial only; the texts dim themselves

        if (skin == Skin::onyx)
            paintOnyx (g);
        else if (skin == Skin::instrument)
            paintAnalog (g, angle);
        else
            paintDark (g, angle);
    }

    if (skin == Skin::onyx)
        paintOnyxText (g);
    else if (skin == Skin::instrument)
    {
        // Only the instrument skin scales its texts with the size class; the dark skin uses one
        // pair of sizes.
        if (face.emphasis == KnobEmphasis::hero)
            paintText (g, 14.0f, 15.0f);
        else if (face.emphasis == KnobEmphasis::standard)
            paintText (g, 12.5f, 13.5f);
        else if (face.emphasis == KnobEmphasis::compact)
            paintText (g, 12.0f, 12.5f);
    }
    else
        paintText (g, 12.0f, 13.0f);
}

Accent KnobPainter::effectiveAccent() const
{
    // An accent on the face wins over the theme's, which is looked up at each paint and so follows
    // theme changes.
    return face.accent.value_or (Theme::get().accent);
}

juce::Colour KnobPainter::inkColour() const
{
    if (! face.accent)
        return Theme::get().instrumentAccent();

    // Transparency marks an accent that has no ink. Its primary colour is toned down instead, so a
    // brightness of 1.0 becomes 0.82.
    if (face.accent->ink.isTransparent())
        return face.accent->primary.withMultipliedSaturation (0.85f).withMultipliedBrightness (0.82f);
    return face.accent->ink;
}

void KnobPainter::paintDark (juce::Graphics& g, float angle)
{
    const auto& theme = Theme::get();
    const auto ac = effectiveAccent();
    const auto c = knobArea.getCentre();
    const float R = knobArea.getWidth() / 2.0f;
    // This must agree with angleFor: 0 is its result for 0.5, and startAngle its result for 0.
    const float start = face.style == KnobStyle::bipolar ? 0.0f : startAngle;

    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), c.x, c.y + 0.12f * R,
                                             juce::Colours::transparentBlack, c.x, c.y + 1.05f * R, true));
    // With R at 40 the disc reaches 44 pixels from its centre while the gradient is spent after
    // 37, so the shadow fades out before the disc ends.
    g.fillEllipse (disc ({ c.x, c.y + 0.1f * R }, 2.2f * R));

    const float tw = std::max (0.095f * R, 2.5f);
    const float A = 0.86f * R;
    g.setColour (juce::Colours::white.withAlpha (0.06f + 0.03f * face.hover));
    // The track is symmetric about twelve o'clock, so negating the start gives the maximum.
    g.strokePath (arc (c, A, startAngle, -startAngle), roundStroke (tw));

    // The comparison has a small tolerance because the angle comes from eased floats that may stop
    // just short of the start.
    if (std::abs (angle - start) > 0.001f)
    {
        const auto valueArc = arc (c, A, std::min (angle, start), std::max (angle, start));
        g.setGradientFill (juce::ColourGradient (ac.secondary, c.x - R, c.y + R, ac.primary, c.x + R, c.y - R, false));
        const float glow = 0.1f + 0.1f * face.hover + 0.15f * face.dragGlow;
        const std::pair<float, float> layers[] = {
            { 3.7f, glow / 3.0f }, { 2.8f, glow / 2.0f }, { 1.9f, glow }, { 1.0f, 1.0f }
        };
        // Each pass is narrower and stronger than the one before, and the last draws the arc
        // itself at full strength. With R at 40 the widths run from about 14 down to 3.8 pixels.
        for (auto [width, opacity] : layers)
        {
            // setOpacity alters only the strength of the current fill, so the gradient set above
            // serves all the passes.
            g.setOpacity (opacity);
            g.strokePath (valueArc, roundStroke (width * tw));
        }
        g.setOpacity (1.0f);
    }

    const float cap = 0.64f * R;
    const auto capTop = c.y - cap;
    g.setGradientFill (juce::ColourGradient (theme.controlHover.brighter (0.05f + 0.1f * face.hover), c.x, capTop,
                                             theme.window, c.x, c.y + cap, false));
    g.fillEllipse (disc (c, 2.0f * cap));
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.16f), c.x, capTop,
                                             juce::Colours::white.withAlpha (0.0f), c.x, c.y, false));
    g.drawEllipse (disc (c, 2.0f * cap - 1.0f), 1.0f);

    g.setColour (theme.text.withAlpha (0.92f));
    g.drawLine ({ along (c, angle, 0.38f * cap), along (c, angle, 0.82f * cap) }, std::max (0.07f * R, 2.0f));

    // Drawn after the arc so that it covers the rounded end; A is the radius of both.
    const auto dot = along (c, angle, A);
    g.setColour (ac.primary.withAlpha (0.25f + 0.25f * face.dragGlow));
    g.fillEllipse (disc (dot, 4.0f * 0.62f * tw));
    g.setColour (juce::Colours::white.withAlpha (0.95f));
    g.fillEllipse (disc (dot, 2.0f * 0.62f * tw));

    if (knob.hasKeyboardFocus (false))
    {
        g.setColour (ac.primary.withAlpha (0.8f));
        // The ring lies 4 pixels outside the cap, in the space between cap and track: with R at 40
        // its radius is 29.6 and the track begins near 32.5.
        g.drawEllipse (disc (c, 2.0f * cap + 8.0f), 1.5f);
    }
}

void KnobPainter::paintAnalog (juce::Graphics& g, float angle)
{
    const auto& theme = Theme::get();
    const auto c = knobArea.getCentre();
    const float R = knobArea.getWidth() / 2.0f;
    const float origin = face.style == KnobStyle::bipolar ? 0.5f : 0.0f;
    const float act = std::max (face.hover, face.dragGlow);
    const float v = face.display;
    const bool hero = face.emphasis == KnobEmphasis::hero, compact = face.emphasis == KnobEmphasis::compact;

    const auto lit = hero ? inkColour().darker (0.2f) : theme.text;
    const auto unlit = theme.textDisabled.interpolatedWith (theme.textDim, 0.18f + 0.22f * act);
    // Sorting value and origin lets one test serve both styles: a bipolar 0.3 lights the marks
    // from 0.3 to 0.5.
    const float lo = std::min (v, origin), hi = std::max (v, origin);

    for (int i = 0; i <= 10; ++i)
    {
        const float t = 0.1f * (float) i;
        const float e = t < lo ? lo - t : (t > hi ? t - hi : 0.0f);
        const float amount = juce::jlimit (0.0f, 1.0f, 1.0f - e / 0.05f);
        // The two ends and the middle get larger marks. The radius used below subtracts half of d,
        // so the outer edges of both sizes line up half a pixel inside the dial.
        const float d = (i == 0 || i == 5 || i == 10) ? std::max (0.068f * R, 3.4f) : std::max (0.05f * R, 2.6f);
        g.setColour (unlit.interpolatedWith (lit, amount));
        g.fillEllipse (disc (along (c, t * sweep + startAngle, R - d / 2.0f - 0.5f), d));
    }

    // k is the cap's radius, and the shadows, rims and pointer below are all sized from it.
    const float k = (compact ? 0.70f : 0.75f) * R;
    juce::Colour base;
    float b;
    if (hero)
        base = inkColour(), b = 0.12f;
    else if (compact)
        base = theme.raised, b = 0.35f;
    else
        base = theme.text.brighter (0.03f), b = 0.07f;
    // Full hover mixes in only 8 percent: the standard cap shifts towards the dim text colour, the
    // other two towards white.
    const auto capColour = base.interpolatedWith (
        face.emphasis == KnobEmphasis::standard ? theme.textDim : juce::Colours::white, 0.08f * face.hover);

    const auto capBox = disc (c, 2.0f * k);
    // The scaled offset has a floor of 1.5 before hover and drag act on it. With k at 30 it is 1.8
    // at rest, 2.34 on full hover and 0.99 on full drag alone.
    const float s = std::max (0.06f * k, 1.5f) * (1.0f + 0.3f * face.hover - 0.45f * face.dragGlow);
    const float soft = std::max (2.0f * k + 3.0f, 0.0f);
    g.setColour (juce::Colours::black.withAlpha (0.07f));
    // A faint disc, 1.5 pixels larger all round and set lower, softens the edge of the darker
    // shadow drawn next.
    g.fillEllipse (capBox.getX() - 1.5f, capBox.getY() - 1.5f + 1.8f * s, soft, soft);
    g.setColour (juce::Colours::black.withAlpha (compact ? 0.24f : 0.17f));
    g.fillEllipse (capBox.translated (0.0f, s));

    // The face is lightened towards white at the top by b and darkened at the bottom, which makes
    // a flat disc look domed.
    g.setGradientFill (juce::ColourGradient (capColour.interpolatedWith (juce::Colours::white, b), c.x, capBox.getY(),
                                             capColour.darker (compact ? 0.05f : 0.08f), c.x, capBox.getBottom(),
                                             false));
    g.fillEllipse (capBox);

    // Two rims follow, a light one that fades out at the centre's height and a dark one that
    // starts there, so each shows on its own half.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (hero ? 0.35f : (compact ? 0.9f : 0.16f)),
                                             c.x, capBox.getY(), juce::Colours::white.withAlpha (0.0f), c.x, c.y,
                                             false));
    g.drawEllipse (disc (c, 2.0f * k - 1.5f), 1.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.0f), c.x, c.y,
                                             juce::Colours::black.withAlpha (compact ? 0.28f : 0.22f), c.x,
                                             capBox.getBottom(), false));
    g.drawEllipse (disc (c, 2.0f * k - 1.0f), 1.0f);

    g.setColour ((compact ? juce::Colours::black : juce::Colours::white).withAlpha (hero ? 0.16f : 0.08f));
    g.drawEllipse (disc (c, 2.0f * k - 0.3f * k), 1.0f);

    const float pw = std::max (0.095f * k, 2.5f);
    juce::Path pointer;
    pointer.startNewSubPath (along (c, angle, 0.3f * k));
    // With k at 30 the line ends near 27.6 and its rounded tip near 29, still inside the cap.
    pointer.lineTo (along (c, angle, k - 0.85f * pw));
    g.setColour (face.emphasis == KnobEmphasis::standard ? theme.raised : theme.text);
    g.strokePath (pointer, roundStroke (pw));

    if (knob.hasKeyboardFocus (false))
    {
        g.setColour (theme.text);
        // With R at 40 a standard cap's ring reaches about 35.5 with its stroke, just clear of the
        // marks, which begin near 36.
        g.drawEllipse (disc (c, 2.0f * k + 9.0f), 2.0f);
    }
}

void KnobPainter::paintText (juce::Graphics& g, float labelSize, float valueSize)
{
    const auto& theme = Theme::get();
    const bool enabled = knob.isEnabled();

    g.setFont (Theme::font (labelSize, Weight::Medium));
    // The stronger of hover and drag brings the label at most halfway to the full text colour; a
    // disabled knob ignores both.
    g.setColour (enabled ? theme.textDim.interpolatedWith (theme.text, 0.5f * std::max (face.hover, face.dragGlow))
                         : theme.textFaint);
    text::drawFittedText (g, printCase (face.label), labelArea, juce::Justification::centred, 1, 0.75f);

    // While editing, the value's place belongs to the editor, and valueText need not be filled in.
    if (face.showValue && ! face.editing)
    {
        g.setFont (Theme::numeric (valueSize, Weight::SemiBold));
        g.setColour (enabled ? theme.text : theme.textFaint);
        text::drawFittedText (g, face.valueText, valueArea, juce::Justification::centred, 1, 0.8f);
    }
}
} // namespace velto
