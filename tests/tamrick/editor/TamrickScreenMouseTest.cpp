// The ceiling line under the mouse and the wheel: one gesture and one undo step per edit, the
// fine mode, the range limits, the reset, and the hit areas with their help texts.

#include "ScreenFixture.h"

namespace tamrick::test
{
namespace
{
    const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
    const juce::ModifierKeys shiftLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };

    // The braces zero the other fields, so there is no horizontal, reversed or inertial movement
    // unless a test sets it.
    juce::MouseWheelDetails wheelOf (float deltaY, bool smooth)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        details.isSmooth = smooth;
        return details;
    }
} // namespace

// The drag is relative to the press: 100 px are 100 x 33 / 250 = 13.2 dB, from -1 to -14.2,
// whether the press is on the line or 5 px beside it. With Shift the same way counts 0.15 times,
// 1.98 dB.
TEST_F (ScreenTest, DraggingTheLineIsOneGestureAndOneUndoStep)
{
    struct Case
    {
        const char* name;
        juce::Point<float> press; // relative to the line at the left end of the plot, or the handle
        bool fromHandle;
        juce::ModifierKeys mods;
        float expected;
    };

    // 516 px high: 250 px for 33 dB.
    const Case cases[] = {
        { "line, 100 px down", { 0, 0 }, false, left, -1.0f - 100.0f * 33.0f / 250.0f },
        { "line, 5 px off, 100 px down", { 0, 5 }, false, left, -1.0f - 100.0f * 33.0f / 250.0f },
        { "handle, Shift, 100 px down", { 0, 0 }, true, shiftLeft, -1.0f - 1.98f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor.undoManager().clearUndoHistory();
        // The undo at the end of a case brings the ceiling back to -1, which the next case needs
        // as its start.
        ASSERT_NEAR (ceilingParam(), -1.0f, 1e-5f);

        const auto yc = screen->yForDb (-1.0f);
        // The handle is pressed 4 px off its centre, so a line that jumped to the pointer or a
        // press that needed the exact centre would show.
        const auto from =
            (c.fromHandle ? screen->handleCentre().translated (4.0f, 0.0f) : juce::Point<float> (200.0f, yc)) + c.press;
        GestureRecorder recorder (processor);

        screen->mouseDown (mouseEvent (*screen, from, c.mods, from));
        EXPECT_TRUE (screen->isDragging());
        EXPECT_TRUE (screen->getProperties()["veltoHelp"].toString().startsWith ("Ceiling:"));
        // Ten events of 10 px, measured from the same press point, have to add up to 100 px within
        // a single gesture.
        for (int step = 1; step <= 10; ++step)
            screen->mouseDrag (mouseEvent (*screen, from.translated (0.0f, 10.0f * (float) step), c.mods, from));
        screen->mouseUp (mouseEvent (*screen, from.translated (0.0f, 100.0f), c.mods.withoutMouseButtons(), from));

        EXPECT_FALSE (screen->isDragging());
        EXPECT_NEAR (ceilingParam(), c.expected, 0.01f);
        EXPECT_NEAR (screen->getCeilingDb(), c.expected, 0.01f);
        EXPECT_EQ (recorder.joined(), "+ceiling -ceiling");
        EXPECT_EQ (processor.undoManager().getUndoDescriptions().size(), 1);

        processor.undoManager().undo();
        EXPECT_NEAR (ceilingParam(), -1.0f, 1e-4f);
    }
}

TEST_F (ScreenTest, ADragStopsAtTheRangeAndComesBackAtOnce)
{
    const juce::Point<float> from (200.0f, screen->yForDb (-1.0f));
    screen->mouseDown (mouseEvent (*screen, from, left, from));
    // 2000 px would be 264 dB, far beyond the range, so the value is held at -30.
    screen->mouseDrag (mouseEvent (*screen, from.translated (0, 2000), left, from));
    EXPECT_EQ (ceilingParam(), -30.0f);

    // Up 10 px from there: 10 px worth above -30, the overshoot is not collected.
    screen->mouseDrag (mouseEvent (*screen, from.translated (0, 1990), left, from));
    EXPECT_NEAR (ceilingParam(), -30.0f + 10.0f * 33.0f / 250.0f, 1e-3f);

    screen->mouseDrag (mouseEvent (*screen, from.translated (0, -3000), left, from));
    EXPECT_EQ (ceilingParam(), 0.0f);
    screen->mouseUp (mouseEvent (*screen, from, {}, from));
}

TEST_F (ScreenTest, PressesStartADragOnlyOnTheLineOrHandle)
{
    const auto yc = screen->yForDb (-1.0f);
    struct Case
    {
        juce::Point<float> at;
        bool drags;
    };
    const Case cases[] = {
        { screen->handleCentre(), true },
        { { 300.0f, yc - 5.5f }, true },
        { { 300.0f, yc + 7.0f }, false },
        { { 40.0f, yc }, false },                       // left of the plot
        { screen->loudnessStrip().getCentre(), false }, // the strip restarts the measurement
        { { 300.0f, 300.0f }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.at.toString());
        GestureRecorder recorder (processor);
        click (*screen, c.at);
        // A press on the line opens and closes a gesture even without movement, while the value
        // stays exactly at -1, as checked after the loop.
        EXPECT_EQ (recorder.joined(), c.drags ? "+ceiling -ceiling" : "");
        EXPECT_FALSE (screen->isDragging());
    }
    EXPECT_EQ (ceilingParam(), -1.0f);
}

TEST_F (ScreenTest, DoubleClickRestoresTheDefaultOnTheLineOnly)
{
    auto& param = *processor.apvts().getParameter ("ceiling");
    param.setValueNotifyingHost (param.convertTo0to1 (-6.0f));
    ASSERT_EQ (screen->getCeilingDb(), -6.0f);
    // Taken after the parameter was set, because the line has moved to -6 dB and the hit area with
    // it.
    const auto yc = screen->yForDb (-6.0f);

    screen->mouseDoubleClick (mouseEvent (*screen, { 300.0f, yc + 40.0f }, {}, {}, 2));
    EXPECT_EQ (ceilingParam(), -6.0f);
    // Also shows that setting the start value above left no undo step, so the single step counted
    // below belongs to the reset.
    EXPECT_FALSE (processor.undoManager().canUndo());

    screen->mouseDoubleClick (mouseEvent (*screen, { 300.0f, yc + 2.0f }, {}, {}, 2));
    EXPECT_NEAR (ceilingParam(), -1.0f, 1e-5f);
    EXPECT_EQ (processor.undoManager().getUndoDescriptions().size(), 1);
    processor.undoManager().undo();
    EXPECT_NEAR (ceilingParam(), -6.0f, 1e-4f);
}

// After the release there are three pairs: first click, second press, reset. While held, the reset
// joins the gesture of the second press, which leaves two. Either way there is one undo step, as
// the presses that change nothing add none.
TEST_F (ScreenTest, ADoubleClickOnTheLineIsOneGesturePerEditNeverNested)
{
    // JUCE calls mouseDoubleClick after the second release; a host or platform that reports
    // it while the second press is still held must not see a gesture inside the press's one.
    struct Case
    {
        const char* name;
        bool whileHeld;
        const char* gestures;
    };
    const Case cases[] = {
        { "after the second release", false, "+ceiling -ceiling +ceiling -ceiling +ceiling -ceiling" },
        { "while the second press is held", true, "+ceiling -ceiling +ceiling -ceiling" },
    };

    auto& param = *processor.apvts().getParameter ("ceiling");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        param.setValueNotifyingHost (param.convertTo0to1 (-6.0f));
        processor.undoManager().clearUndoHistory();
        const juce::Point<float> at (300.0f, screen->yForDb (-6.0f) + 2.0f);
        GestureRecorder recorder (processor);

        click (*screen, at);
        screen->mouseDown (mouseEvent (*screen, at, left, at, 2));
        if (c.whileHeld)
            screen->mouseDoubleClick (mouseEvent (*screen, at, left, at, 2));
        screen->mouseUp (mouseEvent (*screen, at, {}, at, 2));
        if (! c.whileHeld)
            screen->mouseDoubleClick (mouseEvent (*screen, at, {}, at, 2));

        EXPECT_EQ (recorder.joined(), c.gestures);
        EXPECT_NEAR (ceilingParam(), -1.0f, 1e-5f);
        EXPECT_EQ (processor.undoManager().getUndoDescriptions().size(), 1);
        processor.undoManager().undo();
        EXPECT_NEAR (ceilingParam(), -6.0f, 1e-4f);
    }
}

