/*
 * Sets loudness values on a meter, or has it measure a real sine, then runs the display's frame
 * step and paints into a recording canvas to read text and colours back. The order is fixed:
 * values first, then a frame, then the paint, because the frame step is what takes new values into
 * the readouts. Mouse events at chosen positions test the target and reset areas. Tests that
 * compare several values build a new display each time, since only the first frame shows a value
 * at once.
 */
#include "../support/ControlFixture.h"
#include "../support/FrameDriver.h"
#include "../support/RecordingContext.h"
#include "../support/ThemeReset.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using velto::FrameDriver;
using velto::test::mouseEvent;

/** Everything the display draws, spaces left out, and the colour each piece of text had. */
struct Painted
{
    juce::String text;
    // Neighbouring glyphs of one colour form one run, so a piece is found only if the text on
    // either side of it has another colour.
    std::vector<std::pair<juce::String, juce::Colour>> runs;

    juce::Colour colourOf (const juce::String& piece) const
    {
        for (const auto& [t, c] : runs)
            if (t == piece)
                return c;
        // The default colour is transparent black, so a piece that was not drawn fails a
        // comparison with an opaque colour.
        return {};
    }
};

Painted paintOf (velto::LoudnessDisplay& display)
{
    velto::test::RecordingCanvas canvas (display.getWidth(), display.getHeight());
    display.paint (canvas.g);

    Painted painted;
    painted.text = canvas.context.glyphText();
    for (const auto& glyph : canvas.context.glyphs)
    {
        if (painted.runs.empty() || painted.runs.back().second != glyph.colour)
            painted.runs.push_back ({ {}, glyph.colour });
        // Takes the glyph number as a character code, which holds only for faces that number their
        // glyphs that way.
        painted.runs.back().first += (juce::juce_wchar) glyph.glyph;
    }
    return painted;
}

class LoudnessDisplayTest : public ::testing::Test
{
protected:
    velto::test::ScopedThemeReset theme;
    velto::LoudnessMeter meter;
    velto::LoudnessDisplay display { meter };
    velto::test::FrameClock clock;

    void SetUp() override { display.setSize (240, 300); }

    // The offsets give each loudness readout a different value, so a mixed-up one would show.
    void setAll (float integrated, float truePeak = -3.0f)
    {
        meter.integrated = integrated;
        meter.shortTerm = integrated + 1.0f;
        meter.momentary = integrated + 2.0f;
        meter.momentaryMax = integrated + 3.0f;
        meter.loudnessRange = 4.5f;
        meter.truePeakMax = truePeak;
    }

    void frames (int count)
    {
        for (int i = 0; i < count; ++i)
            FrameDriver::frame (display, clock.next());
    }
};
} // namespace

TEST_F (LoudnessDisplayTest, BroadcastSineReadsMinus23AndOnTarget)
{
    meter.prepare (48000.0);
    // A sine's RMS lies 3 dB below its peak, and the same signal in two channels adds 3 dB, so a
    // peak of -23 dB reads -23 LUFS.
    const auto amplitude = juce::Decibels::decibelsToGain (-23.0f);
    juce::AudioBuffer<float> block (2, 4800);
    // Counts on across blocks to keep the sine continuous.
    long long n = 0;
    for (int b = 0; b < 100; ++b) // 10 s
    {
        for (int i = 0; i < block.getNumSamples(); ++i, ++n)
        {
            const auto v =
                amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) n / 48000.0);
            block.setSample (0, i, v);
            block.setSample (1, i, v);
        }
        meter.process (block);
    }

    frames (1);
    for (int click = 0; click < 3; ++click) // to "Broadcast (EBU R128)"
        display.mouseUp (mouseEvent (display, { 100, 260 }));
    // Stops here on a wrong target, as the text below depends on it.
    ASSERT_EQ (FrameDriver::targetIndex (display), 3);

    const auto painted = paintOf (display);
    EXPECT_TRUE (painted.text.startsWith ("integrated-23.0LUFS")) << painted.text;
    EXPECT_TRUE (painted.text.contains ("Broadcast(EBUR128)-23+0.0LU")) << painted.text;
    EXPECT_EQ (painted.colourOf ("+0.0LU"), velto::Theme::screen().good);
}

