// The screen's vertical-blank step: draining and scrolling, the held gain-reduction readout, the
// loudness and hover texts, and the view settings kept in the state.

#include "ScreenFixture.h"

namespace tamrick::test
{
TEST_F (ScreenTest, FirstBlankFillsTheTextsAtOnceAndAnEarlierTimeMovesNothing)
{
    pushFrames (10, -20.0f, -20.0f, 0.0f, -120.0f);
    screen->mouseMove (mouseEvent (*screen, { 400.0f, 300.0f }));
    EXPECT_TRUE (screen->getHoverText().isEmpty());

    screen->onFrame (5.0);
    // Silence: no loudness, no range; the hover text is there from the first blank.
    EXPECT_EQ (screen->getLoudnessTexts()[0], "-");
    EXPECT_EQ (screen->getLoudnessTexts()[2], "-");
    EXPECT_EQ (screen->getLoudnessTexts()[3], "0.0");
    EXPECT_TRUE (screen->getHoverText().isNotEmpty());
    // Ten frames at once: shown jumps to no further than 48 behind, then moves on by 2 per 1/60 s.
    EXPECT_EQ (screen->getHistory().getShown(), 2.0);

    const auto shown = screen->getHistory().getShown();
    screen->onFrame (4.9);
    EXPECT_EQ (screen->getHistory().getShown(), shown);
}

TEST_F (ScreenTest, ABurstOfFramesLeavesTheScrollFortyEightBehind)
{
    pushFrames (100, -20.0f, -20.0f, 0.0f, -120.0f);
    screen->onFrame (1.0);
    EXPECT_EQ (screen->getHistory().getShown(), 52.0);

    // A steady feed of two frames per blank keeps the lead within the limit and brings it down.
    auto t = 1.0 + 1.0 / 60.0;
    for (int i = 0; i < 300; ++i, t += 1.0 / 60.0)
    {
        pushFrames (2, -20.0f, -20.0f, 0.0f, -120.0f);
        screen->onFrame (t);
        EXPECT_LE (screen->getHistory().lead(), 48.0);
    }
    EXPECT_LT (screen->getHistory().lead(), 10.0);
}

TEST_F (ScreenTest, GainReductionReadoutHoldsThenFalls)
{
    // 6 dB of reduction in one chunk, then none.
    processor.gainReductionMinDb.store (-6.0f);
    processor.gainReductionDb.store (-6.0f);
    screen->onFrame (10.0);
    EXPECT_EQ (screen->getGrText(), minus ("-6.0"));
    processor.gainReductionDb.store (0.0f);

    struct Step
    {
        double at;  // seconds after the reduction
        float held; // dB, within one blank's fall
    };

    // Held for 1.5 s, then 20 dB per second.
    const Step timeline[] = {
        { 0.5, 6.0f }, { 1.45, 6.0f }, { 1.6, 4.0f }, { 1.7, 2.0f }, { 1.75, 1.0f }, { 1.9, 0.0f }
    };

    double t = 10.0;
    for (const auto& step : timeline)
    {
        while (t + 1.0 / 60.0 <= 10.0 + step.at + 1e-9)
        {
            t += 1.0 / 60.0;
            screen->onFrame (t);
        }
        EXPECT_NEAR (screen->getGrHeldDb(), step.held, 20.0f / 60.0f + 1e-4f) << "at " << step.at << " s";
        if (step.at == 1.45)
        {
            EXPECT_EQ (screen->getGrText(), minus ("-6.0"));
        }
    }
    EXPECT_EQ (screen->getGrText(), "0.0");

    // A deeper reduction raises the reading at once; so does one collected between blanks.
    processor.gainReductionMinDb.store (-2.5f);
    screen->onFrame (t + 1.0 / 60.0);
    EXPECT_EQ (screen->getGrText(), minus ("-2.5"));
}

TEST_F (ScreenTest, AClickOnTheReadoutClearsTheHold)
{
    processor.gainReductionMinDb.store (-9.0f);
    screen->onFrame (1.0);
    ASSERT_EQ (screen->getGrText(), minus ("-9.0"));

    const auto box = screen->grReadoutArea();
    click (*screen, box.getCentre());
    EXPECT_EQ (screen->getGrText(), "0.0");
    EXPECT_FALSE (screen->isDragging());

    processor.gainReductionDb.store (-1.2f);
    screen->onFrame (1.0 + 1.0 / 60.0);
    EXPECT_EQ (screen->getGrText(), minus ("-1.2"));
}

TEST_F (ScreenTest, LoudnessTextsRefreshFourTimesASecond)
{
    struct Case
    {
        float lufs;
        const char* text;
    };
    const Case cases[] = {
        { -70.0f, "-" }, { -69.96f, "-70.0" }, { -14.04f, "-14.0" }, { -0.04f, "0.0" }, { 1.26f, "1.3" }
    };

    auto& meter = processor.loudnessMeter;
    double t = 1.0;
    screen->onFrame (t);

    for (const auto& c : cases)
    {
        meter.integrated.store (c.lufs);
        meter.momentary.store (c.lufs);
        meter.shortTerm.store (c.lufs);
        meter.loudnessRange.store (7.26f);
        t = frames (16, t + 1.0 / 60.0); // a little over 0.25 s
        // A missing value reads as a plain hyphen, a negative one with the typographic minus.
        const auto expected = juce::String (c.text) == "-" ? juce::String ("-") : minus (c.text);
        EXPECT_EQ (screen->getLoudnessTexts()[0], expected) << c.lufs;
        EXPECT_EQ (screen->getLoudnessTexts()[1], expected);
        EXPECT_EQ (screen->getLoudnessTexts()[2], expected);
        EXPECT_EQ (screen->getLoudnessTexts()[3], "7.3");
    }

    // Within a quarter second a change waits.
    meter.integrated.store (-9.0f);
    frames (5, t);
    EXPECT_NE (screen->getLoudnessTexts()[0], minus ("-9.0"));

    // A click on the strip asks the meter to start again and rebuilds the texts at the next blank.
    click (*screen, screen->loudnessStrip().getCentre());
    EXPECT_TRUE (meter.resetRequested.load());
    EXPECT_FALSE (screen->isDragging());
    screen->onFrame (t + 0.1);
    EXPECT_EQ (screen->getLoudnessTexts()[0], minus ("-9.0"));
}

TEST_F (ScreenTest, HoverReadoutNamesTimeLevelsReductionAndLoudness)
{
    pushFrames (800, -6.0f, -12.0f, -3.0f, -14.0f);
    frames (40, 1.0); // caught up with the newest frame

    const auto right = screen->plotRight();
    const auto sixSecondsBack = right - 720.0f * screen->columnStep();

    struct Case
    {
        float x;
        bool lineShown;
        const char* text;
    };
    const Case cases[] = {
        { right, true, "NOW   IN -6.0   OUT -12.0   GR -3.0   ST -14.0" },
        { right, false, "NOW   IN -6.0   OUT -12.0   GR -3.0" },
        { sixSecondsBack, true, "-6.0 S   IN -6.0   OUT -12.0   GR -3.0   ST -14.0" },
        { right - 60.0f * screen->columnStep(), true, "-0.5 S   IN -6.0   OUT -12.0   GR -3.0   ST -14.0" },
    };

    for (const auto& c : cases)
    {
        screen->setLoudnessLineShown (c.lineShown);
        EXPECT_EQ (screen->readoutAt (c.x), minus (c.text));
    }

    // Nothing recorded yet reads as silence.
    TamrickScreen fresh (processor);
    fresh.setSize (732, 516);
    EXPECT_EQ (fresh.readoutAt (right), "NOW   IN -inf   OUT -inf   GR 0.0   ST -");
}

TEST_F (ScreenTest, ViewSettingsComeFromTheStateAndFollowARestoredState)
{
    // Written without undo.
    screen->setGrRange (24.0f);
    screen->setLoudnessLineShown (false);
    EXPECT_FALSE (processor.undoManager().canUndo());
    EXPECT_EQ ((float) processor.apvts().state.getProperty ("grRange"), 24.0f);
    EXPECT_FALSE ((bool) processor.apvts().state.getProperty ("loudnessLine"));

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    // A new screen reads them; a range the switch does not offer keeps 12 dB.
    {
        TamrickScreen second (processor);
        EXPECT_EQ (second.getGrRange(), 24.0f);
        EXPECT_FALSE (second.isLoudnessLineShown());
    }
    processor.apvts().state.setProperty ("grRange", 10, nullptr);
    {
        TamrickScreen third (processor);
        EXPECT_EQ (third.getGrRange(), 12.0f);
    }

    // The host restores a state while the screen is open: it shows the restored settings.
    screen->setGrRange (6.0f);
    screen->setLoudnessLineShown (true);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (screen->getGrRange(), 24.0f);
    EXPECT_FALSE (screen->isLoudnessLineShown());

    // And from then on writes into the restored tree.
    screen->setGrRange (48.0f);
    EXPECT_EQ ((float) processor.apvts().state.getProperty ("grRange"), 48.0f);
}
} // namespace tamrick::test
