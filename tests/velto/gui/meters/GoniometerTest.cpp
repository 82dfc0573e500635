/*
 * Feeds stereo pairs into the scope's fifo, runs frame steps at chosen times and compares
 * correlation, gain, trace image and layout with worked-out values. The fixture's frame() pushes
 * 800 pairs and moves the clock by 1/60 s, so signal time and display time agree. Correlation,
 * gain and trace carry over from one frame to the next, so tests either run long enough to settle
 * or build a fresh fifo and scope. Samples have to be pushed before the frame step that is meant
 * to read them.
 */
#include "../support/FrameDriver.h"
#include "../support/ThemeReset.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using velto::FrameDriver;

/** The centre of the brightest pixel of an image, relative to the image's centre (y up). */
juce::Point<float> brightestOffset (const juce::Image& image)
{
    // Starting below zero lets a fully transparent image still yield a pixel, the top left one.
    // The strict comparison keeps the first of several equally bright pixels, in row order.
    int best = -1;
    juce::Point<int> at;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const int a = image.getPixelAt (x, y).getAlpha(); a > best)
            {
                best = a;
                at = { x, y };
            }
    // Half the width serves both axes, so the image has to be square. In a 200 px image, pixel
    // (100, 99) gives (0.5, 0.5): half a pixel right of the centre and half a pixel above it.
    const auto half = (float) image.getWidth() * 0.5f;
    return { (float) at.x + 0.5f - half, half - ((float) at.y + 0.5f) };
}

class GoniometerTest : public ::testing::Test
{
protected:
    velto::test::ScopedThemeReset theme;
    // Declared before the scope that is built on it, so it is constructed first and destroyed
    // last.
    velto::StereoScopeFifo fifo { 65536 };
    velto::Goniometer scope { fifo };
    velto::test::FrameClock clock;
    // Runs on across frames. 800 samples hold 16 2/3 cycles of 1 kHz, so starting again at 0 would
    // put a jump into the sine at each frame.
    long long n = 0;

    void SetUp() override { scope.setSize (226, 226); } // a 200 px square over a 26 px bar strip

    /** One frame of 800 pairs (48 kHz at 60 frames per second) from a function of the sample index. */
    void frame (const std::function<std::pair<float, float> (long long)>& signal)
    {
        float left[800], right[800];
        for (int i = 0; i < 800; ++i, ++n)
            std::tie (left[i], right[i]) = signal (n);
        fifo.push (left, right, 800);
        FrameDriver::frame (scope, clock.next());
    }

    static float sine (long long i, double phase = 0.0)
    {
        return 0.8f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) i / 48000.0 + phase);
    }
};
} // namespace

// Sine times cosine averages to zero over whole cycles, which is why the quadrature case expects
// 0.
TEST_F (GoniometerTest, CorrelationOfIdenticalInvertedAndQuadratureChannels)
{
    struct Case
    {
        const char* name;
        std::function<std::pair<float, float> (long long)> signal;
        float correlation;
    };

    const Case cases[] = {
        { "identical",
          [] (long long i) {
              return std::pair { sine (i), sine (i) };
          },
          1.0f },
        { "inverted",
          [] (long long i) {
              return std::pair { sine (i), -sine (i) };
          },
          -1.0f },
        { "sine against cosine",
          [] (long long i) {
              return std::pair { sine (i), sine (i, juce::MathConstants<double>::halfPi) };
          },
          0.0f },
    };

    for (const auto& c : cases)
    {
        // The scope is not reset between cases, so 2 s have to carry the smoothed correlation from
        // the last case's value to the new one, for example from +1 to -1.
        for (int i = 0; i < 120; ++i)
            frame (c.signal);
        EXPECT_NEAR (FrameDriver::correlation (scope), c.correlation, 0.01f) << c.name;
    }
}

