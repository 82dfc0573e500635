/*
 * Pushes audio blocks into a level source, lets the meter's frame step turn them into peak, RMS,
 * hold and clip state, and checks that state or what a recording canvas saw painted. The fixture's
 * frame() does one push and one step of 1/60 s, so counts of frames translate directly into
 * seconds. Bars and holds depend on all earlier frames, so the order and length of the runs in a
 * test matter.
 */
#include "velto/gui/meters/LevelMeter.h"
#include "../support/ControlFixture.h"
#include "../support/FrameDriver.h"
#include "../support/RecordingContext.h"
#include "../support/ThemeReset.h"
#include "velto/gui/toolkit/Theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using velto::FrameDriver;

constexpr double sampleRate = 48000.0;
constexpr int samplesPerFrame = 800; // 60 frames per second

class LevelMeterTest : public ::testing::Test
{
protected:
    velto::test::ScopedThemeReset reset;
    // Has to come before the meter, which is constructed from it.
    velto::LevelMeterSource source;
    velto::LevelMeter meter { source, "Out" };
    velto::test::FrameClock clock;
    // Kept between frames so the sine goes on without a jump, which would disturb peak and RMS. A
    // silent frame leaves it where it was.
    double phase = 0.0;

    /** One frame of a 1 kHz sine (or silence) through the source, then the meter's frame step. */
    void frame (float amplitude, int channels = 2)
    {
        // Silence pushes nothing at all instead of a block of zeros, so the meter sees a frame
        // without new samples and lets its bars fall.
        if (amplitude > 0.0f)
        {
            juce::AudioBuffer<float> block (channels, samplesPerFrame);
            for (int i = 0; i < samplesPerFrame; ++i)
            {
                const auto v = amplitude * (float) std::sin (phase);
                phase += juce::MathConstants<double>::twoPi * 1000.0 / sampleRate;
                for (int c = 0; c < channels; ++c)
                    block.setSample (c, i, v);
            }
            source.push (block);
        }
        FrameDriver::frame (meter, clock.next());
    }

    void frames (int count, float amplitude)
    {
        for (int i = 0; i < count; ++i)
            frame (amplitude);
    }

    const auto& left() const { return FrameDriver::channels (meter)[0]; }

    /** Both bars, their holds and the readout where a settled half-scale sine leaves them. */
    void expectHalfScaleSine() const
    {
        for (const auto& ch : FrameDriver::channels (meter))
        {
            // Half scale is 20 log10 (0.5) = -6.02 dB. The RMS of a sine is its peak divided by
            // the square root of 2, another 3.01 dB lower.
            EXPECT_NEAR (ch.peakDb, -6.02f, 0.01f);
            EXPECT_NEAR (ch.rmsDb, -9.03f, 0.02f);
            EXPECT_NEAR (ch.holdDb, -6.02f, 0.01f);
            EXPECT_FALSE (ch.clipped);
        }
        EXPECT_NEAR (FrameDriver::maxPeakDb (meter), -6.02f, 0.01f);
    }
};
} // namespace

TEST_F (LevelMeterTest, HalfScaleSineSettlesAtItsPeakAndRms)
{
    // 3 s are ten of the 300 ms RMS time constants, enough to get within 0.02 dB.
    frames (180, 0.5f);
    expectHalfScaleSine();
}