// Here 0.234375 is one notch. A plain notch goes to the next whole dB (-1.3 to -1.0) and Shift
// moves by 0.1 dB. Stepped events count at least one notch, however small; smooth ones are summed
// until they fill a notch.
TEST_F (ScreenTest, WheelStepsTheCeilingAnywhere)
{
    struct Case
    {
        const char* name;
        float start;
        std::vector<float> deltas;
        bool smooth;
        juce::ModifierKeys mods;
        float expected;
        int undoSteps;
    };
    const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };
    // Smooth events of 0.1 reach 0.3 on the third, one notch with 0.066 left over; the fourth
    // makes 0.166, too little for another. In the reversal, 0.2, -0.1 and 0.2 would sum to 0.3 and
    // step, but each change of direction discards what was collected.
    const Case cases[] = {
        { "one notch up", -1.3f, { 0.234375f }, false, {}, -1.0f, 1 },
        { "one notch up, Shift", -1.3f, { 0.234375f }, false, shift, -1.2f, 1 },
        { "two notches in one event", -3.0f, { 0.46875f }, false, {}, -1.0f, 1 },
        { "a small stepped delta is one notch", -5.0f, { -0.01f }, false, {}, -6.0f, 1 },
        { "smooth 0.1: one notch on the third event", -4.0f, { 0.1f, 0.1f, 0.1f, 0.1f }, true, {}, -3.0f, 1 },
        { "smooth reversal drops the rest", -4.0f, { 0.2f, -0.1f, 0.2f }, true, {}, -4.0f, 0 },
        { "at the top nothing moves", 0.0f, { 0.234375f }, false, {}, 0.0f, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new screen for each case, so that a remainder collected from smooth events can't carry
        // over into the next one.
        TamrickScreen fresh (processor);
        fresh.setSize (732, 516);
        auto& param = *processor.apvts().getParameter ("ceiling");
        param.setValueNotifyingHost (param.convertTo0to1 (c.start));
        processor.undoManager().clearUndoHistory();

        for (auto d : c.deltas)
            fresh.mouseWheelMove (mouseEvent (fresh, { 300.0f, 300.0f }, c.mods), wheelOf (d, c.smooth));

        EXPECT_NEAR (ceilingParam(), c.expected, 1e-4f);
        EXPECT_EQ (processor.undoManager().getUndoDescriptions().size(), c.undoSteps);
    }
}

