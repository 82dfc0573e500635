#include "tamrick/fast/AutoRelease.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using tamrick::fast::AutoRelease;

TEST (AutoRelease, ReleaseTimeFollowsTheDepth)
{
    // 60 ms with no reduction, rising linearly to 800 ms at 2 dB of average depth, times the scale.
    struct Case
    {
        float depthDb, scale, ms;
    };
    const Case cases[] = { { 0.0f, 1.0f, 60.0f },   { -1.0f, 1.0f, 60.0f }, { 1.0f, 1.0f, 430.0f },
                           { 2.0f, 1.0f, 800.0f },  { 9.0f, 1.0f, 800.0f }, { 0.0f, 0.4f, 24.0f },
                           { 2.0f, 2.0f, 1600.0f }, { 0.5f, 0.5f, 122.5f } };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (AutoRelease::releaseMsForDepth (c.depthDb, c.scale), c.ms) << c.depthDb << " " << c.scale;
}

TEST (AutoRelease, IntervalIs512SamplesAt48kHz)
{
    const std::pair<double, int> cases[] = {
        { 48000.0, 512 }, { 44100.0, 470 }, { 96000.0, 1024 }, { 192000.0, 2048 }, { 10.0, 1 }
    };
    for (auto [fs, interval] : cases)
        EXPECT_EQ (AutoRelease::intervalSamples (fs), interval) << fs;
}

TEST (AutoRelease, DepthSettlesOnTheAverageReductionWithItsTimeConstants)
{
    for (int factor : { 1, 4, 16 })
    {
        SCOPED_TRACE (factor);
        AutoRelease a;
        a.prepare (48000.0);
        a.reset();

        // An interval ends after 512 x factor oversampled samples, not one earlier.
        for (int i = 0; i < 512 * factor - 1; ++i)
            ASSERT_FALSE (a.pushSum (-4.0, 1, factor));
        ASSERT_TRUE (a.pushSum (-4.0, 1, factor));

        // Deeper limiting is taken up with 0.4 s ...
        const double up = 1.0 - std::exp (-(512.0 / 48000.0) / 0.4);
        EXPECT_NEAR (a.getDepthDb(), 4.0 * up, 1e-5);

        // ... and settles on the average depth after a few seconds.
        for (int i = 0; i < 48000 * 4 * factor; ++i)
            a.pushSum (-4.0, 1, factor);
        EXPECT_NEAR (a.getDepthDb(), 4.0f, 1e-3f);
        EXPECT_FLOAT_EQ (a.releaseMs (1.0f), 800.0f);

        // Letting go takes 1 s.
        const float before = a.getDepthDb();
        for (int i = 0; i < 512 * factor; ++i)
            a.pushSum (0.0, 1, factor);
        const double down = std::exp (-(512.0 / 48000.0) / 1.0);
        EXPECT_NEAR (a.getDepthDb(), before * down, 1e-4);

        a.reset();
        EXPECT_EQ (a.getDepthDb(), 0.0f);
        EXPECT_FLOAT_EQ (a.releaseMs (1.0f), 60.0f);
    }
}
} // namespace