TEST_F (LevelMeterTest, PeakFallsAndHoldWaitsThenSteps)
{
    frames (180, 0.5f);
    // A copy, since left() refers to state that the next frames change.
    const auto top = left().peakDb;

    // 15 dB per second: 0.25 dB per frame at 60 Hz; the hold stays for 1.5 s.
    frames (60, 0.0f);
    EXPECT_NEAR (left().peakDb, top - 15.0f, 0.01f);
    EXPECT_NEAR (left().holdDb, top, 0.01f);
    EXPECT_NEAR (left().rmsDb, -9.03f - 15.0f, 0.05f) << "without samples the RMS bar falls as fast";

    frames (29, 0.0f); // 1.483 s of silence
    EXPECT_NEAR (left().holdDb, top, 0.01f);

    frames (3, 0.0f); // past 1.5 s: the hold drops to the bar and waits again
    const auto dropped = left().holdDb;
    // After 92 silent frames the bar is 23 dB down. The hold dropped when the wait ended, at about
    // 22.5 dB down, so it lies above the bar by no more than the three frames since, 3 x 0.25 =
    // 0.75 dB.
    EXPECT_LT (dropped, top - 22.0f);
    EXPECT_GE (dropped, left().peakDb);
    EXPECT_LE (dropped, left().peakDb + 0.75f);

    frames (60, 0.0f);
    // One second is shorter than the renewed wait of 1.5 s, so the hold must not have moved at
    // all.
    EXPECT_EQ (left().holdDb, dropped);

    // A louder peak moves the hold up at once.
    frame (0.25f);
    // The hold had dropped to about -28.5 dB, so a quarter-scale sine at 20 log10 (0.25) = -12.04
    // dB is louder and takes over in a single frame.
    EXPECT_NEAR (left().holdDb, -12.04f, 0.05f);
}

TEST_F (LevelMeterTest, ClipLatchesAtFullScaleUntilAClick)
{
    // The three peaks place the limit above 0.9998 and no higher than 0.9999, so a sample a hair
    // under full scale already counts as clipped.
    for (auto [peak, clips] : { std::pair { 1.0f, true }, std::pair { 0.9999f, true }, std::pair { 0.9998f, false } })
    {
        velto::LevelMeterSource s;
        velto::LevelMeter m (s, {});
        juce::AudioBuffer<float> block (1, 16);
        block.clear();
        // A single sample inside an otherwise silent block has to be enough.
        block.setSample (0, 3, peak);
        s.push (block);
        FrameDriver::frame (m, 1.0);

        EXPECT_EQ (FrameDriver::channels (m)[0].clipped, clips) << peak;
        EXPECT_EQ (FrameDriver::channels (m)[1].clipped, clips) << "a mono source feeds both bars";
    }

    frames (10, 0.5f);
    juce::AudioBuffer<float> block (2, 16);
    block.clear();
    // Only the right channel goes over, so the state checked below is at index 1.
    block.setSample (1, 0, 1.2f);
    source.push (block);
    FrameDriver::frame (meter, clock.next());
    ASSERT_TRUE (FrameDriver::channels (meter)[1].clipped);
    // Read before the click, to show afterwards that the click did not change it.
    const auto hold = FrameDriver::channels (meter)[1].holdDb;

    meter.mouseDown (velto::test::mouseEvent (meter, { 5, 5 }));
    EXPECT_FALSE (FrameDriver::channels (meter)[1].clipped);
    // -120 dB is the value with no peak seen, so the readout starts afresh after a click.
    EXPECT_EQ (FrameDriver::maxPeakDb (meter), -120.0f);
    EXPECT_EQ (FrameDriver::channels (meter)[1].holdDb, hold) << "a click leaves the hold lines";
}

TEST_F (LevelMeterTest, ReadoutReadsInfUntilAPeakAbove99)
{
    const auto readout = [&] {
        velto::test::RecordingCanvas canvas (40, 200);
        meter.setSize (40, 200);
        meter.paint (canvas.g);
        return canvas.context.glyphText();
    };

    // Glyph numbers are not characters for every face: compare the counts of glyphs instead.
    EXPECT_EQ (readout().length(), juce::String ("-inf").length() + 3) << "readout and caption \"out\"";

    juce::AudioBuffer<float> block (2, 8);
    block.clear();
    // Only the left channel carries a peak, so the readout has to take the louder of the two.
    block.setSample (0, 0, juce::Decibels::decibelsToGain (-98.5f));
    source.push (block);
    FrameDriver::frame (meter, clock.next());
    EXPECT_NEAR (FrameDriver::maxPeakDb (meter), -98.5f, 0.01f);
    EXPECT_EQ (readout().length(), juce::String ("-98.5").length() + 3);

    for (auto [peakDb, text] : { std::pair { -120.0f, "-inf" }, std::pair { -99.0f, "-inf" },
                                 std::pair { -98.99f, "-99.0" }, std::pair { 0.0f, "0.0" } })
    {
        FrameDriver::setMaxPeakDb (meter, peakDb);
        EXPECT_EQ (readout().length(), juce::String (text).length() + 3) << peakDb;
    }
}

