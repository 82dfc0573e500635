/*
 * Drives a compressor curve with a moving dot and a gain reduction meter through synthetic frame
 * times, with no real clock involved. A test sets an AtomicLevel, FrameDriver advances the display
 * to a given time and reads back its smoothed or held value, and a RecordingCanvas captures the
 * fills of a paint. Time has to be handed on with care, since a display steps by the difference
 * from its previous frame. The tests cover smoothing speeds, the peak hold, drawing geometry, and
 * levels or spans that are not finite or far too large.
 */
#include "../support/FrameDriver.h"
#include "../support/RecordingContext.h"
#include "../support/ThemeReset.h"
#include "support/Deadline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using velto::FrameDriver;

float compressor (float in)
{
    // For example, -6 dB lies 14 dB above the threshold and comes out at -20 + 14 / 4 = -16.5 dB.
    return in <= -20.0f ? in : -20.0f + (in + 20.0f) / 4.0f; // 4:1 above -20 dB
}

/** Frames until a smoothed value has covered 63 % of a step, in milliseconds at 1 ms frames from t = 1 s. */
template <typename Display, typename Read> int msTo63Percent (Display& display, Read read, float from, float to)
{
    // Frames start at 1.001 s, so a display last advanced to 1 s gets a full 1 ms step from the
    // first one.
    double t = 1.0;
    for (int ms = 1; ms < 5000; ++ms)
    {
        FrameDriver::frame (display, t += 0.001);
        // An exponential approach covers 1 - 1/e, about 63.2 %, of a step in one time constant, so
        // the count of 1 ms frames is the time constant itself. Absolute values let it serve rises
        // and falls alike.
        if (std::abs (read() - from) >= 0.632f * std::abs (to - from))
            return ms;
    }
    // A display that never gets there gives -1, which fails the callers' comparisons instead of
    // looping forever.
    return -1;
}
} // namespace

TEST (DynamicsCurve, DotRisesQuicklyAndFallsSlowly)
{
    velto::AtomicLevel level;
    level.set (-120.0f);
    velto::DynamicsCurve curve (compressor, &level);
    FrameDriver::frame (curve, 1.0); // the first blank counts as 1/60 s: start the clock at rest

    level.set (-10.0f);
    EXPECT_NEAR (msTo63Percent (
                     curve, [&] { return FrameDriver::dotDb (curve); }, -120.0f, -10.0f),
                 35, 1);

    double t = 1.0;
    for (int i = 0; i < 600; ++i)
        FrameDriver::frame (curve, t += 0.01);
    // The helper starts again from 1 s, so the display's clock is put back there without moving
    // the dot.
    FrameDriver::frame (curve, 1.0); // back to t = 1 s: a step backwards counts as 0
    ASSERT_EQ (FrameDriver::dotDb (curve), -10.0f) << "snapped to the target";

    // Falling by 30 dB, 63.2 % is reached at about -29 dB.
    level.set (-40.0f);
    EXPECT_NEAR (msTo63Percent (
                     curve, [&] { return FrameDriver::dotDb (curve); }, -10.0f, -40.0f),
                 220, 1);

    velto::DynamicsCurve idle (compressor, nullptr);
    FrameDriver::frame (idle, 1.0);
    EXPECT_EQ (FrameDriver::dotDb (idle), -120.0f) << "no level: the dot rests below the scale";
}

TEST (DynamicsCurve, PaintsTheCurveInsideItsPlot)
{
    velto::test::ScopedThemeReset reset;
    velto::AtomicLevel level;
    level.set (-6.0f);
    velto::DynamicsCurve curve (compressor, &level);
    curve.setSize (128, 128); // plot 120 x 120: 2 px per dB

    // One second of frames is many times the 35 ms rise, so the dot has settled on -6 dB before it
    // is painted.
    double t = 1.0;
    for (int i = 0; i < 60; ++i)
        FrameDriver::frame (curve, t += 1.0 / 60.0);

    for (auto skin : { velto::Skin::instrument, velto::Skin::dark })
    {
        velto::Theme::apply (skin, {});
        velto::test::RecordingCanvas canvas (128, 128);
        curve.paint (canvas.g);

        // The last two fills are the dot: 20 px, then 7 px, on (-6 dB, -16.5 dB) of the curve.
        const auto& fills = canvas.context.fills;
        ASSERT_GE (fills.size(), 2u);
        const auto dot = fills.back().bounds;
        // The expected centre takes the scale as -60 to 0 dB with a 4 px margin: x is 4 + (-6 +
        // 60) * 2 = 112, and y counts up from the bottom edge, 124 - (-16.5 + 60) * 2 = 37.
        EXPECT_NEAR (dot.getCentreX(), 4.0f + 54.0f * 2.0f, 0.01f);
        EXPECT_NEAR (dot.getCentreY(), 124.0f - 43.5f * 2.0f, 0.01f);
        EXPECT_NEAR (dot.getWidth(), 7.0f, 0.5f);
    }

    // With equal ends the span is 0, and mapping dB to pixels would divide by it.
    curve.maxDb = curve.minDb;
    velto::test::RecordingCanvas degenerate (128, 128);
    curve.paint (degenerate.g);
    EXPECT_TRUE (degenerate.context.fills.empty()) << "a degenerate span draws nothing";
}

