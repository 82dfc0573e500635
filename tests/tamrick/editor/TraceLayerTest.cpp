// The screen's scrolling trace layer: what each scroll step redraws, how it is laid over the
// background, and that a layer kept up to date step by step shows what a fresh one shows.

#include "ScreenFixture.h"

#include "tamrick/editor/TraceLayer.h"

namespace tamrick::test
{
TEST (TraceLayer, PlansShiftAndNewColumns)
{
    struct Row
    {
        const char* what;
        bool valid;
        juce::int64 previous, offset;
        TraceLayer::Plan expected;
    };
    // A layer 100 pixels wide that always draws its last 10 columns again.
    const Row rows[] = {
        { "first paint", false, 0, 0, { true, 0, 0 } },
        { "no scroll", true, 500, 500, { false, 0, 100 } },
        { "one pixel", true, 500, 501, { false, 1, 89 } },
        { "five pixels", true, 500, 505, { false, 5, 85 } },
        { "the most kept", true, 500, 589, { false, 89, 1 } },
        { "nothing left to keep", true, 500, 590, { true, 0, 0 } },
        { "a stall past the width", true, 500, 900, { true, 0, 0 } },
        { "backwards", true, 500, 499, { true, 0, 0 } },
        { "key changed", false, 500, 505, { true, 0, 0 } },
    };

    for (const auto& r : rows)
        EXPECT_EQ (TraceLayer::plan (r.valid, r.previous, r.offset, 100, 10), r.expected) << r.what;
}

TEST (TraceLayer, KeepsOldColumnsAndDrawsOnlyTheBand)
{
    TraceLayer layer;
    std::vector<juce::Rectangle<float>> bands;
    // Each column's colour tells the scroll offset at which it was drawn.
    juce::int64 drawnAt = 0;
    const TraceLayer::Renderer render = [&] (juce::Graphics& g, juce::Rectangle<float> band) {
        bands.push_back (band);
        g.setColour (juce::Colour ((juce::uint8) (drawnAt + 1), 0, 0));
        g.fillAll();
    };
    // What the layer shows, over black, at a column of the layer (100 pixels from x = 20).
    const juce::Image black (juce::Image::RGB, 130, 40, true);
    const auto shown = [&] (int column) {
        return (int) layer.compose (black, juce::RectangleList<int> (black.getBounds()))
            .getPixelAt (20 + column, 5)
            .getRed();
    };

    const juce::Rectangle<float> area (10.0f, 0.0f, 50.0f, 20.0f);
    layer.update ("k", area, 2.0f, drawnAt = 7, 4, render);
    EXPECT_EQ (layer.getCorner(), juce::Point<float> (10.0f, 0.0f));
    EXPECT_EQ (bands.back(), area);
    EXPECT_EQ (shown (0), 8);
    EXPECT_EQ (shown (99), 8);
    EXPECT_EQ (shown (100), 0); // past the layer

    // Twice 3 pixels: the second band wraps round the ring.
    for (const auto offset : { 10, 13 })
    {
        bands.clear();
        const auto plan = layer.update ("k", area, 2.0f, drawnAt = offset, 4, render);
        EXPECT_EQ (plan, (TraceLayer::Plan { false, 3, 93 }));
        ASSERT_FALSE (bands.empty());
        EXPECT_EQ (bands.front().getX(), 56.5f);
        EXPECT_EQ (bands.back().getRight(), 60.0f);
    }
    EXPECT_EQ (shown (0), 8);   // from the first paint, moved 6 pixels
    EXPECT_EQ (shown (89), 8);  // the last of those
    EXPECT_EQ (shown (90), 11); // drawn at the first step, moved 3 pixels
    EXPECT_EQ (shown (92), 11);
    EXPECT_EQ (shown (93), 14); // drawn at the second step
    EXPECT_EQ (shown (99), 14);

    bands.clear();
    layer.update ("k", area, 2.0f, 13, 4, render);
    EXPECT_TRUE (bands.empty()); // no scroll, nothing drawn
    layer.update ("other", area, 2.0f, 13, 4, render);
    EXPECT_EQ (bands.back(), area);
}

TEST (TraceLayer, ComposingIntoTheWindowGivesTheBlitOfTheComposite)
{
    // Diagonal strokes of every opacity over a background of noise; the layer scrolled so that
    // its ring wraps inside the rows; a window clip of two pieces, one of them partly off the
    // background, at an origin.
    TraceLayer layer;
    int step = 0;
    const TraceLayer::Renderer render = [&] (juce::Graphics& g, juce::Rectangle<float> band) {
        for (int i = 0; i < 12; ++i)
        {
            g.setColour (juce::Colour::fromHSV ((float) i / 12.0f, 0.8f, 0.9f, (float) (i + 1) / 12.0f));
            g.drawLine (band.getX(), (float) (i * 3 + step % 5), band.getRight(), (float) (i * 3 + 9), 1.5f);
        }
    };
    const juce::Rectangle<float> area (10.0f, 2.0f, 50.0f, 40.0f);
    for (juce::int64 offset : { 0, 7, 23, 41 })
    {
        ++step;
        layer.update ("k", area, 1.0f, offset, 4, render);
    }

    juce::Image background (juce::Image::ARGB, 70, 50, false);
    juce::Random random (3);
    for (int y = 0; y < background.getHeight(); ++y)
        for (int x = 0; x < background.getWidth(); ++x)
            background.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));

    juce::RectangleList<int> clip ({ 0, 0, 40, 30 });
    clip.add ({ 45, 10, 40, 35 });
    const auto window = [&] { return juce::Image (juce::Image::ARGB, 90, 60, true); };
    const auto placed = juce::AffineTransform::translation (5.0f, 4.0f);

    auto expected = window();
    {
        juce::LowLevelGraphicsSoftwareRenderer renderer (expected, { 1, 2 }, clip);
        juce::Graphics g (renderer);
        g.drawImageTransformed (layer.compose (background, juce::RectangleList<int> (background.getBounds())), placed);
    }

    auto direct = window();
    {
        juce::LowLevelGraphicsSoftwareRenderer renderer (direct, { 1, 2 }, clip);
        juce::Graphics g (renderer);
        const auto target =
            velto::onyx::DeviceTarget::find (g, { background.getWidth(), background.getHeight() }, placed);
        ASSERT_TRUE (target.isValid());
        ASSERT_TRUE (layer.composeOnto (target, background));
    }

    int wrong = 0;
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            wrong += expected.getPixelAt (x, y) != direct.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (wrong, 0);
    // The traces are there to compare.
    EXPECT_NE (layer.compose (background, juce::RectangleList<int> (background.getBounds())).getPixelAt (30, 10),
               background.getPixelAt (30, 10));
}

