/*
 * Paints a plate into its own bitmap, from the back forwards: shadows, body gradient, bevelled
 * corners, clipped inner surface, then screws. Shadows are drawn in image pixels; everything after
 * them is in design units with the origin at the plate's top left corner, through one transform
 * added in between. The helpers rely on that transform being active and share the palette chosen
 * from the finish. Numbers such as 40 and 43 are the margin (32 px / 0.8) and the margin plus the
 * 3 unit rim, so they must change together with plateMargin and the rim.
 */
#include "PlateRenderer.h"

#include "Palette.h"
#include "PlateGrain.h"
#include "SoftShadow.h"

#include <cmath>
#include <limits>

namespace velto::onyx
{
namespace
{
    using juce::Colour;
    using juce::ColourGradient;
    namespace Colours = juce::Colours;
    using juce::Path;
    using juce::Point;

    // The corners must be given in order round the outline, or the shape crosses itself.
    Path quad (Point<float> a, Point<float> b, Point<float> c, Point<float> d)
    {
        Path p;
        p.addQuadrilateral (a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y);
        return p;
    }

    // Bevels the four cut corners, each 2.5 units deep in x and y. The strengths put the light at
    // the top left: that corner is brightest, the top right fainter, the bottom left dark and the
    // bottom right darkest.
    void paintFacets (juce::Graphics& g, const Palette& palette, float w, float h, float c)
    {
        g.setColour (palette.highlight.withAlpha (0.55f));
        g.fillPath (quad ({ 0, c }, { c, 0 }, { c + 2.5f, 2.5f }, { 2.5f, c + 2.5f }));
        g.setColour (palette.highlight.withAlpha (0.22f));
        g.fillPath (quad ({ w - c, 0 }, { w, c }, { w - 2.5f, c + 2.5f }, { w - c - 2.5f, 2.5f }));
        g.setColour (Colours::black.withAlpha (0.35f));
        g.fillPath (quad ({ 0, h - c }, { c, h }, { c + 2.5f, h - 2.5f }, { 2.5f, h - c - 2.5f }));
        g.setColour (Colours::black.withAlpha (0.6f));
        g.fillPath (quad ({ w, h - c }, { w - c, h }, { w - c - 2.5f, h - 2.5f }, { w - 2.5f, h - c - 2.5f }));
    }

    /** The grain drawn stretched over the inner area, then again with its pixels on whole image pixels. */
    void drawGrain (juce::Graphics& g, const juce::Image& grain, juce::Rectangle<float> inner, float u)
    {
        g.drawImage (grain, inner);
        // Grain pixel i lands on image pixel i + n, because the plate transform adds 40 and
        // multiplies by u, undoing the scale and offset used here. At scale 2, u is 1.6 and 43 *
        // 1.6 = 68.8, so n is 69 and the grain starts at 69 / 1.6 - 40 = 3.125 units, next to the
        // inner corner at 3. Without the rounding this pass would be resampled and lose its
        // sharpness.
        const auto n = (float) std::round (43.0f * u);
        g.drawImageTransformed (grain,
                                juce::AffineTransform::scale (1.0f / u).translated (n / u - 40.0f, n / u - 40.0f));
    }

    void paintSurfaceLight (juce::Graphics& g, const Palette& palette, Finish finish, juce::Rectangle<float> inner)
    {
        const auto x = inner.getX(), y = inner.getY(), w = inner.getWidth(), h = inner.getHeight();

        ColourGradient sheen (palette.highlight.withAlpha (0.1f), x, y, Colours::transparentBlack, x + 0.55f * w, y + h,
                              false);
        sheen.addColour (0.3, palette.highlight.withAlpha (0.02f));
        g.setGradientFill (sheen);
        g.fillRect (inner);

        // The glow's radius is half the width, so a plate with no inner width would give a radial
        // gradient of radius zero. Its centre lies above the top edge, and only its lower part
        // falls on the plate.
        if (w > 0.0f)
        {
            const Point<float> glow (x + 0.2f * w, y - 0.4f * h);
            g.setGradientFill (ColourGradient (palette.highlight.withAlpha (0.12f), glow, Colours::transparentBlack,
                                               glow.translated (0.5f * w, 0.0f), true));
            g.fillRect (inner);
        }

        if (finish == Finish::black)
        {
            // A thin diagonal streak: the clear stops at 0.18 and 0.3 confine it, with its peak at
            // 0.26. Without them the white would fade all the way out to both corners.
            ColourGradient glint (Colours::white.withAlpha (0.0f), x, y, Colours::white.withAlpha (0.0f), x + w, y + h,
                                  false);
            glint.addColour (0.18, Colours::white.withAlpha (0.0f));
            glint.addColour (0.26, Colours::white.withAlpha (0.045f));
            glint.addColour (0.3, Colours::white.withAlpha (0.0f));
            g.setGradientFill (glint);
            g.fillRect (inner);
        }

        ColourGradient shade (Colours::transparentBlack, 0.0f, y, Colours::black.withAlpha (0.35f), 0.0f, y + h, false);
        shade.addColour (0.6, Colours::black.withAlpha (0.05f));
        g.setGradientFill (shade);
        g.fillRect (inner);
    }