TEST (GainReductionMeter, FillsByReductionAndHoldsTheDeepest)
{
    velto::test::ScopedThemeReset reset;
    velto::AtomicLevel level;
    velto::GainReductionMeter meter (level, 12.0f);
    meter.setSize (20, 141); // readout 16, caption 14, gap 9: a bar of 102 px from y 25

    double t = 1.0;
    level.set (-6.0f);
    for (int i = 0; i < 60; ++i)
        FrameDriver::frame (meter, t += 1.0 / 60.0);
    EXPECT_EQ (FrameDriver::shownDb (meter), -6.0f);

    // The dark skin is applied because the bar is picked out below as the first gradient fill.
    velto::Theme::apply (velto::Skin::dark, {});
    velto::test::RecordingCanvas canvas (20, 141);
    meter.paint (canvas.g);
    const auto gradientFill = std::find_if (canvas.context.fills.begin(), canvas.context.fills.end(),
                                            [] (const auto& f) { return f.isGradient; });
    ASSERT_NE (gradientFill, canvas.context.fills.end());
    EXPECT_NEAR (gradientFill->bounds.getY(), 16.0f + 9.0f, 0.01f);
    // 6 dB of a 12 dB range fills half of 102 px, growing down from the top of the bar.
    EXPECT_NEAR (gradientFill->bounds.getHeight(), 51.0f, 0.01f) << "half of the bar";

    // A jump to -9 and back to -2: the hold stays at -9 for 1.5 s, then follows.
    level.set (-9.0f);
    // One frame of about 17 ms is shorter than the meter's 20 ms smoothing, so the shown value
    // cannot reach -9 yet. The hold must therefore take the level itself, not the smoothed bar.
    FrameDriver::frame (meter, t += 1.0 / 60.0);
    level.set (-2.0f);
    // 88 frames are 1.47 s, just inside the hold time; the three that follow make 1.52 s, just
    // past it.
    for (int i = 0; i < 88; ++i)
        FrameDriver::frame (meter, t += 1.0 / 60.0);
    EXPECT_EQ (FrameDriver::holdDb (meter), -9.0f);
    for (int i = 0; i < 3; ++i)
        FrameDriver::frame (meter, t += 1.0 / 60.0);
    EXPECT_EQ (FrameDriver::holdDb (meter), -2.0f);
}

TEST (GainReductionMeter, InstrumentHidesAHoldMarkNearZero)
{
    velto::test::ScopedThemeReset reset;
    velto::AtomicLevel level;
    velto::GainReductionMeter meter (level, 12.0f);
    meter.setSize (20, 141);
    level.set (-0.03f);
    FrameDriver::frame (meter, 1.0);

    // Recognises the hold mark by its fill colour, the screen's text colour, either solid or at 85
    // % opacity. The colour is read after the skin is applied, as each skin may have its own.
    const auto markFills = [&] (velto::Skin skin) {
        velto::Theme::apply (skin, {});
        velto::test::RecordingCanvas canvas (20, 141);
        meter.paint (canvas.g);
        const auto text = velto::Theme::screen().text;
        return std::count_if (canvas.context.fills.begin(), canvas.context.fills.end(),
                              [&] (const auto& f) { return f.colour == text || f.colour == text.withAlpha (0.85f); });
    };

    EXPECT_EQ (markFills (velto::Skin::instrument), 0);
    EXPECT_EQ (markFills (velto::Skin::onyx), 1) << "dark and onyx always draw the mark";
}

