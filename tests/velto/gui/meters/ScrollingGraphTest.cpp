/*
 * Drives a scrolling level graph without a window or an audio device: samples go into a FIFO,
 * FrameDriver runs the graph's frame step, and synthetic mouse events call its handlers directly.
 * The frame step must run after feeding, since it moves the queued levels into the history that
 * the readout shows. Threshold drags are judged at the other end, in a small processor that counts
 * gestures and holds the parameter value. The fixture's fixed size makes one dB four pixels, and
 * the pointer distances rely on that.
 */
#include "velto/gui/meters/ScrollingGraph.h"
#include "../support/ControlFixture.h"
#include "../support/FrameDriver.h"
#include "../support/RecordingContext.h"
#include "../support/ThemeReset.h"
#include "support/Deadline.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using velto::FrameDriver;
using velto::test::mouseEvent;

/** A processor with one threshold parameter, -60..0 dB, default -18, that records its gestures. */
class ThresholdProcessor : public juce::AudioProcessor, private juce::AudioProcessorParameter::Listener
{
public:
    ThresholdProcessor()
    {
        // The processor takes ownership in addParameter, so the raw pointer is taken before
        // release() empties the unique_ptr. The pointer stays valid as long as the processor does.
        auto p = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "threshold", 1 }, "Threshold",
                                                              juce::NormalisableRange<float> (-60.0f, 0.0f), -18.0f);
        threshold = p.get();
        addParameter (p.release());
        threshold->addListener (this);
    }

    // The base class deletes its parameters only after this part of the object is gone, so the
    // listener has to leave here, while both still exist.
    ~ThresholdProcessor() override { threshold->removeListener (this); }

    // The overrides from here to setStateInformation only satisfy the abstract base class. The
    // tests use the processor for its parameter and process no audio.
    const juce::String getName() const override { return "Threshold"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioParameterFloat* threshold = nullptr;
    int gestureStarts = 0, gestureEnds = 0;

private:
    // Nothing to record here: the tests read the value from the parameter itself.
    void parameterValueChanged (int, float) override {}
    // The conditional yields the counter itself, not a copy, so the increment lands in the chosen
    // member. Equal counts mean that no gesture was left open.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? gestureStarts : gestureEnds); }
};

class ScrollingGraphTest : public ::testing::Test
{
protected:
    velto::test::ScopedThemeReset theme;
    velto::HistoryFifo fifo;
    // The graph keeps using the FIFO, so the FIFO is declared first and destroyed after it. The
    // 6.0 is the number of seconds across the plot: a quarter of the width reads as 1.5 s.
    velto::ScrollingGraph graph { fifo, 6.0 };
    ThresholdProcessor processor;
    juce::UndoManager undo;
    velto::test::FrameClock clock;

    void SetUp() override
    {
        fifo.prepare (48000.0);
        graph.setSize (724, 248); // plot (2, 4, 690, 240): 4 px per dB over -60..0
    }

    void attach() { graph.setThresholdParameter (processor.threshold, &undo); }
    // Computed afresh on each call, because the line moves with the parameter. A drag that starts
    // from an old y could miss it.
    float lineY() const { return graph.yForDb (FrameDriver::thresholdDb (graph)); }

    /** Queues frames of fixed levels as the audio thread would (400 samples per frame at 48 kHz). */
    void feed (int frames, float in, float out, float gain)
    {
        // 400 samples make one frame at 48 kHz, so 120 frames are one second. The input and output
        // are linear amplitudes while the gain is already in dB. The detector is fed -120, which
        // reads as -inf.
        for (int i = 0; i < frames * 400; ++i)
            fifo.accumulate (in, out, gain, -120.0f);
    }
};
} // namespace

TEST_F (ScrollingGraphTest, LayoutAndScale)
{
    EXPECT_EQ (FrameDriver::plot (graph), juce::Rectangle<float> (2, 4, 690, 240));
    // 30 dB below the top at 4 px per dB is 120 px, plus the plot's top at 4.
    EXPECT_FLOAT_EQ (graph.yForDb (-30.0f), 124.0f);
    EXPECT_FLOAT_EQ (graph.yForDb (12.0f), 4.0f) << "levels outside the scale sit on its edges";
    // The way back does not clamp: (264 - 4) / 4 = 65 dB below 0, past the lower end of the scale
    // at -60.
    EXPECT_FLOAT_EQ (graph.dbForY (264.0f), -65.0f) << "unclamped";

    graph.setSize (10, 6);
    // The size is smaller than the borders round the plot, and the plot then gets zero width and
    // height rather than negative ones.
    EXPECT_EQ (FrameDriver::plot (graph), juce::Rectangle<float> (2, 4, 0, 0));
    EXPECT_EQ (graph.dbForY (3.0f), 0.0f) << "a plot without height gives no division by zero";
    EXPECT_TRUE (graph.readoutAt (5.0f).startsWith ("now"));
}

