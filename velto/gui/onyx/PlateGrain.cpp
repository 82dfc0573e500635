/*
 * Renders the grain picture of a plate from a palette, a variant and a scale u in pixels per unit.
 * renderGrain first has writeNoise fill every pixel directly, then draws blotches, bands, flow
 * lines, rings, dots, scratches and a shade over it in unscaled units. One PlateRandom,
 * constructed from the variant, runs through all the layers that need chance. The picture
 * therefore depends on the exact number and order of draws: adding, removing or swapping one
 * changes what comes after it. flowStep is the single step by which the flow lines advance.
 */
#include "PlateGrain.h"

#include "PlateRenderer.h"

#include <array>
#include <cmath>
#include <vector>

namespace velto::onyx::detail
{
namespace
{
    using juce::Colour;
    using juce::ColourGradient;
    using juce::Path;
    using juce::PathStrokeType;
    using juce::Point;

    /**
        A lattice of draws for value noise, one cell per `cell` pixels, with each pixel's cell and
        weight per axis. The stream gives it ceil (size / cell) + 2 draws a side, row by row; only
        the cells the pixels reach are kept and the stream moves past the rest, so a grain held
        at one pixel by a tiny render scale needs no lattice of millions of cells.
    */
    struct Lattice
    {
        // The axes must hold at least one pixel, because back() is read here; renderGrain sees to
        // that. Reading a value needs a cell and its right neighbour, hence + 2. With 100 pixels
        // and cells of 34, the last pixel lies in cell 2, so 4 columns are kept.
        Lattice (PlateRandom& random, int width, int height, float cellSize)
            : xs (width, cellSize), ys (height, cellSize), columns (xs.cell.back() + 2),
              values ((size_t) ((ys.cell.back() + 2) * columns))
        {
            const auto rows = ys.cell.back() + 2;
            const auto drawnColumns = drawsPerSide (width, cellSize), drawnRows = drawsPerSide (height, cellSize);

            for (int r = 0; r < rows; ++r)
            {
                for (int c = 0; c < columns; ++c)
                    values[(size_t) (r * columns + c)] = random.next();
                // Moves past the draws of this row that no pixel reaches: 100 pixels with cells of
                // 34 count as 5 draws a row, of which 4 are kept and 1 skipped. Without it the
                // next row would start at the wrong place in the stream.
                random.skip (drawnColumns - (juce::uint32) columns);
            }

            // Whole rows below the last kept one are skipped in a single step. The unsigned
            // product may wrap, in keeping with the modulo count of drawsPerSide.
            random.skip ((drawnRows - (juce::uint32) rows) * drawnColumns);
        }

        /** The draws of one side of the lattice, counted as the stream counts them (modulo 2^32). */
        static juce::uint32 drawsPerSide (int pixels, float cellSize)
        {
            const auto draws = std::ceil ((float) pixels / cellSize) + 2.0f;
            // Converting a float beyond the 32-bit range is undefined, so the count is reduced
            // first: 4294967808 becomes 512. A count that is not finite gives 0.
            return std::isfinite (draws) ? (juce::uint32) std::fmod ((double) draws, 4294967296.0) : 0u;
        }

        float at (int x, int y) const noexcept
        {
            // Blends the four lattice values around the pixel, first along x and then along y.
            // With 0.2 and 0.6 above and a weight of 0.5, top is 0.4; if bottom is 0.8 and sy is
            // 0.25, the result is 0.5.
            const auto sx = xs.weight[(size_t) x], sy = ys.weight[(size_t) y];
            const auto* row = values.data() + ys.cell[(size_t) y] * columns + xs.cell[(size_t) x];
            const auto top = row[0] + (row[1] - row[0]) * sx;
            const auto bottom = row[columns] + (row[columns + 1] - row[columns]) * sx;
            return top + (bottom - top) * sy;
        }

        /** Smoothstep weights and cell indices of every pixel along one axis. */
        struct Axis
        {
            Axis (int count, float cellSize)
            {
                for (int i = 0; i < count; ++i)
                {
                    // Pixel 51 with cells of 34 gives f = 1.5: cell 1, fraction 0.5, weight 0.5.
                    // At a fraction of 0.25 the weight is about 0.156. The curve is flat at both
                    // ends, so no creases show where cells meet. Truncation acts as floor because
                    // f is not negative.
                    const auto f = (float) i / cellSize;
                    const auto r = f - (float) (int) f;
                    cell.push_back ((int) f);
                    weight.push_back (r * r * (3.0f - 2.0f * r));
                }
            }