TEST_F (GoniometerTest, MonoStandsVerticalAndOneChannelLeansToItsLetter)
{
    // A constant pair draws one dot. Positions in fractions of the half-size, y up: a pair (l, r)
    // lands at side = (r - l) x 0.707 x 0.95, mid = (l + r) x 0.707 x 0.95.
    struct Case
    {
        const char* name;
        float l, r;
        float x, y;
    };

    // For the mono case mid is (0.5 + 0.5) x 0.707 x 0.95 = 0.6718 and side is 0. With left alone,
    // side is -0.5 x 0.707 x 0.95 = -0.3359, to the left, and mid is the same amount upward.
    for (const auto& c : { Case { "mono: straight up", 0.5f, 0.5f, 0.0f, 0.6718f },
                           Case { "left only: toward L", 0.5f, 0.0f, -0.3359f, 0.3359f },
                           Case { "right only: toward R", 0.0f, 0.5f, 0.3359f, 0.3359f },
                           Case { "opposite: horizontal", -0.5f, 0.5f, 0.6718f, 0.0f } })
    {
        // A scope of its own for each case, so no fading dot from the previous one can be the
        // brightest.
        velto::StereoScopeFifo feed (4096);
        velto::Goniometer g (feed);
        g.setSize (226, 226);
        std::vector<float> left (100, c.l), right (100, c.r);
        feed.push (left.data(), right.data(), 100);
        FrameDriver::frame (g, 1.0);

        const auto half = (float) FrameDriver::phosphor (g).getWidth() * 0.5f;
        const auto dot = brightestOffset (FrameDriver::phosphor (g));
        // The fractions are scaled to pixels here: with a half-size of 100 px, 0.6718 is about 67
        // px. The tolerance leaves room for the dot falling between pixel centres.
        EXPECT_NEAR (dot.x, c.x * half, 1.5f) << c.name;
        EXPECT_NEAR (dot.y, c.y * half, 1.5f) << c.name;
    }
}