    // The light arrives in component pixels and is divided by 0.8 to match the active transform,
    // so 80 px becomes 100 units. The vertical squash about the centre turns the circle of radius
    // 250 into an ellipse 250 by 150; the saved state keeps that squash from reaching later
    // drawing.
    void paintLightPool (juce::Graphics& g, Point<float> light)
    {
        const auto centre = light / designUnit;
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::scale (1.0f, 0.6f, centre.x, centre.y));
        ColourGradient pool (Colours::white.withAlpha (0.17f), centre, Colours::white.withAlpha (0.0f),
                             centre.translated (250.0f, 0.0f), true);
        pool.addColour (0.35, Colours::white.withAlpha (0.085f));
        pool.addColour (0.7, Colours::white.withAlpha (0.015f));
        g.setGradientFill (pool);
        g.fillEllipse (centre.x - 250.0f, centre.y - 250.0f, 500.0f, 500.0f);
    }

    void disc (juce::Graphics& g, Point<float> p, float r)
    {
        g.fillEllipse (p.x - r, p.y - r, 2.0f * r, 2.0f * r);
    }

    void paintScrews (juce::Graphics& g, const Palette& palette, float w, float h)
    {
        const Point<float> screws[] = {
            { 14.0f, 14.0f }, { w - 14.0f, 14.0f }, { 14.0f, h - 14.0f }, { w - 14.0f, h - 14.0f }
        };

        for (int i = 0; i < 4; ++i)
        {
            const auto p = screws[i];
            g.setColour (Colours::black.withAlpha (0.7f));
            // The shadow goes down first, offset to the lower right, so that the head drawn next
            // leaves just a crescent of it showing.
            disc (g, p + Point<float> (0.8f, 1.4f), 5.4f);

            ColourGradient head (palette.screwLight, p + Point<float> (-1.8f, -2.0f), palette.screwDark,
                                 p + Point<float> (3.2f, 3.0f), true);
            head.addColour (0.45, palette.screwMid);
            g.setGradientFill (head);
            disc (g, p, 5.0f);

            g.setColour (palette.highlight.withAlpha (0.25f));
            g.drawEllipse (p.x - 5.0f, p.y - 5.0f, 10.0f, 10.0f, 0.7f);

            Path socket;
            for (int n = 0; n < 6; ++n)
            {
                // Six corners 60 degrees apart form the hexagonal socket. The 0.6 * i term turns
                // each screw differently, from 0.2 radians at the first to 2.0 at the last, so the
                // four do not look stamped; the angles are the same on all plates.
                const auto theta = 0.2f + 0.6f * (float) i + (float) n * juce::MathConstants<float>::pi / 3.0f;
                const auto corner = p + Point<float> (std::cos (theta), std::sin (theta)) * 2.2f;
                if (n == 0)
                    socket.startNewSubPath (corner);
                else
                    socket.lineTo (corner);
            }
            socket.closeSubPath();
            g.setColour (Colour (0xFF050407));
            g.fillPath (socket);
        }
    }
} // namespace

// Walks clockwise from the left end of the top edge. It gives a proper octagon while c is above 0
// and below half the shorter side; at 0 the corner points coincide and it is a plain rectangle.
Path chamfered (juce::Rectangle<float> r, float c)
{
    Path p;
    p.startNewSubPath (r.getX() + c, r.getY());
    p.lineTo (r.getRight() - c, r.getY());
    p.lineTo (r.getRight(), r.getY() + c);
    p.lineTo (r.getRight(), r.getBottom() - c);
    p.lineTo (r.getRight() - c, r.getBottom());
    p.lineTo (r.getX() + c, r.getBottom());
    p.lineTo (r.getX(), r.getBottom() - c);
    p.lineTo (r.getX(), r.getY() + c);
    p.closeSubPath();
    return p;
}