            std::vector<int> cell;
            std::vector<float> weight;
        };

        // The declaration order matters: the axes are built first, and columns and values are
        // sized from their last cells.
        Axis xs, ys;
        int columns;
        std::vector<float> values;
    };

    /** The grain's base colour along its diagonal: JUCE's interpolatedWith, looked up instead of recomputed. */
    struct GrainRamp
    {
        explicit GrainRamp (const Palette& p) : from (p.grainFrom), mid (p.grainMid), to (p.grainTo)
        {
            for (juce::uint32 k = 0; k < 256; ++k)
            {
                first[k] = tween (from, mid, k);
                second[k] = tween (mid, to, k);
            }
        }

        juce::Colour at (float t) const noexcept
        {
            // The first 60 percent of the diagonal runs from from to mid, the rest from mid to to.
            // For t = 0.3 the proportion is 0.5, which rounds to entry 128 of the first table.
            return t < 0.6f ? pick (first, from, mid, t / 0.6f) : pick (second, mid, to, (t - 0.6f) / 0.4f);
        }

    private:
        using Table = std::array<juce::Colour, 256>;

        static juce::Colour tween (juce::Colour a, juce::Colour b, juce::uint32 amount)
        {
            // getPixelARGB gives premultiplied components, and the tween works on those. They have
            // to be unpremultiplied again before a Colour is made of them.
            auto pixel = a.getPixelARGB();
            pixel.tween (b.getPixelARGB(), amount);
            pixel.unpremultiply();
            return juce::Colour (pixel);
        }

        static juce::Colour pick (const Table& table, juce::Colour a, juce::Colour b, float proportion) noexcept
        {
            // The ends return the exact colours, because even entry 255 is a mix of 255 parts in
            // 256. They also keep the table index within 0 to 255.
            if (proportion <= 0.0f)
                return a;
            if (proportion >= 1.0f)
                return b;
            return table[(size_t) juce::roundToInt (proportion * 255.0f)];
        }

        juce::Colour from, mid, to;
        Table first, second;
    };

    /** The noise layer: a diagonal grain gradient modulated by two octaves of value noise and white noise. */
    void writeNoise (juce::Image& image, const Palette& palette, PlateRandom& random, float u)
    {
        const int gw = image.getWidth(), gh = image.getHeight();
        // The coarse lattice takes its draws from the stream before the fine one, so these two
        // lines cannot be swapped. The cell sizes grow with u, which keeps the pattern the same
        // size on the plate at different scales.
        const Lattice a (random, gw, gh, 34.0f * u);
        const Lattice b (random, gw, gh, 7.0f * u);
        const GrainRamp ramp (palette);

        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        // White noise takes one draw per pixel in row order, so the rows cannot be handled in
        // another order or in parallel without changing the picture.
        for (int y = 0; y < gh; ++y)
        {
            auto* line = data.getLinePointer (y);

            for (int x = 0; x < gw; ++x)
            {
                const auto base = ramp.at (0.55f * (float) x / (float) gw + 0.45f * (float) y / (float) gh);
                const auto w = random.next();
                // Each noise is centred on zero before it is weighted. For draws between 0 and 1,
                // v stays within 0.175 either way, so it brightens or darkens the base by at most
                // 17.5 percent.
                const auto v = 0.2f * (a.at (x, y) - 0.5f) + 0.07f * (b.at (x, y) - 0.5f) + 0.08f * (w - 0.5f);

                // The limit comes before the cast, because converting a float outside the byte
                // range is undefined.
                const auto channel = [] (juce::uint8 c, float gain) {
                    return (juce::uint8) juce::jlimit (0.0f, 255.0f, (float) c * gain);
                };

                auto* pixel = reinterpret_cast<juce::PixelRGB*> (line + x * data.pixelStride);
                // Blue follows the noise a little less than the others: for v = 0.1, red and green
                // are multiplied by 1.1 and blue by 1.09.
                pixel->setARGB (255, channel (base.getRed(), 1.0f + v), channel (base.getGreen(), 1.0f + v),
                                channel (base.getBlue(), 1.0f + 0.9f * v));
            }
        }
    }