TEST_F (GoniometerTest, GainEnlargesQuietSignalsSlowlyAndShrinksQuickly)
{
    const auto quiet = [] (long long i) { return std::pair { 0.125f * sine (i), 0.125f * sine (i) }; }; // peak 0.1
    for (int i = 0; i < 120; ++i)                                                                       // 2 s
        frame (quiet);
    // The gain starts at 1 and heads for 8 with a time constant of 2 s, so after 2 s it should be
    // 1 + 7 x 0.632 = 5.42.
    EXPECT_NEAR (FrameDriver::gain (scope), 1.0f + 7.0f * (1.0f - std::exp (-1.0f)), 0.1f) << "63 % after 2 s";

    for (int i = 0; i < 15; ++i) // 0.25 s of full scale
        frame ([] (long long i) { return std::pair { 1.25f * sine (i), 1.25f * sine (i) }; });
    // The peak is now 1.25 x 0.8 = 1. A quarter of a second must undo more than half of what took
    // 2 s to build up, without falling as far as 1.
    const auto g = FrameDriver::gain (scope);
    EXPECT_LT (g, 3.0f);
    EXPECT_GT (g, 1.0f);

    // Silence keeps gain and correlation; the trace fades out within half a second.
    const auto kept = FrameDriver::correlation (scope);
    for (int i = 0; i < 30; ++i)
        FrameDriver::frame (scope, clock.next());
    // Exact equality is intended: frames without pairs must leave both values untouched, not let
    // them drift.
    EXPECT_EQ (FrameDriver::gain (scope), g);
    EXPECT_EQ (FrameDriver::correlation (scope), kept);
    const auto& image = FrameDriver::phosphor (scope);
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

TEST_F (GoniometerTest, LayoutAndFramesBeforeTheFirstResize)
{
    velto::StereoScopeFifo feed (4096);
    velto::Goniometer unsized (feed);
    std::vector<float> left (1000, 0.5f), right (1000, 0.5f);
    feed.push (left.data(), right.data(), 1000);
    FrameDriver::frame (unsized, 1.0);
    EXPECT_EQ (feed.fifo.getNumReady(), 0) << "drained even without an image";
    EXPECT_FALSE (FrameDriver::phosphor (unsized).isValid());

    unsized.setSize (100, 20);
    // The bar keeps 28 px free on either side, 100 - 2 x 28 = 44, and is centred in the 20 px
    // height. Nothing is left for the square above it, yet the image keeps a width of 1 px.
    EXPECT_EQ (FrameDriver::correlationArea (unsized), juce::Rectangle<float> (28, 6, 44, 8));
    EXPECT_EQ (FrameDriver::scopeArea (unsized).getWidth(), 0.0f);
    EXPECT_EQ (FrameDriver::phosphor (unsized).getWidth(), 1);

    // At most 16384 pairs per frame; the rest wait.
    std::vector<float> many (20000, 0.1f);
    feed.push (many.data(), many.data(), 4000);
    velto::StereoScopeFifo big (40000);
    // Never sized, so this shows that the limit on pairs also holds while there is no image to
    // draw on.
    velto::Goniometer g (big);
    big.push (many.data(), many.data(), 20000);
    FrameDriver::frame (g, 1.0);
    EXPECT_EQ (big.fifo.getNumReady(), 20000 - 16384);
}

// The cases fit a stride of pairs / 3000 in whole numbers, with a minimum of 1: 10000 gives 3,
// 8999 gives 2, 5999 and 2999 give 1.
TEST_F (GoniometerTest, EveryStrideThPairIsDrawnAndCorrelated)
{
    // Pairs at multiples of the expected stride are mono, the others inverted: the correlation
    // stays at +1 only when exactly the strided pairs are taken.
    const struct
    {
        // Every period-th pair is mono, starting with pair 0.
        int pairs, period;
        bool staysAtOne;
    } cases[] = {
        { 10000, 3, true }, // stride 3 above 9000 pairs
        { 8999, 2, true },  // stride 2
        { 5999, 2, false }, // stride 1: below 6000 dots every pair counts
        { 2999, 2, false },
    };

    for (const auto& c : cases)
    {
        velto::StereoScopeFifo feed (16384);
        velto::Goniometer g (feed);
        g.setSize (226, 226);
        std::vector<float> left ((size_t) c.pairs, 0.5f), right ((size_t) c.pairs);
        for (int i = 0; i < c.pairs; ++i)
            right[(size_t) i] = i % c.period == 0 ? 0.5f : -0.5f;
        feed.push (left.data(), right.data(), c.pairs);
        FrameDriver::frame (g, 1.0);

        // At stride 1 the 5999 pairs are 3000 mono and 2999 inverted, which nearly cancel. The
        // bound of 0.99 asks only for a clear drop after a single frame.
        if (c.staysAtOne)
            EXPECT_FLOAT_EQ (FrameDriver::correlation (g), 1.0f) << c.pairs;
        else
            EXPECT_LT (FrameDriver::correlation (g), 0.99f) << c.pairs;
    }
}

TEST_F (GoniometerTest, ANonFinitePairIsSkipped)
{
    const auto identical = [] (long long i) { return std::pair { sine (i), sine (i) }; };
    for (int i = 0; i < 60; ++i)
        frame (identical);

    // Each frame covers 800 consecutive indices, so exactly one pair in it is bad.
    for (auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        frame ([&] (long long i) { return i % 800 == 5 ? std::pair { bad, bad } : identical (i); });
    // Here one channel is finite, so a check of the left sample alone would let the pair through.
    frame ([&] (long long i) {
        return i % 800 == 7 ? std::pair { 0.5f, -std::numeric_limits<float>::infinity() } : identical (i);
    });

    for (int i = 0; i < 120; ++i)
        frame ([] (long long i) { return std::pair { sine (i), -sine (i) }; });
    // A NaN that got into a smoothed value would stay there, so reaching -1 after the bad frames
    // shows that none did.
    EXPECT_NEAR (FrameDriver::correlation (scope), -1.0f, 0.01f);
    EXPECT_NEAR (FrameDriver::gain (scope), 1.0f, 0.01f);
}

TEST_F (GoniometerTest, FramesAllocateNothing)
{
    float left[800], right[800];
    for (int i = 0; i < 800; ++i)
        left[i] = right[i] = sine (i);

    // The first frame stays outside the count, so one-time allocations are not held against the
    // steady state.
    fifo.push (left, right, 800);
    FrameDriver::frame (scope, clock.next());

    int allocations = 0;
    for (int f = 0; f < 10; ++f)
    {
        fifo.push (left, right, 800);
        // Created after the push, so that the count covers the frame step alone.
        velto::test::ScopedAllocationCounter counter;
        FrameDriver::frame (scope, clock.next());
        allocations += counter.count();
    }
    EXPECT_EQ (allocations, 0);
}
