/*
 * Paints the pearl knob and the pearl key as stacks of gradients, discs and strokes from back to
 * front, where each layer covers part of the one below. The knob first snaps its centre and radius
 * to device pixels and turns its value into two unit vectors, one along the pointer and one across
 * it. The ticks, body, band and pointer are all placed from these, so they stay aligned at any
 * angle. Both controls get their drop shadows from the shared shadow cache, and nothing else
 * outlives a call.
 */
#include "ControlPainters.h"

#include "PainterHelpers.h"
#include "ShadowCache.h"

#include <cmath>

namespace velto::onyx
{
namespace
{
    using detail::disc;
    using juce::Colour;
    using juce::ColourGradient;
    namespace Colours = juce::Colours;
    using juce::Point;

    /** A value on the device grid of scale s, halves away from zero. */
    float snapped (float v, float s)
    {
        // At scale 1.5 a value of 10.3 becomes 15.45 device pixels, rounds to 15 and returns as
        // 10. The scale must not be zero, which the knob ensures with its minimum of 0.5.
        return (float) std::round (v * s) / s;
    }

    void paintTicks (juce::Graphics& g, Point<float> c, float r, float h)
    {
        for (int i = 0; i <= 10; ++i)
        {
            // Eleven ticks 27 degrees apart cover -135 to 135, the same sweep as the pointer.
            // Angles run clockwise from straight up, hence sine for x and minus cosine for y.
            // Ticks 0, 5 and 10 are the larger ones.
            const auto t = juce::degreesToRadians (27.0f * (float) i - 135.0f);
            const auto major = i % 5 == 0;
            const auto diameter = major ? 3.6f : 2.2f;
            g.setColour (Colour (0xFFEEEEF2).withAlpha (major ? 0.85f : 0.38f));
            disc (g, { c.x + 1.37f * r * std::sin (t), c.y + h / 2.0f - 1.37f * r * std::cos (t) }, diameter / 2.0f);
        }
    }

    // Draws the cast shadow, three contact shadows, the side wall and the face, in that order. h
    // is how far the wall's lower disc sits below the face.
    void paintBody (juce::Graphics& g, Point<float> c, float r, float h)
    {
        juce::Path cast;
        cast.addEllipse (
            juce::Rectangle<float> (2.1f * r, 1.9f * r).withCentre ({ c.x + 0.22f * r, c.y + 0.42f * r + h }));
        ShadowCache::get().draw (g, cast, Colours::black.withAlpha (0.7f), std::max (2, juce::roundToInt (0.4f * r)),
                                 {}, "knob");

        g.setColour (Colours::black.withAlpha (0.22f));
        disc (g, { c.x + 0.4f, c.y + h + 1.2f }, r + 1.8f);
        g.setColour (Colours::black.withAlpha (0.32f));
        disc (g, { c.x + 0.4f, c.y + h + 0.9f }, r + 1.0f);
        g.setColour (Colours::black.withAlpha (0.55f));
        disc (g, { c.x + 0.3f, c.y + h + 0.6f }, r + 0.3f);

        ColourGradient skirt (Colour (0xFFD8D8DC), c.x - r, c.y, Colour (0xFF3E3E44), c.x + r, c.y, false);
        skirt.addColour (0.3, Colour (0xFFA4A4AA));
        skirt.addColour (0.75, Colour (0xFF5E5E64));
        g.setGradientFill (skirt);
        disc (g, { c.x, c.y + h }, r);
        // Fills the gap between the face's middle line and the lower disc, so that wall and disc
        // together look like the face extended downwards by h.
        g.fillRect (c.x - r, c.y, 2.0f * r, h);
        // Darkens the wall towards its foot. The face drawn next hides most of this, leaving a
        // crescent at the bottom.
        g.setGradientFill (ColourGradient (Colours::transparentBlack, 0.0f, c.y, Colour (0xFF0A0A0E).withAlpha (0.45f),
                                           0.0f, c.y + h + r, false));
        disc (g, { c.x, c.y + h }, r);

        ColourGradient face (Colour (0xFFFBFBFC), c.x - 0.35f * r, c.y - 0.4f * r, Colour (0xFFC2C2C8), c.x + 0.7f * r,
                             c.y + 0.7f * r, true);
        face.addColour (0.6, Colour (0xFFE4E4E8));
        g.setGradientFill (face);
        disc (g, c, r);
    }