TEST_F (ScreenTest, HelpAndHoverFollowThePointer)
{
    const auto helpText = [this] { return screen->getProperties()["veltoHelp"].toString(); };
    EXPECT_TRUE (helpText().startsWith ("Peaks:"));
    EXPECT_EQ (screen->getDescription(), helpText());

    screen->mouseMove (mouseEvent (*screen, { 300.0f, screen->yForDb (-1.0f) + 3.0f }));
    EXPECT_TRUE (screen->isPointerOverCeiling());
    EXPECT_TRUE (helpText().startsWith ("Ceiling:"));
    // A negative hover position means that there is no readout; over the ceiling line the line
    // takes precedence.
    EXPECT_LT (screen->getHoverX(), 0.0f);

    screen->mouseMove (mouseEvent (*screen, screen->loudnessStrip().getCentre()));
    EXPECT_TRUE (screen->isPointerOverLoudnessStrip());
    EXPECT_TRUE (helpText().startsWith ("Loudness (EBU R128)"));

    screen->mouseMove (mouseEvent (*screen, { 300.0f, 300.0f }));
    EXPECT_TRUE (helpText().startsWith ("Peaks:"));
    EXPECT_EQ (screen->getHoverX(), 300.0f);
    // The move only stores the position; the hover text is written on the next frame.
    screen->onFrame (1.0);
    EXPECT_TRUE (screen->getHoverText().contains (" S   IN ")) << screen->getHoverText();

    // Above the plot there is no hover readout.
    screen->mouseMove (mouseEvent (*screen, { 300.0f, 5.0f }));
    EXPECT_LT (screen->getHoverX(), 0.0f);
    // Leaving the plot empties the text at once, without waiting for a frame.
    EXPECT_TRUE (screen->getHoverText().isEmpty());

    // Sets the hover position again, so that the exit has something to clear.
    screen->mouseMove (mouseEvent (*screen, { 300.0f, 300.0f }));
    screen->mouseExit (mouseEvent (*screen, { 900.0f, 300.0f }));
    EXPECT_LT (screen->getHoverX(), 0.0f);
    EXPECT_FALSE (screen->isPointerOverCeiling());
}
} // namespace tamrick::test