TEST_F (LoudnessDisplayTest, TargetDifferenceAndColours)
{
    const auto& screen = velto::Theme::screen();
    struct Case
    {
        float integrated;
        const char* text;
        juce::Colour colour;
    };

    // Differences are from the first target, -14: -16.2 gives -2.2, and -13.75 gives +0.25,
    // printed as +0.2. Within half a unit is good, 2.2 below takes the accent colour and 5 above
    // the warning colour.
    for (const auto& c : { Case { -13.5f, "+0.5LU", screen.good }, Case { -16.2f, "-2.2LU", screen.accent.primary },
                           Case { -9.0f, "+5.0LU", screen.warning }, Case { -14.0f, "+0.0LU", screen.good },
                           Case { -14.02f, "-0.0LU", screen.good }, // the sign of the difference shows
                           Case { -13.75f, "+0.2LU", screen.good }, // exact halves go to the even digit
                           Case { -14.25f, "-0.2LU", screen.good } })
    {
        velto::LoudnessDisplay d (meter);
        d.setSize (240, 300);
        setAll (c.integrated);
        FrameDriver::frame (d, 1.0);
        EXPECT_EQ (paintOf (d).colourOf (c.text), c.colour) << c.integrated << " " << paintOf (d).text;
    }
}

TEST_F (LoudnessDisplayTest, SilenceReadsDashes)
{
    frames (1); // a fresh meter publishes -120 everywhere and a range of 0
    const auto painted = paintOf (display);
    // Without a measurement the numbers become dashes, the true peak loses its dBTP and the target
    // keeps its -14 with dashes for the difference.
    EXPECT_EQ (painted.text,
               juce::String ("integrated--.-LUFS"
                             "short-term--.-momentary--.-momentarymax--.-range(LRA)--.-"
                             "truepeakmax--.-Spotify/YouTube-14--reset"));
    EXPECT_EQ (painted.colourOf ("--"), velto::Theme::screen().textFaint);
}

TEST_F (LoudnessDisplayTest, ReadoutsChangeAtMostFiveTimesASecond)
{
    setAll (-20.0f);
    frames (1);
    EXPECT_EQ (FrameDriver::readouts (display)[0].shown, -20.0f) << "the first frame shows at once";

    int changes = 0;
    float previous = -20.0f;
    for (int i = 0; i < 120; ++i)
    {
        // The value moves a little in every frame, so each refresh of the readout counts as a
        // change.
        setAll (-20.0f + 0.01f * (float) i);
        frames (1);
        const auto shown = FrameDriver::readouts (display)[0].shown;
        changes += shown != previous ? 1 : 0;
        previous = shown;
    }
    // Five changes a second over 120 frames, or 2 s, make 10. One more or less depends on where
    // the first interval began.
    EXPECT_NEAR (changes, 10, 1) << "every twelfth frame at 60 Hz";

    // A gap of seconds between frames counts as 0.1 s.
    setAll (-30.0f);
    FrameDriver::frame (display, clock.t += 5.0);
    // Counted in full, the 5 s would exceed the 0.2 s between changes and -30 would already show.
    EXPECT_NE (FrameDriver::readouts (display)[0].shown, -30.0f);
}

TEST_F (LoudnessDisplayTest, ClicksCycleTargetsAndRequestAReset)
{
    for (int i = 0; i < 5; ++i)
        display.mouseUp (mouseEvent (display, { 20, 260 }));
    EXPECT_EQ (FrameDriver::targetIndex (display), 0) << "five clicks come round";

    display.mouseUp (mouseEvent (display, { 20, 20 }));
    EXPECT_EQ (FrameDriver::targetIndex (display), 0);
    // Neither the target clicks nor the one near the top may ask for a reset.
    EXPECT_FALSE (meter.resetRequested.load());

    display.mouseUp (mouseEvent (display, { 230, 290 }));
    EXPECT_TRUE (meter.resetRequested.load());

    // 20 px high: no target area; the reset area takes the whole height.
    velto::LoudnessDisplay low (meter);
    low.setSize (240, 20);
    low.mouseUp (mouseEvent (low, { 20, 10 }));
    // The reset flag is still set from the click before, so only the target index can tell
    // anything here.
    EXPECT_EQ (FrameDriver::targetIndex (low), 0);
}

TEST_F (LoudnessDisplayTest, TruePeakWarnsAboveMinusPointNineFive)
{
    const auto& screen = velto::Theme::screen();
    // The two peaks lie 0.05 dB either side of the limit. The one that does not warn keeps the
    // normal text colour at 0.9 opacity.
    for (auto [peak, text, colour] : { std::tuple { -0.9f, "-0.9dBTP", screen.warning },
                                       std::tuple { -1.0f, "-1.0dBTP", screen.text.withAlpha (0.9f) } })
    {
        velto::LoudnessDisplay d (meter);
        d.setSize (240, 300);
        setAll (-14.0f, peak);
        FrameDriver::frame (d, 1.0);
        EXPECT_EQ (paintOf (d).colourOf (text), colour) << peak;
    }
}
