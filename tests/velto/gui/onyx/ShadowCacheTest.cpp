/*
 * Checks that shadows are cached by a text key, that the cache bounds its own growth, and that
 * what it draws falls in the right place. The cache is one shared object, created on first use, so
 * the fixture removes it around each test and entry counts start from zero. The last test leaves
 * the cache out and compares the blur itself with JUCE's drop shadow, pixel by pixel.
 */
#include "velto/gui/onyx/ShadowCache.h"
#include "velto/gui/onyx/ControlPainters.h"
#include "velto/gui/onyx/SoftShadow.h"

#include <gtest/gtest.h>

namespace
{
using namespace velto::onyx;

/** Starts and ends each test with no shadow cache. */
struct ShadowCacheTest : ::testing::Test
{
    // Deleting a null pointer does nothing, so this also holds when no cache was made.
    ShadowCacheTest() { delete ShadowCache::existing(); }
    ~ShadowCacheTest() override { delete ShadowCache::existing(); }

    juce::Image image { juce::Image::ARGB, 200, 100, true };
    juce::Graphics g { image };
};

TEST_F (ShadowCacheTest, KeyDescribesSizeQuarterFractionColourRadiusAndOffset)
{
    const auto colour = juce::Colours::black.withAlpha (0.9f);
    const auto key = ShadowCache::keyFor ({ 10.3f, 7.9f, 20.1f, 8.0f }, colour, 6, { 0, 2 }, "glass");
    // Sizes are counted in quarter units: 20.1 x 4 rounds to 80 and 8 x 4 is 32. The fraction 0.3
    // rounds to 0.25, while 0.9 rounds up to 1 and is not wrapped to 0.
    EXPECT_EQ (key, "glass:80x32:0.25,1:" + juce::String (colour.getARGB()) + ":6:0,2");

    // Only the fraction of the position counts, to a quarter unit.
    EXPECT_EQ (ShadowCache::keyFor ({ 10, 10, 20, 8 }, colour, 6, { 0, 2 }, "glass"),
               ShadowCache::keyFor ({ 40, 20, 20, 8 }, colour, 6, { 0, 2 }, "glass"));
    // The name in front keeps shadows of different kinds apart even when all the rest agrees.
    EXPECT_NE (ShadowCache::keyFor ({ 10, 10, 20, 8 }, colour, 6, { 0, 2 }, "glass"),
               ShadowCache::keyFor ({ 10, 10, 20, 8 }, colour, 6, { 0, 2 }, "knob"));
}

TEST_F (ShadowCacheTest, GlassesOfOneSizeShareAShadowUntilTheFractionChanges)
{
    EXPECT_EQ (ShadowCache::existing(), nullptr);
    paintGlass (g, { 10.0f, 10.0f, 60, 20 }, Finish::purple);
    ASSERT_NE (ShadowCache::existing(), nullptr);
    EXPECT_EQ (ShadowCache::get().size(), 1u);

    // Another position and finish, but the same size and a fraction of zero, so the first shadow
    // is reused.
    paintGlass (g, { 40.0f, 20.0f, 60, 20 }, Finish::black);
    EXPECT_EQ (ShadowCache::get().size(), 1u);

    // 10.3 rounds to a fraction of 0.25, which makes a new key.
    paintGlass (g, { 10.3f, 10.0f, 60, 20 }, Finish::purple);
    EXPECT_EQ (ShadowCache::get().size(), 2u);
}

TEST_F (ShadowCacheTest, EmptiesItselfWhenANewKeyArrivesAboveTheLimit)
{
    auto& cache = ShadowCache::get();
    juce::Path square;
    square.addRectangle (2, 2, 3, 3);

    // Colours tell the keys apart.
    const auto add = [&] (int i) {
        // The index goes into the low bits of an opaque colour, so each value gives its own key.
        cache.draw (g, square, juce::Colour ((juce::uint32) (0xFF000000 + i)), 1, {}, "key");
    };

    for (int i = 0; i < 257; ++i)
        add (i);
    // The 257th key arrives while 256 are held and does not purge; only a new key that finds more
    // than 256 does.
    EXPECT_EQ (cache.size(), 257u);

    add (0); // a key it holds: no purge
    EXPECT_EQ (cache.size(), 257u);

    add (1000);
    // The purge drops the old entries before the new shadow is stored, leaving just that one.
    EXPECT_EQ (cache.size(), 1u);
}

TEST_F (ShadowCacheTest, ShadowLandsUnderItsShape)
{
    juce::Path disc;
    disc.addEllipse (80.25f, 30.25f, 30, 30);
    ShadowCache::get().draw (g, disc, juce::Colours::black, 4, { 0, 6 }, "knob");

    // Dark below the centre (offset downwards), nothing far away.
    EXPECT_GT (image.getPixelAt (95, 50).getAlpha(), 200);
    EXPECT_EQ (image.getPixelAt (95, 5).getAlpha(), 0);
    // The disc spans y = 30.25 to 60.25 and its shadow 36.25 to 66.25. Row 62 is inside the
    // shadow, while row 28 is over 8 units above it, beyond the blur radius of 4.
    EXPECT_GT (image.getPixelAt (95, 62).getAlpha(), image.getPixelAt (95, 28).getAlpha());
}
} // namespace

namespace
{
using namespace velto::onyx;

/** The largest and the mean alpha difference between two images of equal size. */
std::pair<int, double> alphaDifference (const juce::Image& a, const juce::Image& b)
{
    // Both images must have the same, non-zero size: b is read at a's coordinates and the sum is
    // divided by a's pixel count.
    int largest = 0;
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto d = std::abs ((int) a.getPixelAt (x, y).getAlpha() - (int) b.getPixelAt (x, y).getAlpha());
            largest = std::max (largest, d);
            sum += d;
        }
    return { largest, sum / (a.getWidth() * a.getHeight()) };
}

TEST (SoftShadow, MatchesJuceDropShadowWithinAFewLevels)
{
    juce::Path shape;
    shape.addRoundedRectangle (40.0f, 30.0f, 120.0f, 50.0f, 8.0f);

    const struct
    {
        int radius;
        juce::Point<int> offset;
        float scale; // pixels per unit of the path
    } cases[] = { { 3, { 0, 2 }, 1 }, { 6, { 1, 0 }, 1 }, { 22, { 0, 14 }, 1 }, { 30, {}, 1 }, { 22, { 0, 14 }, 2 } };

    for (const auto& c : cases)
    {
        // Leaves room for the widest blur: the shape starts at x = 40 and the largest radius is
        // 30, so no shadow is cut off at the image's edge.
        const auto size = juce::Point<int> (240, 160) * (int) c.scale;
        juce::Image expected (juce::Image::ARGB, size.x, size.y, true),
            actual (juce::Image::ARGB, size.x, size.y, true);
        {
            juce::Graphics g (expected);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            juce::DropShadow (juce::Colours::black, c.radius, c.offset).drawForPath (g, shape);
        }
        {
            juce::Graphics g (actual);
            // JUCE's version gets the scale through the Graphics; this one draws on an
            // untransformed Graphics and is given the transform and the scale as arguments.
            detail::drawSoftShadow (g, shape, juce::Colours::black, c.radius, c.offset,
                                    juce::AffineTransform::scale (c.scale), c.scale);
        }
        const auto [largest, mean] = alphaDifference (expected, actual);
        EXPECT_LE (largest, 12) << c.radius; // of 255
        EXPECT_LT (mean, 1.0) << c.radius;
    }
}
} // namespace