juce::Image renderPlate (Point<int> size, float scale, Finish finish, int variant, Point<float> light, float chamfer)
{
    // At no scale there is nothing to draw at: the plate is its one clear pixel (the grain's
    // cells would be 0 pixels wide). Nor below a scale whose square is no longer a normal float,
    // where JUCE's strokes lose their accuracy factor; such a plate is below a pixel anyway.
    if (! std::isfinite (scale) || ! (scale * scale >= std::numeric_limits<float>::min()))
        return juce::Image (juce::Image::ARGB, 1, 1, true);

    const auto& palette = paletteFor (finish);
    const auto u = designUnit * scale;
    const auto c = chamfer;
    // A 240 by 80 px plate is 300 by 100 units here. The inner area loses 3 units on each side and
    // is clamped at zero for plates smaller than the rim.
    const auto w = (float) size.x / designUnit, h = (float) size.y / designUnit;
    const juce::Rectangle<float> inner (3.0f, 3.0f, std::max (w - 6.0f, 0.0f), std::max (h - 6.0f, 0.0f));

    // The margin is added before scaling: 240 by 80 px at scale 2 gives (240 + 64) * 2 = 608 by
    // (80 + 64) * 2 = 288 pixels. The lower limit of 1 keeps the image valid at tiny scales.
    juce::Image image (juce::Image::ARGB, std::max (1, juce::roundToInt ((float) (size.x + 2 * plateMargin) * scale)),
                       std::max (1, juce::roundToInt ((float) (size.y + 2 * plateMargin) * scale)), true);
    juce::Graphics g (image);
    const auto toPixels = juce::AffineTransform::translation (40.0f, 40.0f).scaled (u);

    // The shadows are blurred at the image's own resolution, before the design transform applies.
    const auto outline = chamfered ({ w, h }, c);
    detail::drawSoftShadow (g, outline, Colours::black.withAlpha (0.55f), 30, {}, toPixels, u);
    detail::drawSoftShadow (g, chamfered ({ 4.0f, 8.0f, std::max (w - 8.0f, 0.0f), std::max (h - 8.0f, 0.0f) }, c),
                            Colours::black.withAlpha (0.95f), 22, { 0, 14 }, toPixels, u);
    // Must come after the shadows, which receive toPixels as an argument and would otherwise be
    // transformed twice.
    g.addTransform (toPixels);

    ColourGradient body (palette.bodyLight, 0.0f, 0.0f, palette.bodyDeep, 0.35f * w, 1.4f * h, false);
    body.addColour (0.22, palette.bodyMid);
    body.addColour (0.7, palette.bodyDark);
    g.setGradientFill (body);
    g.fillPath (outline);

    paintFacets (g, palette, w, h, c);

    {
        juce::Graphics::ScopedSaveState state (g);
        // The cut of c - 1 makes the inner area meet the bevels exactly. With c = 20 the top left
        // bevel ends on the line x + y = 25, and the inner cut starts at (22, 3), on the same
        // line. The clip also trims grain that the pixel-aligned pass pushes over the rim.
        g.reduceClipRegion (chamfered (inner, c - 1.0f));

        drawGrain (g, detail::renderGrain (palette, variant, u, inner.getWidth(), inner.getHeight()), inner, u);
        paintSurfaceLight (g, palette, finish, inner);
        paintLightPool (g, light);

        g.setColour (Colours::black.withAlpha (0.7f));
        // Reducing by half the stroke width keeps the straight edges of the line wholly inside the
        // clip. It covers 3 to 4 units from the top, and the highlight centred on 4.5 sits
        // directly below it.
        g.strokePath (chamfered (inner.reduced (0.5f), c - 1.0f), juce::PathStrokeType (1.0f));
        g.setColour (palette.highlight.withAlpha (0.22f));
        g.drawLine (c + 3.0f, 4.5f, inner.getWidth() + 3.0f - c, 4.5f, 1.0f);
    }

    // Drawn after the block ends, so the inner clip no longer applies and the surface light does
    // not tint the screws.
    paintScrews (g, palette, w, h);
    return image;
}
} // namespace velto::onyx
