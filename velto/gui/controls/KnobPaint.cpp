// The knob's layout per skin, its animation and its dark and instrument painters.

#include "Knob.h"

#include "ControlDrawing.h"
#include "FrameStep.h"
#include "velto/gui/toolkit/Text.h"

#include <cmath>

namespace velto
{
namespace
{
    // Lays out, animates and paints a knob. resized stores the dial, label and value areas that
    // the painters read later, and onFrame eases the drawn value and glows, asking for a repaint
    // while they move. paint turns the drawn value into one angle for the dark and instrument
    // dials, then draws the texts over the finished dial. Angles are in radians, clockwise from
    // twelve o'clock.
    constexpr float sweep = 4.712389f;        // 270 degrees
    // Minus half the sweep, so a value of 0.5 points straight up and -startAngle is the maximum.
    constexpr float startAngle = -2.3561945f; // -135 degrees, the minimum

    float diameterFor (Knob::Emphasis e)
    {
        switch (e)
        {
        case Knob::Emphasis::hero:
            return 100.0f;
        case Knob::Emphasis::compact:
            return 52.0f;
        case Knob::Emphasis::standard:
            break;
        }
        return 70.0f;
    }

    juce::Point<float> along (juce::Point<float> centre, float angle, float r)
    {
        // Screen y grows downwards, hence the minus: angle 0 lies above the centre and a quarter
        // turn lies to its right.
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
        // Callers subtract fixed pixels from scaled sizes, which goes below zero on a tiny dial: 2
        // * k - 1.5 is -0.5 when k is 0.5.
        diameter = std::max (diameter, 0.0f);
        return { c.x - diameter / 2.0f, c.y - diameter / 2.0f, diameter, diameter };
    }