    void fillRadial (juce::Graphics& g, juce::Rectangle<float> area, Point<float> centre, float radius, Colour inner)
    {
        // Beyond the radius the gradient is transparent: only the disc's square can change a pixel.
        g.setGradientFill (
            ColourGradient (inner, centre, inner.withAlpha (0.0f), centre.translated (radius, 0.0f), true));
        // A disc of radius 60 centred at (20, 20) needs only the square from -40 to 80, which the
        // area cuts to 0 to 80.
        g.fillRect (area.getIntersection (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre)));
    }

    void paintBlotches (juce::Graphics& g, const Palette& palette, PlateRandom& random, float w, float h)
    {
        for (int i = 0; i < 7; ++i)
        {
            // The draws are separate statements on purpose of order: as arguments of one call,
            // their order of evaluation would not be fixed and the picture could differ between
            // compilers.
            const auto x = random.next() * w;
            const auto y = random.next() * h;
            const auto radius = 60.0f + 120.0f * random.next();
            fillRadial (g, { w, h }, { x, y }, radius, palette.highlight.withAlpha (0.05f));
        }
    }

    void paintWaveBands (juce::Graphics& g, PlateRandom& random, float w, float h)
    {
        // The waves sink by 0.22 units per unit of x, so bands start half a height above the
        // picture to cover its right side, and run on to half a height below it.
        float y0 = -0.5f * h;

        for (int k = 0; y0 < 1.5f * h; ++k)
        {
            // The six draws here are taken for each band in this order. The thickness sp is at
            // least 5 for draws that are not negative, which is what lets the loop reach its end.
            const auto sp = 5.0f + 22.0f * random.next();
            const auto f2 = 0.003f + 0.003f * random.next();
            const auto f1 = 0.011f + 0.008f * random.next();
            const auto ab = 10.0f + 16.0f * random.next();
            const auto aa = 2.0f + 3.0f * random.next();
            const auto ph = 6.0f * random.next();
            const auto wave = [=] (float x, float base) {
                return base + 0.22f * x + ab * std::sin (f2 * x + ph) + aa * std::sin (f1 * x + 2.0f * ph);
            };
            const auto openLine = [&] (float base) {
                Path p;
                // Lines run from 10 units before the left edge to about 10 past the right one, in
                // steps of 6, so their ends stay out of sight.
                p.startNewSubPath (-10.0f, wave (-10.0f, base));
                for (float x = -4.0f; x <= w + 10.0f; x += 6.0f)
                    p.lineTo (x, wave (x, base));
                return p;
            };

            // The outline follows the upper edge to the right and the lower edge back to the left.
            // Running both the same way would make the closed shape cross itself.
            auto band = openLine (y0);
            for (float x = w + 10.0f; x >= -10.0f; x -= 6.0f)
                band.lineTo (x, wave (x, y0 + sp));
            band.closeSubPath();

            // Bands repeat in fours: light, faint grey, dark, faint grey.
            if (k % 4 == 0)
                g.setColour (Colour (0xFFAAAAB2).withAlpha (0.07f));
            else if (k % 4 == 2)
                g.setColour (juce::Colours::black.withAlpha (0.28f));
            else
                g.setColour (Colour (0xFF787880).withAlpha (0.035f));
            g.fillPath (band);

            // This draw is taken for every band, but the three for a vein's position, opacity and
            // width only when there is one, so the threshold also affects the bands that follow.
            if (random.next() < 0.22f)
            {
                const auto vein = openLine (y0 + random.next() * sp);
                const auto alpha = 0.08f + 0.1f * random.next();
                const auto width = 0.5f + 0.8f * random.next();
                g.setColour (Colour (0xFFE1E1E8).withAlpha (alpha));
                g.strokePath (vein, PathStrokeType (width, PathStrokeType::mitered, PathStrokeType::butt));
            }

            // The next band starts at this one's lower base line but draws its own wave, so
            // neighbouring edges can overlap or part.
            y0 += sp;
        }
    }