TEST_F (ScrollingGraphTest, ReadoutNamesTheFrameUnderThePointer)
{
    // 720 frames are 6 s and fill the whole plot. As the levels never change, the readout does not
    // depend on exactly which frame is found. An amplitude of 0.5 is -6.02 dB and 0.25 is -12.04
    // dB.
    feed (720, 0.5f, 0.25f, -1.7f);
    FrameDriver::frame (graph, clock.next());

    const auto plot = FrameDriver::plot (graph);
    EXPECT_EQ (graph.readoutAt (plot.getRight()), "now   in -6.0   out -12.0   GR -1.7 dB");
    EXPECT_TRUE (graph.readoutAt (plot.getRight() - 0.25f * plot.getWidth()).startsWith ("-1.5 s   in"));

    // A gain range other than 0 changes the label from GR to gain. It is set back afterwards for
    // the readouts that follow.
    graph.gainRangeDb = 6.0f;
    EXPECT_TRUE (graph.readoutAt (plot.getRight()).endsWith ("   gain -1.7 dB"));
    graph.gainRangeDb = 0.0f;

    graph.setDetector (true, 0.0f, "sc", "Sidechain");
    EXPECT_EQ (graph.readoutAt (plot.getRight()), "now   sc -inf   GR -1.7 dB") << "a caption hides in and out";
    // The caption is passed again but the detector is off, so the caption alone must not hide the
    // in and out levels.
    graph.setDetector (false, 0.0f, "sc", "Sidechain");
    EXPECT_EQ (graph.readoutAt (plot.getRight()), "now   in -6.0   out -12.0   GR -1.7 dB");
}

TEST_F (ScrollingGraphTest, DragIsOneGestureAndShiftScales)
{
    attach();
    EXPECT_FLOAT_EQ (FrameDriver::thresholdDb (graph), -18.0f);
    EXPECT_TRUE (graph.getDescription().contains ("dashed threshold line"));

    const auto y = lineY();
    // 5 px off the line still counts as on it. The double-click test shows that 20 px does not.
    graph.mouseMove (mouseEvent (graph, { 300, y + 5 }));
    EXPECT_TRUE (FrameDriver::lineHovered (graph));
    EXPECT_EQ (FrameDriver::hoverX (graph), -1.0f) << "no readout near the line";
    EXPECT_TRUE (graph.getDescription().startsWith ("Threshold line: drag"));
    EXPECT_EQ (graph.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));

    graph.mouseDown (mouseEvent (graph, { 300, y }));
    // Ten moves of 4 px lower the value by 1 dB each. They have to stay within one gesture, so
    // that a host sees one change and not ten.
    for (int step = 1; step <= 10; ++step)
        graph.mouseDrag (mouseEvent (graph, { 300, y + 4.0f * (float) step }));
    graph.mouseUp (mouseEvent (graph, { 300, y + 40 }));

    EXPECT_NEAR (processor.threshold->get(), -28.0f, 0.01f) << "4 px per dB: 40 px down is 10 dB";
    EXPECT_EQ (processor.gestureStarts, 1);
    EXPECT_EQ (processor.gestureEnds, 1);

    // With Shift the value moves 0.15 dB per dB of pointer travel.
    const auto y2 = lineY();
    graph.mouseDown (mouseEvent (graph, { 300, y2 }));
    graph.mouseDrag (mouseEvent (graph, { 300, y2 - 40.0f }, juce::ModifierKeys::shiftModifier));
    graph.mouseUp (mouseEvent (graph, { 300, y2 - 40.0f }));
    // 40 px up is 10 dB of travel, scaled by 0.15 to 1.5 dB: -28 + 1.5 = -26.5.
    EXPECT_NEAR (processor.threshold->get(), -26.5f, 0.01f);

    // Dragging far past the end clamps to the range.
    const auto y3 = lineY();
    graph.mouseDown (mouseEvent (graph, { 300, y3 }));
    graph.mouseDrag (mouseEvent (graph, { 300, y3 - 1000.0f }));
    graph.mouseUp (mouseEvent (graph, { 300, y3 - 1000.0f }));
    // 1000 px would be 250 dB up from -26.5. The value stops exactly at the top of the range.
    EXPECT_EQ (processor.threshold->get(), 0.0f);
    EXPECT_EQ (processor.gestureStarts, 3);
}