    const juce::PathStrokeType roundStroke (float width)
    {
        return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }
} // namespace

bool Knob::Animated::step (float dtSeconds)
{
    return frames::approach (value, target, dtSeconds, tauMs);
}

void Knob::onFrame (double seconds)
{
    const float dt = frames::step (lastFrameTime, seconds);

    // The single | is deliberate: with ||, a moving display value would keep the hover and drag
    // glows from being stepped in that frame.
    const bool moved = displayAnim.step (dt) | hoverAnim.step (dt) | dragGlowAnim.step (dt);

    if (moved)
        repaint();
}

juce::Point<int> Knob::idealSize (Emphasis e)
{
    const int d = (int) diameterFor (e);
    // The width never drops below 84, which leaves room for texts wider than a small dial: compact
    // gives 84 by 92, hero 116 by 140.
    return { std::max (d, 68) + 16, d + 40 };
}

void Knob::resized()
{
    const int w = getWidth(), h = getHeight();
    // The areas are worked out for the skin in force now, while paint reads the skin afresh, so a
    // skin change needs this method to run again.
    const auto skin = Theme::get().skin;

    if (skin == Skin::onyx)
    {
        if (bare)
        {
            // Areas kept from an earlier layout are cleared, since a bare knob is all value.
            labelArea = {};
            valueArea = getLocalBounds();
            knobArea = {};
            return;
        }

        // Space is handed out from the edges inwards: caption, value, gap, then dial. Each share
        // is capped by what is left, so rest never goes negative. At 84 by 110 the value starts at
        // y 91, rest ends at 71 and the 64 pixel dial sits at x 10, y 19.5.
        const int legend = std::min (h, 16);
        labelArea = { 0, 0, w, legend };
        int rest = h - legend;
        const int rh = std::min (rest, 19);
        rest -= rh;
        const int rw = std::min (w, 62) - 4;
        // The box stays 19 high even when its row is squeezed, and is centred on that row. With h
        // at 26 the row is 10 high and the box starts at y 12.
        valueArea = { (w - rw) / 2, h - rh - (19 - rh) / 2, rw, 19 };
        rest -= std::min (rest, 4);
        const float s = (float) std::max (0, std::min ({ rest, w, 64 }));
        knobArea = { ((float) w - s) / 2.0f, (float) legend + ((float) rest - s) / 2.0f, s, s };
        return;
    }

    const int room = std::max (h - 36, 0);

    if (skin == Skin::instrument)
    {
        const float d = std::max (std::min ({ diameterFor (emphasis), (float) room, (float) w }), 0.0f);
        // The 40 covers the 4 pixel gap, two 17 pixel text rows and 2 spare pixels. A standard
        // knob 84 by 130 gets a 70 pixel dial, a pad of 10 and its label at y 84.
        const float pad = std::max (((float) h - d - 40.0f) / 2.0f, 0.0f);
        knobArea = { (float) w / 2.0f - d / 2.0f, pad, d, d };
        const int t = juce::roundToInt (pad + d + 4.0f);
        labelArea = { 0, t, w, 17 };
        valueArea = { 0, t + 17, w, 17 };
        return;
    }

    // Here the dial grows with the bounds and ignores the size class: 84 by 110 gives a 74 pixel
    // dial at x 5, with the label at y 74 and the value at y 91.
    const float s = (float) std::min (room, w);
    knobArea = { ((float) w - s) / 2.0f, ((float) room - s) / 2.0f, s, s };
    const int t = h - std::min (h, 36);
    labelArea = { 0, t, w, std::min (h, 17) };
    valueArea = { 0, t + std::min (h, 17), w, 17 };
}

void Knob::paint (juce::Graphics& g)
{
    const auto skin = Theme::get().skin;
    const float angle = display * sweep + startAngle;

    {
        const draw::DisabledLayer layer (g, *this); // the dial only; the texts dim themselves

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
        // A new size class needs a branch of its own here, or its texts are not drawn.
        if (emphasis == Emphasis::hero)
            paintText (g, 14.0f, 15.0f);
        else if (emphasis == Emphasis::standard)
            paintText (g, 12.5f, 13.5f);
        else if (emphasis == Emphasis::compact)
            paintText (g, 12.0f, 12.5f);
    }
    else
        paintText (g, 12.0f, 13.0f);
}

Accent Knob::effectiveAccent() const
{
    return accent.value_or (Theme::get().accent);
}

juce::Colour Knob::inkColour() const
{
    // Without an accent of its own the knob follows the theme; a transparent ink counts as not
    // given, and a muted, darker form of the primary colour stands in.
    if (! accent)
        return Theme::get().instrumentAccent();

    if (accent->ink.isTransparent())
        return accent->primary.withMultipliedSaturation (0.85f).withMultipliedBrightness (0.82f);
    return accent->ink;
}

void Knob::paintDark (juce::Graphics& g, float angle)
{
    const auto& theme = Theme::get();
    const auto ac = effectiveAccent();
    const auto c = knobArea.getCentre();
    const float R = knobArea.getWidth() / 2.0f;
    // Angle 0 is the middle of the range, so a bipolar arc grows from the top to either side.
    const float start = style == Style::bipolar ? 0.0f : startAngle;

    // The radial fade ends 0.93 R from its centre, inside the disc filled below, so the shadow
    // shows no hard edge.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), c.x, c.y + 0.12f * R,
                                             juce::Colours::transparentBlack, c.x, c.y + 1.05f * R, true));
    g.fillEllipse (disc ({ c.x, c.y + 0.1f * R }, 2.2f * R));

    // The floor keeps the track visible on small dials; it applies once R is below about 26.
    const float tw = std::max (0.095f * R, 2.5f);
    const float A = 0.86f * R;
    g.setColour (juce::Colours::white.withAlpha (0.06f + 0.03f * hover));
    g.strokePath (arc (c, A, startAngle, -startAngle), roundStroke (tw));

    // With rounded ends, even an arc of no length could leave a blob, so none is drawn at the
    // starting point.
    if (std::abs (angle - start) > 0.001f)
    {
        // The ends are sorted because a bipolar value may lie left of the middle: 0.25 gives an
        // arc from -1.18 to 0.
        const auto valueArc = arc (c, A, std::min (angle, start), std::max (angle, start));
        g.setGradientFill (juce::ColourGradient (ac.secondary, c.x - R, c.y + R, ac.primary, c.x + R, c.y - R, false));
        const float glow = 0.1f + 0.1f * hover + 0.15f * dragGlow;
        const std::pair<float, float> layers[] = {
            { 3.7f, glow / 3.0f }, { 2.8f, glow / 2.0f }, { 1.9f, glow }, { 1.0f, 1.0f }
        };
        // Widest and faintest go first, so the passes build up a glow beneath the last, opaque
        // one. At rest glow is 0.1 and the opacities are 0.033, 0.05, 0.1 and 1; hover and drag
        // together raise glow to 0.35.
        for (auto [width, opacity] : layers)
        {
            g.setOpacity (opacity);
            g.strokePath (valueArc, roundStroke (width * tw));
        }
        g.setOpacity (1.0f);
    }

    const float cap = 0.64f * R;
    const auto capTop = c.y - cap;
    g.setGradientFill (juce::ColourGradient (theme.controlHover.brighter (0.05f + 0.1f * hover), c.x, capTop,
                                             theme.window, c.x, c.y + cap, false));
    g.fillEllipse (disc (c, 2.0f * cap));
    // The white fades out at the centre's height, so only the upper half of the rim catches light.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.16f), c.x, capTop,
                                             juce::Colours::white.withAlpha (0.0f), c.x, c.y, false));
    g.drawEllipse (disc (c, 2.0f * cap - 1.0f), 1.0f);

    g.setColour (theme.text.withAlpha (0.92f));
    g.drawLine ({ along (c, angle, 0.38f * cap), along (c, angle, 0.82f * cap) }, std::max (0.07f * R, 2.0f));

    // The dot shares the arc's radius and so marks its moving end; at 1.24 times the track width
    // it stands out slightly, within a halo twice as wide.
    const auto dot = along (c, angle, A);
    g.setColour (ac.primary.withAlpha (0.25f + 0.25f * dragGlow));
    g.fillEllipse (disc (dot, 4.0f * 0.62f * tw));
    g.setColour (juce::Colours::white.withAlpha (0.95f));
    g.fillEllipse (disc (dot, 2.0f * 0.62f * tw));

    if (hasKeyboardFocus (false))
    {
        g.setColour (ac.primary.withAlpha (0.8f));
        g.drawEllipse (disc (c, 2.0f * cap + 8.0f), 1.5f);
    }
}