    std::array<Point<float>, 4> vortices (float w, float h)
    {
        // Both flowLine and paintRings take the centres from here, which keeps the rings in the
        // middle of the swirls.
        return { Point<float> (0.62f * w, 0.35f * h), Point<float> (0.24f * w, 0.5f * h),
                 Point<float> (0.45f * w, 0.95f * h), Point<float> (0.88f * w, 0.75f * h) };
    }

    /** One flow line from the left edge through the vortex field. */
    Path flowLine (int j, float w, float h)
    {
        const auto v = vortices (w, h);
        Point<float> p (-20.0f, 1.3f * h * (float) j / 170.0f - 0.15f * h);
        Path path;
        path.startNewSubPath (p);

        // A line ends past the right edge or after 260 steps. The limit is needed because a line
        // may circle a vortex, or stand still when flowStep gives no point.
        for (int segment = 0; segment < 260 && p.x < w + 20.0f; ++segment)
        {
            // Without vortices a line drifts right and slightly down.
            Point<float> velocity (1.0f, 0.15f);

            for (size_t i = 0; i < v.size(); ++i)
            {
                const auto d = p - v[i];
                // The 900 keeps the divisor above zero at the centre itself. The push, k times the
                // distance, is strongest 30 units out, at about 1.44, which outweighs the drift of
                // about 1 and bends the line round.
                const auto k = 2600.0f / (d.x * d.x + d.y * d.y + 900.0f) / 30.0f;
                const auto turn = (i == 0 || i == 2) ? 1.0f : -1.0f; // V1 and V3 turn one way, V2 and V4 the other
                velocity += Point<float> (d.y, -d.x) * (k * turn);
            }

            if (const auto next = flowStep (p, velocity))
            {
                p = *next;
                path.lineTo (p);
            }
        }

        return path;
    }

    void paintFlowLines (juce::Graphics& g, const Palette& palette, PlateRandom& random, float w, float h)
    {
        for (int j = 0; j < 170; ++j)
        {
            const auto path = flowLine (j, w, h);
            // One draw per line sets its opacity; every third line takes the accent colour.
            const auto colour =
                (j % 3 == 0 ? palette.accent : palette.highlight).withAlpha (0.08f + 0.1f * random.next());
            // Each path is stroked twice, a wide faint line under a thin stronger one, which gives
            // it a soft edge.
            g.setColour (colour.withMultipliedAlpha (0.3f));
            g.strokePath (path, PathStrokeType (1.8f));
            g.setColour (colour);
            g.strokePath (path, PathStrokeType (0.6f));
        }
    }