TEST_F (ScreenTest, ScrolledLayerShowsWhatAFreshOneShows)
{
    // Peaks, reduction and loudness that change every few frames, scrolled over many steps at
    // display scales 1 and 2.
    for (float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        double now = 1.0;
        for (int step = 0; step < 90; ++step)
        {
            for (int i = 0; i < 2; ++i)
            {
                const auto k = (float) (step * 2 + i);
                pushFrames (1, -30.0f + 25.0f * std::abs (std::sin (k * 0.21f)),
                            -8.0f - 10.0f * std::abs (std::sin (k * 0.13f)), -4.0f * std::abs (std::sin (k * 0.07f)),
                            -20.0f + (float) (step / 10));
            }
            now = frames (1, now);
            paintAt (scale);
        }

        const auto scrolled = paintAt (scale);

        screen->redrawTraces();
        const auto fresh = paintAt (scale);

        int largest = 0;
        for (int y = 0; y < fresh.getHeight(); ++y)
            for (int x = 0; x < fresh.getWidth(); ++x)
            {
                const auto a = scrolled.getPixelAt (x, y), b = fresh.getPixelAt (x, y);
                const auto d = std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                           std::abs (a.getBlue() - b.getBlue()) });
                largest = std::max (largest, d);
            }

        // The same picture, but for rounding.
        EXPECT_LE (largest, 3);

        // And it has the traces: the output's area lights the plot right of where the
        // frames began, not left of it.
        const auto at = [&] (float x) {
            return fresh.getPixelAt ((int) (x * scale), (int) (400.0f * scale)).getBrightness();
        };
        EXPECT_GT (at (650.0f) - at (150.0f), 0.04f);
    }
}