// Levels are negative gains, so a falling number means more reduction. The speed depends on the
// direction alone: -3 to -9 is as quick as 0 to -10, and -9 to -6 as slow as -10 to 0.
TEST (GainReductionMeter, MoreReductionShowsIn20MsLessIn180Ms)
{
    const struct
    {
        float from, to;
        int ms;
    } cases[] = { { 0.0f, -10.0f, 20 }, { -10.0f, 0.0f, 180 }, { -3.0f, -9.0f, 20 }, { -9.0f, -6.0f, 180 } };

    for (const auto& c : cases)
    {
        velto::AtomicLevel level;
        level.set (c.from);
        velto::GainReductionMeter meter (level, 24.0f);
        double t = 1.0;
        // Two seconds settle the meter on the start value. They leave its clock at 3 s, so the
        // helper's first frame steps backwards; the tolerance of 1 ms has room for that frame
        // adding no time.
        for (int i = 0; i < 200; ++i)
            FrameDriver::frame (meter, t += 0.01);
        ASSERT_EQ (FrameDriver::shownDb (meter), c.from);

        level.set (c.to);
        EXPECT_NEAR (msTo63Percent (
                         meter, [&] { return FrameDriver::shownDb (meter); }, c.from, c.to),
                     c.ms, 1)
            << c.from << " to " << c.to;
    }
}

// A NaN that got into the smoothing would stay, because each new value is built from the last one.
// Minus infinity would be the deepest reduction possible and would stick in the hold. One bad
// frame is therefore followed by a normal level, which both displays must reach exactly.
TEST (DynamicsDisplays, ANonFiniteLevelCountsAsSilence)
{
    for (auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity() })
    {
        velto::AtomicLevel level;
        velto::GainReductionMeter meter (level, 12.0f);
        velto::DynamicsCurve curve (compressor, &level);
        double t = 1.0;
        // Both displays run on one shared clock, which carries on across the calls so that no
        // frame steps backwards.
        const auto frames = [&] (int count) {
            for (int i = 0; i < count; ++i)
            {
                t += 1.0 / 60.0;
                FrameDriver::frame (meter, t);
                FrameDriver::frame (curve, t);
            }
        };

        level.set (-6.0f);
        frames (30);
        level.set (bad);
        frames (1);
        EXPECT_EQ (FrameDriver::holdDb (meter), -6.0f) << "silence is no deeper than the hold";

        level.set (-8.0f);
        frames (180); // past the 1.5 s hold
        EXPECT_EQ (FrameDriver::shownDb (meter), -8.0f) << bad;
        EXPECT_EQ (FrameDriver::holdDb (meter), -8.0f) << bad;
        EXPECT_EQ (FrameDriver::dotDb (curve), -8.0f) << bad;
    }
}

TEST (DynamicsCurve, HugeOrInfiniteSpansDrawABoundedGrid)
{
    velto::test::ScopedThemeReset reset;
    const auto inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float minDb, maxDb;
        // Two billion dB is still a finite span and must draw. From -3e38 to 3e38 both ends are
        // finite, but their difference exceeds the largest float, about 3.4e38, so it counts as
        // infinite and draws nothing.
        bool draws;
    } cases[] = { { -1.0e9f, 1.0e9f, true }, { -inf, 0.0f, false }, { -3.0e38f, 3.0e38f, false } };

    for (const auto& c : cases)
    {
        // Near 1e9 neighbouring floats are 64 apart, so a loop adding a small dB step would stop
        // advancing and never end. The deadline is created first so that it covers the whole case.
        const velto::test::ScopedDeadline deadline (20.0, "the dynamics curve's grid loop");
        velto::DynamicsCurve curve (compressor, nullptr);
        curve.setSize (128, 128);
        curve.minDb = c.minDb;
        curve.maxDb = c.maxDb;
        velto::test::RecordingCanvas canvas (128, 128);
        curve.paint (canvas.g);

        EXPECT_EQ (! canvas.context.fills.empty(), c.draws) << c.minDb;
        // The number of fills must not grow with the span, so a few thousand is the ceiling even
        // for the widest one.
        EXPECT_LT (canvas.context.fills.size(), 5000u) << c.minDb;
        for (const auto& fill : canvas.context.fills)
            ASSERT_TRUE (std::isfinite (fill.bounds.getY()) && std::isfinite (fill.bounds.getX()));
    }
}