    void paintRings (juce::Graphics& g, const Palette& palette, float w, float h)
    {
        const auto v = vortices (w, h);

        for (const auto& centre : { v[1], v[0], v[3], v[2] })
        {
            for (int i = 0; i < 13; ++i)
            {
                // Radii run from 5 to 77. Dividing by 80 fades the rings outwards, from an opacity
                // of about 0.12 to 0.005, and keeps it above zero for the last one.
                const auto r = 5.0f + 6.0f * (float) i;
                g.setColour (palette.highlight.withAlpha (0.13f * (1.0f - r / 80.0f)));
                g.drawEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r, 1.0f);
            }

            // The glow reaches zero opacity at 60 units, exactly the edge of the filled circle, so
            // no rim shows.
            g.setGradientFill (ColourGradient (palette.highlight.withAlpha (0.16f), centre,
                                               palette.highlight.withAlpha (0.0f), centre.translated (60.0f, 0.0f),
                                               true));
            g.fillEllipse (centre.x - 60.0f, centre.y - 60.0f, 120.0f, 120.0f);
        }
    }

    void paintDotGrid (juce::Graphics& g, const Palette& palette, float w, float h)
    {
        g.setColour (palette.highlight.withAlpha (0.07f));
        int row = 0;

        // Odd rows start 7 units further right, half the column spacing, which staggers the dots.
        for (float y = 6.0f; y < h; y += 12.0f, ++row)
            for (float x = (row % 2 == 0 ? 4.0f : 11.0f); x < w; x += 14.0f)
                g.fillEllipse (x - 0.55f, y - 0.55f, 1.1f, 1.1f);
    }

    void paintScratches (juce::Graphics& g, const Palette& palette, PlateRandom& random, float w, float h)
    {
        for (int i = 0; i < 28; ++i)
        {
            const auto x0 = random.next() * w;
            const auto y0 = random.next() * h;
            // The power favours short scratches: a draw of 0.5 gives about 28 units, although the
            // longest reach 114.
            const auto length = 4.0f + 110.0f * std::pow (random.next(), 2.2f);
            const auto steep = random.next() < 0.6f;
            // Angles spread 0.6 radians either side of one of two directions. With y pointing
            // down, the more frequent -0.5 rises to the right and 0.9 falls.
            const auto angle = (random.next() - 0.5f) * 1.2f + (steep ? -0.5f : 0.9f);
            const auto bend = (random.next() - 0.5f) * length * 0.25f;
            const auto alpha = 0.02f + 0.08f * random.next();
            const auto width = 0.35f + 0.7f * random.next();
            const auto ca = std::cos (angle), sa = std::sin (angle);

            Path scratch;
            scratch.startNewSubPath (x0, y0);
            // The control point lies halfway along the scratch, moved sideways by bend. The curve
            // itself bows out by half of that: a 40-unit scratch has a bend of up to 5 and bows by
            // up to 2.5.
            scratch.quadraticTo (x0 + 0.5f * length * ca - bend * sa, y0 + 0.5f * length * sa + bend * ca,
                                 x0 + length * ca, y0 + length * sa);
            g.setColour (palette.highlight.withAlpha (alpha));
            g.strokePath (scratch, PathStrokeType (width, PathStrokeType::curved, PathStrokeType::rounded));
        }
    }

    void paintVerticalShade (juce::Graphics& g, const Palette& palette, float w, float h)
    {
        ColourGradient shade (palette.highlight.withAlpha (0.09f), 0.0f, 0.0f, juce::Colours::black.withAlpha (0.25f),
                              0.0f, h, false);
        // The two clear stops leave the middle of the picture unshaded. At a height of 200 the
        // highlight fades out within the first 16 units and the black sets in at 184.
        shade.addColour (0.08, juce::Colours::transparentBlack);
        shade.addColour (0.92, juce::Colours::transparentBlack);
        g.setGradientFill (shade);
        g.fillRect (juce::Rectangle<float> (w, h));
    }
} // namespace

std::optional<juce::Point<float>> flowStep (juce::Point<float> p, juce::Point<float> velocity)
{
    // Where the vortex terms cancel there is no direction: the step is skipped.
    const auto length = velocity.getDistanceFromOrigin();
    // Written as a negated comparison so that a NaN length is refused along with zero.
    if (! (length > 0.0f) || ! std::isfinite (length))
        return std::nullopt;
    // Steps are 3 units long whatever the speed, so only the direction counts: a velocity of (3,
    // 4) moves the point by (1.8, 2.4).
    return p + velocity * (3.0f / length);
}

juce::Image renderGrain (const Palette& palette, int variant, float u, float innerWidth, float innerHeight)
{
    // At least one pixel a side, which the lattices in writeNoise rely on.
    const auto gw = std::max (1, juce::roundToInt (u * innerWidth));
    const auto gh = std::max (1, juce::roundToInt (u * innerHeight));
    // The image is not cleared, as writeNoise sets every pixel before anything is drawn over it.
    juce::Image image (juce::Image::RGB, gw, gh, false);
    PlateRandom random (variant);

    // This has to return before the Graphics is created: its direct access to the pixels ends with
    // it, and the layers blend over what it wrote.
    writeNoise (image, palette, random, u);

    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (u));
    // From here the order sets both which layer covers which and where in the random stream each
    // one begins. Rings, dots and the shade take no draws, so moving them changes only the
    // stacking.
    paintBlotches (g, palette, random, innerWidth, innerHeight);
    paintWaveBands (g, random, innerWidth, innerHeight);
    paintFlowLines (g, palette, random, innerWidth, innerHeight);
    paintRings (g, palette, innerWidth, innerHeight);
    paintDotGrid (g, palette, innerWidth, innerHeight);
    paintScratches (g, palette, random, innerWidth, innerHeight);
    paintVerticalShade (g, palette, innerWidth, innerHeight);
    return image;
}
} // namespace velto::onyx::detail