    /** The pointer band's shading and pearl inlay, clipped to the face. */
    void paintBand (juce::Graphics& g, Point<float> c, float r, Point<float> d, Point<float> p)
    {
        // The band is 0.72 r wide and reaches 2 r each way from the centre, well past the rim, so
        // the clip to the face gives its ends their round shape at any angle.
        const auto across = p * (0.36f * r), along = d * (2.0f * r);
        juce::Path band;
        band.addQuadrilateral ((c + across + along).x, (c + across + along).y, (c - across + along).x,
                               (c - across + along).y, (c - across - along).x, (c - across - along).y,
                               (c + across - along).x, (c + across - along).y);
        const juce::Rectangle<float> square (c.x - r, c.y - r, 2.0f * r, 2.0f * r);

        // Restores the clip on return, so the rim and pointer drawn later by the knob are not cut
        // to the band.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path faceDisc;
        faceDisc.addEllipse (square);
        g.reduceClipRegion (faceDisc);

        for (const auto side : { 1.0f, -1.0f })
        {
            g.setGradientFill (ColourGradient (Colour (0xFF363640).withAlpha (0.28f), c + p * (side * 0.36f * r),
                                               Colour (0xFF2C2C36).withAlpha (0.0f), c + p * (side * 0.5f * r), false));
            g.fillRect (square);
        }

        // The band's offset shadow has to be drawn before the clip narrows to the band, since the
        // part that shows lies outside it.
        g.setColour (Colour (0xFF24242C).withAlpha (0.45f));
        g.fillPath (band, juce::AffineTransform::translation (1.2f, 2.0f));

        // This clip is intersected with the face disc, so the full-square fills that follow reach
        // only the band within the face.
        g.reduceClipRegion (band);
        ColourGradient inlay (Colours::white, c.x - 0.4f * r, c.y - 0.45f * r, Colour (0xFFC6C6CC), c.x + 0.8f * r,
                              c.y + 0.8f * r, true);
        inlay.addColour (0.45, Colour (0xFFF1F1F4));
        g.setGradientFill (inlay);
        g.fillRect (square);

        ColourGradient streak (Colours::white.withAlpha (0.0f), c.x - r, c.y - r, Colours::white.withAlpha (0.0f),
                               c.x + r, c.y + r, false);
        streak.addColour (0.35, Colour (0xFFD9D9DF).withAlpha (0.3f));
        streak.addColour (0.55, Colours::white.withAlpha (0.0f));
        streak.addColour (0.8, Colour (0xFFD2D4DA).withAlpha (0.26f));
        g.setGradientFill (streak);
        g.fillRect (square);

        const Point<float> hot (c.x - 0.3f * r, c.y - 0.4f * r);
        g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.95f), hot, Colours::white.withAlpha (0.0f),
                                           hot.translated (0.55f * r, 0.0f), true));
        g.fillRect (square);
    }
} // namespace

void paintPearlKnob (juce::Graphics& g, Point<float> centre, float radius, float value, bool ticks, float hover)
{
    const auto s = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.5f);
    const Point<float> c (snapped (centre.x, s), snapped (centre.y, s));
    // Rounds the radius to whole device pixels and keeps at least one, so r is never zero or
    // negative.
    const auto r = std::max (1.0f, (float) std::round (radius * s)) / s;

    // Values outside 0 to 1 stop at the ends of the sweep: 0 gives -135 degrees, 0.5 points
    // straight up and 1 gives 135.
    const auto angle = juce::degreesToRadians (value < 0.0f ? -135.0f : 270.0f * std::min (value, 1.0f) - 135.0f);
    // d points along the pointer and p a quarter turn clockwise from it. At 0.5, d is (0, -1) and
    // p is (1, 0).
    const Point<float> d (std::sin (angle), -std::cos (angle));
    const Point<float> p (std::cos (angle), std::sin (angle));
    const auto h = std::max (0.16f * r, 3.0f);

    if (ticks)
        paintTicks (g, c, r, h);

    paintBody (g, c, r, h);
    paintBand (g, c, r, d, p);

    // Half the length of the band's edge inside the face, by Pythagoras. For r = 25 the edge lies
    // 9 from the centre, and the root of 625 - 81 is about 23.3, so the lines end on the rim.
    const auto chord = std::sqrt (std::max (r * r - (0.36f * r) * (0.36f * r), 0.0f));
    g.setColour (Colours::white.withAlpha (0.7f));
    for (const auto side : { 1.0f, -1.0f })
    {
        const auto base = c + p * (side * 0.36f * r);
        g.drawLine ({ base + d * chord, base - d * chord }, 1.0f);
    }

    g.setColour (Colour (0xFF282830).withAlpha (0.45f + 0.15f * hover));
    // The inset of half the line's thickness keeps the stroke within the face, and the lower bound
    // stops a tiny knob from giving a negative size.
    g.drawEllipse (c.x - r + 0.5f, c.y - r + 0.5f, std::max (0.0f, 2.0f * r - 1.0f), std::max (0.0f, 2.0f * r - 1.0f),
                   1.0f);

    const auto w = std::max (0.11f * r, 2.4f);
    juce::Path pointer;
    pointer.startNewSubPath (c + d * (0.14f * r));
    pointer.lineTo (c + d * (r - 2.6f));
    const auto stroke = [&] (float width) {
        return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    };
    // The wider translucent stroke goes first and shows as a soft edge of 0.7 on either side of
    // the dark pointer.
    g.setColour (Colour (0xFF14141A).withAlpha (0.25f));
    g.strokePath (pointer, stroke (w + 1.4f));
    g.setColour (Colour (0xFF0C0C0E));
    g.strokePath (pointer, stroke (w));

    // A thin highlight beside the pointer, on the side opposite to p. Its distance follows the
    // pointer's width, so it stays clear of the dark stroke at any radius.
    const auto side = c - p * (0.5f * w + 0.9f);
    g.setColour (Colours::white.withAlpha (0.6f));
    g.drawLine ({ side + d * (0.16f * r), side + d * (r - 3.6f) }, 0.7f);
}