TEST_F (ScrollingGraphTest, DoubleClickResetsAndAwayFromTheLineReads)
{
    attach();
    // The host call takes a normalised value from 0 to 1, hence the conversion. It opens no
    // gesture, so the counts below come from the double-click alone.
    processor.threshold->setValueNotifyingHost (processor.threshold->convertTo0to1 (-40.0f));
    EXPECT_FLOAT_EQ (FrameDriver::thresholdDb (graph), -40.0f);

    graph.mouseDoubleClick (mouseEvent (graph, { 300, lineY() + 20 }, {}, {}, 2));
    EXPECT_FLOAT_EQ (processor.threshold->get(), -40.0f) << "away from the line a double-click does nothing";

    graph.mouseDoubleClick (mouseEvent (graph, { 300, lineY() + 3 }, {}, {}, 2));
    EXPECT_FLOAT_EQ (processor.threshold->get(), -18.0f);
    EXPECT_EQ (processor.gestureStarts, 1);
    EXPECT_EQ (processor.gestureEnds, 1);

    // Away from the line the pointer reads the history.
    graph.mouseMove (mouseEvent (graph, { 100, 30 }));
    // At -18 dB the line lies at y = 76, so the pointer at 30 is far enough away to read the
    // history.
    EXPECT_EQ (FrameDriver::hoverX (graph), 100.0f);
    FrameDriver::frame (graph, clock.next());
    EXPECT_FALSE (FrameDriver::readout (graph).isEmpty());
    graph.mouseExit (mouseEvent (graph, { 800, 30 }));
    EXPECT_EQ (FrameDriver::hoverX (graph), -1.0f);
    EXPECT_TRUE (graph.getDescription().startsWith ("History: hover to read levels"));
}

TEST_F (ScrollingGraphTest, GridStrongOnlyAtMultiplesOfTwelve)
{
    // No threshold is attached and nothing hovers over the graph, so the glyphs on the canvas are
    // the grid labels and can simply be counted.
    const auto labels = [&] {
        velto::test::RecordingCanvas canvas (724, 248);
        graph.paint (canvas.g);
        return canvas.context.glyphs.size();
    };

    // Labels at 0, -12, -24, -36, -48, -60: 1 + 3 + 3 + 3 + 3 + 3 glyphs.
    EXPECT_EQ (labels(), 16u);
    graph.setRange (-30.0f, 6.0f);
    EXPECT_EQ (labels(), 1u + 3u + 3u) << "0, -12 and -24 only";

    // Equal ends give the scale no span, so a plain division by it would yield NaN or infinity.
    graph.setRange (-20.0f, -20.0f);
    velto::test::RecordingCanvas canvas (724, 248);
    graph.paint (canvas.g);
    for (const auto& fill : canvas.context.fills)
        EXPECT_TRUE (std::isfinite (fill.bounds.getY())) << "a degenerate scale draws no NaN";
}

TEST_F (ScrollingGraphTest, ClearingTheParameterDuringADragEndsItsGesture)
{
    ThresholdProcessor other;

    // The cast gives both list entries the same pointer type, without which the loop's list could
    // not be deduced. The two rounds cover removing the parameter and replacing it.
    for (auto* next : { (juce::AudioParameterFloat*) nullptr, other.threshold })
    {
        attach();
        const auto y = lineY();
        graph.mouseDown (mouseEvent (graph, { 300, y }));
        graph.mouseDrag (mouseEvent (graph, { 300, y + 8.0f }));

        graph.setThresholdParameter (next, &undo);
        // This move would take the value to -22 dB if the drag were still alive.
        graph.mouseDrag (mouseEvent (graph, { 300, y + 16.0f }));
        graph.mouseUp (mouseEvent (graph, { 300, y + 16.0f }));

        EXPECT_EQ (processor.gestureStarts, processor.gestureEnds) << "the gesture ends with its parameter";
        EXPECT_NEAR (processor.threshold->get(), -20.0f, 0.01f) << "only the drag before the change counts";
        EXPECT_EQ (other.gestureStarts, 0) << "the drag does not carry over to another parameter";
        EXPECT_FLOAT_EQ (other.threshold->get(), -18.0f);
        // The second round starts from the default again, so the same 8 px give the same -20 dB.
        processor.threshold->setValueNotifyingHost (processor.threshold->convertTo0to1 (-18.0f));
    }
    // One gesture per round, which rules out that the equal counts above were both zero.
    EXPECT_EQ (processor.gestureStarts, 2);
}

TEST_F (ScrollingGraphTest, ExtremeOrInfiniteRangesDrawABoundedGrid)
{
    const auto inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float minDb, maxDb;
        bool drawsGrid;
    } cases[] = {
        { -1.0e9f, 1.0e9f, true },
        { -inf, 0.0f, false },
        { -60.0f, inf, false },
        { -3.0e38f, 3.0e38f, false }, // a span past the float's range
    };

    for (const auto& c : cases)
    {
        const velto::test::ScopedDeadline deadline (20.0, "the scrolling graph's grid loop");
        graph.setRange (c.minDb, c.maxDb);
        velto::test::RecordingCanvas canvas (724, 248);
        graph.paint (canvas.g);

        EXPECT_LT (canvas.context.fills.size(), 5000u) << c.minDb << " " << c.maxDb;
        EXPECT_EQ (! canvas.context.fills.empty(), c.drawsGrid) << c.minDb << " " << c.maxDb;
        for (const auto& fill : canvas.context.fills)
            ASSERT_TRUE (std::isfinite (fill.bounds.getY()) && std::isfinite (fill.bounds.getHeight()));
    }
}