// The step is measured in decibels and in both directions. Smoothing the power instead would make
// a rise of 20 dB look much faster than a fall, and one of the two runs would miss 300 ms.
TEST_F (LevelMeterTest, RmsFollowsAStepWith300MsTimeConstant)
{
    // 1 ms frames of one whole 1 kHz cycle each, so every frame reads the same RMS.
    double t = 1.0;
    const auto millisecond = [&] (float amplitude) {
        juce::AudioBuffer<float> block (2, 48);
        for (int i = 0; i < 48; ++i)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * i / 48.0));
        source.push (block);
        FrameDriver::frame (meter, t += 0.001);
    };

    for (auto [from, to] : { std::pair { 0.05f, 0.5f }, std::pair { 0.5f, 0.05f } })
    {
        // 5 s at the old level let the RMS settle, so that start is a true resting value.
        for (int i = 0; i < 5000; ++i)
            millisecond (from);
        // From 0.05 to 0.5 is 20 dB, so the loop below waits for a change of 0.632 x 20 = 12.64
        // dB.
        const auto start = left().rmsDb, end = start + 20.0f * std::log10 (to / from);

        int ms = 0;
        // The limit of 2000 ends the loop if the level never gets there, and the check after it
        // then fails.
        while (ms < 2000 && std::abs (left().rmsDb - start) < 0.632f * std::abs (end - start))
        {
            millisecond (to);
            ++ms;
        }
        EXPECT_NEAR (ms, 300, 1) << from << " to " << to;
    }
}

TEST_F (LevelMeterTest, ANonFiniteSampleSpoilsOnlyItsFrame)
{
    frames (60, 0.5f);

    for (auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        juce::AudioBuffer<float> block (2, samplesPerFrame);
        for (int i = 0; i < samplesPerFrame; ++i)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, i, 0.5f * (float) std::sin (0.1 * i));
        // The channels get opposite signs at different positions, so the infinite case covers both
        // plus and minus infinity.
        block.setSample (0, 10, bad);
        block.setSample (1, 20, -bad);
        source.push (block);
        FrameDriver::frame (meter, clock.next());
    }

    // No click comes between, so the settled check also shows that the bad samples left neither a
    // latched clip nor a raised maximum behind.
    frames (180, 0.5f);
    expectHalfScaleSine();
}

TEST_F (LevelMeterTest, PaintsInEverySkinAndSurvivesADegenerateScale)
{
    frames (30, 0.7f);

    for (auto skin : { velto::Skin::instrument, velto::Skin::dark, velto::Skin::onyx })
    {
        velto::Theme::apply (skin, {});
        // Set again for each skin because the loop below leaves the meter with an empty scale.
        meter.setRange (-48.0f, 0.0f);
        meter.setSize (30, 160);

        velto::test::RecordingCanvas canvas (30, 160);
        meter.paint (canvas.g);
        ASSERT_FALSE (canvas.context.fills.empty());

        // The 0 dB line is the last fill; at the top of the scale it sits on the bars' top edge.
        const auto line = canvas.context.fills.back().bounds;
        // The 0 dB line is expected 25 px from the top in all three skins.
        EXPECT_FLOAT_EQ (line.getY(), 16.0f + 2.0f + 4.0f + 3.0f) << (int) skin;

        // An empty scale has no place for any level; 0 dB on a scale of 0..0 would sit at 0 / 0.
        for (auto level : { -20.0f, 0.0f })
        {
            meter.setRange (level, level);
            velto::test::RecordingCanvas degenerate (30, 160);
            meter.paint (degenerate.g);
            // Division by the empty range would show up as an infinite or NaN position or height.
            for (const auto& fill : degenerate.context.fills)
                EXPECT_TRUE (std::isfinite (fill.bounds.getY()) && std::isfinite (fill.bounds.getHeight()))
                    << (int) skin << " " << level;
        }
    }
}