void paintPearlKey (juce::Graphics& g, juce::Rectangle<float> r, const juce::Path& icon, bool pressed, float hover)
{
    juce::Path shadow;
    shadow.addRectangle (r.getX() + 1.5f, r.getY() + 3.0f, r.getWidth(), r.getHeight());
    ShadowCache::get().draw (g, shadow, Colours::black.withAlpha (pressed ? 0.4f : 0.8f), 3, {}, "key");

    g.setColour (Colour (0xFF0B0B0D));
    g.fillRect (r.expanded (1.5f));

    // A pressed face is 1 smaller and sits lower: a 20 x 20 key at the origin becomes 19 x 19 at
    // (0.5, 1.3), which moves its centre down by 0.8. The icon is placed from this rectangle and
    // moves with it.
    const auto f = pressed
        ? juce::Rectangle<float> (r.getX() + 0.5f, r.getY() + 1.3f, std::max (0.0f, r.getWidth() - 1.0f),
                                  std::max (0.0f, r.getHeight() - 1.0f))
        : r;
    const Colour top = pressed ? Colour (0xFFD0D0D6) : Colours::white;
    const Colour bottom = pressed ? Colour (0xFF8A8A92) : Colour (0xFFA6A6AE);
    const Colour middle = pressed ? Colour (0xFFC4C4CA) : Colour (0xFFE8E8EC);
    ColourGradient face (top, f.getTopLeft(), bottom, f.getBottomRight(), false);
    face.addColour (0.5, middle.brighter (0.08f * hover));
    g.setGradientFill (face);
    g.fillRect (f);

    // Light left and top edges against dark right and bottom ones make the key look raised.
    // Pressing dims only the light pair.
    g.setColour (Colours::white.withAlpha (pressed ? 0.4f : 0.9f));
    g.drawLine (f.getX() + 0.5f, f.getBottom(), f.getX() + 0.5f, f.getY() + 0.5f, 1.0f);
    g.drawLine (f.getX() + 0.5f, f.getY() + 0.5f, f.getRight(), f.getY() + 0.5f, 1.0f);
    g.setColour (Colour (0xFF3C3C46).withAlpha (0.6f));
    g.drawLine (f.getRight() - 0.5f, f.getY(), f.getRight() - 0.5f, f.getBottom() - 0.5f, 1.0f);
    g.drawLine (f.getRight() - 0.5f, f.getBottom() - 0.5f, f.getX(), f.getBottom() - 0.5f, 1.0f);

    const auto inset = 0.17f * f.getWidth();
    const auto area = f.reduced (inset);
    // Fits the 24-unit grid into the smaller side and puts its centre (12, 12) on the area's
    // centre. A face 30 wide leaves 19.8, so k is 0.825. The transform acts on the icon's points,
    // and the stroke keeps its width of 2.
    const auto k = std::min (area.getWidth(), area.getHeight()) / 24.0f;
    g.setColour (Colour (0xFF141416));
    g.strokePath (
        icon, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
        juce::AffineTransform::scale (k).translated (area.getCentreX() - 12.0f * k, area.getCentreY() - 12.0f * k));
}
} // namespace velto::onyx