void Knob::paintAnalog (juce::Graphics& g, float angle)
{
    const auto& theme = Theme::get();
    const auto c = knobArea.getCentre();
    const float R = knobArea.getWidth() / 2.0f;
    // Unlike paintDark, this painter compares on the 0 to 1 value scale, so the middle is 0.5
    // rather than angle 0.
    const float origin = style == Style::bipolar ? 0.5f : 0.0f;
    const float act = std::max (hover, dragGlow);
    const float v = display;
    const bool hero = emphasis == Emphasis::hero, compact = emphasis == Emphasis::compact;

    const auto lit = hero ? inkColour().darker (0.2f) : theme.text;
    const auto unlit = theme.textDisabled.interpolatedWith (theme.textDim, 0.18f + 0.22f * act);
    const float lo = std::min (v, origin), hi = std::max (v, origin);

    for (int i = 0; i <= 10; ++i)
    {
        const float t = 0.1f * (float) i;
        // e is how far a mark lies outside the span from origin to value, and lighting fades over
        // 0.05. For a unipolar 0.37, the marks up to 0.3 are fully lit, the one at 0.4 has e 0.03
        // and is lit by 0.4, and the rest stay unlit.
        const float e = t < lo ? lo - t : (t > hi ? t - hi : 0.0f);
        const float amount = juce::jlimit (0.0f, 1.0f, 1.0f - e / 0.05f);
        const float d = (i == 0 || i == 5 || i == 10) ? std::max (0.068f * R, 3.4f) : std::max (0.05f * R, 2.6f);
        g.setColour (unlit.interpolatedWith (lit, amount));
        g.fillEllipse (disc (along (c, t * sweep + startAngle, R - d / 2.0f - 0.5f), d));
    }

    const float k = (compact ? 0.70f : 0.75f) * R;
    juce::Colour base;
    float b;
    if (hero)
        base = inkColour(), b = 0.12f;
    else if (compact)
        base = theme.raised, b = 0.35f;
    else
        base = theme.text.brighter (0.03f), b = 0.07f;
    const auto face =
        base.interpolatedWith (emphasis == Emphasis::standard ? theme.textDim : juce::Colours::white, 0.08f * hover);

    const auto capBox = disc (c, 2.0f * k);
    // Hover lengthens the shadow and dragging shortens it, as if the cap rose and was then
    // pressed: the factor is 1.3 on hover alone and 0.85 with both at full.
    const float s = std::max (0.06f * k, 1.5f) * (1.0f + 0.3f * hover - 0.45f * dragGlow);
    const float soft = std::max (2.0f * k + 3.0f, 0.0f);
    g.setColour (juce::Colours::black.withAlpha (0.07f));
    g.fillEllipse (capBox.getX() - 1.5f, capBox.getY() - 1.5f + 1.8f * s, soft, soft);
    g.setColour (juce::Colours::black.withAlpha (compact ? 0.24f : 0.17f));
    g.fillEllipse (capBox.translated (0.0f, s));

    g.setGradientFill (juce::ColourGradient (face.interpolatedWith (juce::Colours::white, b), c.x, capBox.getY(),
                                             face.darker (compact ? 0.05f : 0.08f), c.x, capBox.getBottom(), false));
    g.fillEllipse (capBox);

    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (hero ? 0.35f : (compact ? 0.9f : 0.16f)),
                                             c.x, capBox.getY(), juce::Colours::white.withAlpha (0.0f), c.x, c.y,
                                             false));
    g.drawEllipse (disc (c, 2.0f * k - 1.5f), 1.0f);
    // The counterpart of the light rim above: transparent down to the centre, then darkening
    // towards the bottom edge.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.0f), c.x, c.y,
                                             juce::Colours::black.withAlpha (compact ? 0.28f : 0.22f), c.x,
                                             capBox.getBottom(), false));
    g.drawEllipse (disc (c, 2.0f * k - 1.0f), 1.0f);

    g.setColour ((compact ? juce::Colours::black : juce::Colours::white).withAlpha (hero ? 0.16f : 0.08f));
    g.drawEllipse (disc (c, 2.0f * k - 0.3f * k), 1.0f);

    const float pw = std::max (0.095f * k, 2.5f);
    juce::Path pointer;
    pointer.startNewSubPath (along (c, angle, 0.3f * k));
    // The rounded end adds half of pw, so the tip stops 0.35 pw short of the cap's edge.
    pointer.lineTo (along (c, angle, k - 0.85f * pw));
    g.setColour (emphasis == Emphasis::standard ? theme.raised : theme.text);
    g.strokePath (pointer, roundStroke (pw));

    if (hasKeyboardFocus (false))
    {
        g.setColour (theme.text);
        g.drawEllipse (disc (c, 2.0f * k + 9.0f), 2.0f);
    }
}

void Knob::paintText (juce::Graphics& g, float labelSize, float valueSize)
{
    const auto& theme = Theme::get();
    const bool enabled = isEnabled();

    g.setFont (Theme::font (labelSize, Weight::Medium));
    g.setColour (enabled ? theme.textDim.interpolatedWith (theme.text, 0.5f * std::max (hover, dragGlow))
                         : theme.textFaint);
    text::drawFittedText (g, printCase (label), labelArea, juce::Justification::centred, 1, 0.75f);

    // The value is left out while the editor exists, so the two texts do not overlap.
    if (showValue && editor == nullptr)
    {
        g.setFont (Theme::numeric (valueSize, Weight::SemiBold));
        g.setColour (enabled ? theme.text : theme.textFaint);
        text::drawFittedText (g, displayText(), valueArea, juce::Justification::centred, 1, 0.8f);
    }
}
} // namespace velto