TEST_F (ScreenTest, ScrollingRepaintsTheRowsOfTheTraces)
{
    pushFrames (700, -40.0f, -40.0f, 0.0f, -120.0f);
    pushFrames (20, -6.0f, -9.0f, -6.0f, -120.0f);
    frames (40, 1.0);

    const auto area = screen->traceArea();
    const auto bounds = area.getBounds();
    EXPECT_EQ (bounds.getX(), 42);
    EXPECT_EQ (bounds.getRight(), 732);
    // The lane down to 6 dB of reduction on the 12 dB lane, and the level area from the
    // highest peak down.
    EXPECT_TRUE (area.containsRectangle ({ 42, 6, 690, 58 }));
    EXPECT_TRUE (area.containsRectangle ({ 42, (int) screen->yForDb (-6.0f) - 3, 690, 10 }));
    EXPECT_TRUE (area.containsRectangle ({ 42, 500, 690, 16 }));
    // Not the readouts between them, nor the labels left of the plot.
    EXPECT_FALSE (area.intersectsRectangle (screen->loudnessStrip().toNearestInt()));
    EXPECT_FALSE (area.intersectsRectangle ({ 0, 0, 40, 516 }));
    EXPECT_FALSE (area.containsPoint ({ 300, (int) screen->yForDb (-6.0f) - 6 }));
}
TEST_F (ScreenTest, APaintOfPartOfTheScreenDrawsThatPartAsAWholePaintWould)
{
    const auto paintWithin = [this] (juce::Image& image, const juce::RectangleList<int>& clip) {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        g.reduceClipRegion (clip);
        screen->paintEntireComponent (g, true);
    };

    // Levels that change every few frames across the whole plot, then more of them scrolling in.
    const auto push = [this] (int n) {
        pushFrames (3, -12.0f - (float) (n % 7), -14.0f - (float) (n % 3), -2.0f - (float) (n % 5), -20.0f);
    };
    for (int n = 0; n < 250; ++n)
        push (n);
    double now = frames (60, 1.0);
    auto partial = paintAt (2.0f);
    for (int step = 0; step < 30; ++step)
    {
        push (step);
        now = frames (1, now);

        // Two pieces apart over the traces, their edges off any grid.
        juce::RectangleList<int> clip ({ 450, 270, 270, 61 });
        clip.add ({ 400, 20, 45, 53 });
        paintWithin (partial, clip);
        const auto whole = paintAt (2.0f);

        // The same pixels; only the loudness line, drawn over them, may round differently
        // where the clip cuts it.
        int largest = 0;
        for (const auto& r : clip)
            for (int y = r.getY() * 2; y < r.getBottom() * 2; ++y)
                for (int x = r.getX() * 2; x < r.getRight() * 2; ++x)
                {
                    const auto p = partial.getPixelAt (x, y), w = whole.getPixelAt (x, y);
                    largest =
                        std::max ({ largest, std::abs (p.getRed() - w.getRed()), std::abs (p.getGreen() - w.getGreen()),
                                    std::abs (p.getBlue() - w.getBlue()) });
                }
        ASSERT_LE (largest, 2) << "step " << step;
    }
}
} // namespace tamrick::test
