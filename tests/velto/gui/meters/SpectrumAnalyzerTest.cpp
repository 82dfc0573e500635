/*
 * Feeds sine blocks into the analyzer's pre and post FIFOs, advances it by frame steps of fixed
 * length, and checks the traces, the peak search, the settings menu and the painted grid. Audio is
 * pushed before a step, and the step is also what applies a changed view to the feeds. The
 * analyzer settings and the theme are shared by all analyzers, so the fixture resets both around
 * each test. The expected pixel positions follow from a logarithmic axis from 20 Hz to 20 kHz with
 * one display point per two pixels.
 */
#include "velto/gui/meters/SpectrumAnalyzer.h"
#include "../support/FrameDriver.h"
#include "../support/RecordingContext.h"
#include "../support/ThemeReset.h"
#include "support/AllocationCounter.h"
#include "support/Deadline.h"
#include "velto/gui/meters/AnalyzerSettings.h"
#include "velto/gui/toolkit/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using S = velto::AnalyzerSettings;
using velto::FrameDriver;
using velto::SpectrumAnalyzer;

// Matches the 800 samples that pushSine queues at 48 kHz, so audio and display time advance
// together.
constexpr float frameDt = 1.0f / 60.0f;

// Settings live outside the analyzers and would leak from test to test. Resetting on entry guards
// against what ran before, and resetting on exit protects what runs next, even when an assertion
// leaves the test early.
struct ScopedSettingsReset
{
    ScopedSettingsReset() { S::reset(); }
    ~ScopedSettingsReset() { S::reset(); }
};

/** Pushes 800 samples (a 60th of a second at 48 kHz) of a sine into a FIFO as a processor would. */
void pushSine (velto::AnalyzerFifo& fifo, float hz, float amplitude, long long& n)
{
    juce::AudioBuffer<float> block (2, 800);
    for (int i = 0; i < block.getNumSamples(); ++i, ++n)
    {
        // The running index n belongs to the caller and carries on across blocks, so the phase has
        // no jump at the block edges, which would spread energy over the spectrum. The sum is done
        // in double because n keeps growing.
        const auto v = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) n / 48000.0);
        block.setSample (0, i, v);
        block.setSample (1, i, v);
    }
    fifo.push (block);
}

std::vector<juce::String> itemTexts (const juce::PopupMenu& menu)
{
    // Separators have no text of their own, so they become "--" and their places can be compared
    // along with the items.
    std::vector<juce::String> texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.push_back (it.getItem().isSeparator ? juce::String ("--") : it.getItem().text);
    return texts;
}

// Runs the first item with this text as a click would, without opening the menu. A text that is
// not found fails the test, so a renamed item can't pass unnoticed.
void runItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
            return it.getItem().action();
    FAIL() << "no item " << text;
}

class SpectrumAnalyzerTest : public ::testing::Test
{
protected:
    ScopedSettingsReset settings;
    velto::test::ScopedThemeReset theme;
    // The analyzers in the tests hold pointers to these FIFOs. As members of the fixture they
    // outlive the analyzers, whose destruction still switches the feeds off.
    velto::AnalyzerFifo preFifo, postFifo;
    long long preIndex = 0, postIndex = 0;

    void SetUp() override
    {
        preFifo.sampleRate = 48000.0;
        postFifo.sampleRate = 48000.0;
    }

    /** Frames of a sine through the post feed, each followed by the analyzer's frame step. */
    void runPost (SpectrumAnalyzer& analyzer, int frames, float hz = 1000.0f, float amplitude = 0.5f)
    {
        for (int i = 0; i < frames; ++i)
        {
            // One block per step keeps the feed from running dry or piling up, so the trace builds
            // up as it would with live audio.
            pushSine (postFifo, hz, amplitude, postIndex);
            FrameDriver::step (analyzer, frameDt);
        }
    }
};
} // namespace

TEST_F (SpectrumAnalyzerTest, OnePointPerTwoPixelsSpanningTheAxis)
{
    // Points are 2 px apart and an odd width rounds up: 601 px need 301 points, which span 602 px.
    // The engine's axis therefore reaches one pixel past the view, and its top frequency is 20000
    // * 1000^(1/601), about 20231 Hz. Keeping 20000 there would shift the curve slightly against
    // the grid.
    for (auto [width, points, top] :
         { std::tuple { 600, 300, 20000.0f }, std::tuple { 601, 301, 20000.0f * std::pow (1000.0f, 1.0f / 601.0f) } })
    {
        SpectrumAnalyzer analyzer (nullptr, &postFifo);
        analyzer.setSize (width, 200);
        EXPECT_EQ (analyzer.numPoints, points);

        pushSine (postFifo, 1000.0f, 0.5f, postIndex);
        // The engine's points and top frequency are checked after a frame step, which brings the
        // engine in line with the new width.
        FrameDriver::step (analyzer, frameDt);
        EXPECT_EQ (analyzer.post.engine.points.size(), (size_t) points);
        EXPECT_NEAR (analyzer.post.engine.maxHz, top, top * 1.0e-5f) << width;
    }
}

TEST_F (SpectrumAnalyzerTest, ViewsChooseTracesAndSwitchTheirFeeds)
{
    {
        // The inner scope ends the analyzer's life before the check that its destructor switched
        // the feeds off.
        SpectrumAnalyzer analyzer (&preFifo, &postFifo);
        analyzer.setSize (400, 200);
        EXPECT_TRUE (preFifo.enabled && postFifo.enabled);

        S::setView (S::View::preOnly);
        EXPECT_TRUE (analyzer.showsPre());
        EXPECT_FALSE (analyzer.showsPost());
        // showsPre and showsPost follow the setting at once, but the FIFOs are switched by the
        // next step, so a step comes before each look at them.
        FrameDriver::step (analyzer, frameDt);
        EXPECT_FALSE (postFifo.enabled) << "a hidden trace's feed stops";

        S::setView (S::View::off);
        FrameDriver::step (analyzer, frameDt);
        EXPECT_FALSE (preFifo.enabled || postFifo.enabled);

        // Coming back from off also has to switch the feeds on again.
        S::setView (S::View::prePost);
        FrameDriver::step (analyzer, frameDt);
        EXPECT_TRUE (preFifo.enabled && postFifo.enabled);
    }
    EXPECT_FALSE (preFifo.enabled || postFifo.enabled) << "destruction switches the feeds off";

    // With one feed, its trace shows in every view but off.
    SpectrumAnalyzer postOnly (nullptr, &postFifo);
    // With a single feed there is nothing to choose between, so even the pre-only view shows the
    // post trace. Only off hides it.
    for (auto [view, shown] : { std::pair { S::View::prePost, true }, std::pair { S::View::postOnly, true },
                                std::pair { S::View::preOnly, true }, std::pair { S::View::off, false } })
    {
        S::setView (view);
        EXPECT_EQ (postOnly.showsPost(), shown) << (int) view;
        EXPECT_FALSE (postOnly.showsPre());
    }
}

TEST_F (SpectrumAnalyzerTest, MenuListsTheSettingsAndActsOnEveryAnalyzer)
{
    SpectrumAnalyzer both (&preFifo, &postFifo), single (nullptr, &postFifo);

    const std::vector<juce::String> expected { "Show pre + post",
                                               "Show post only",
                                               "Show pre only",
                                               "Off",
                                               "--",
                                               "Freeze",
                                               "Speed: slow",
                                               "Speed: medium (default)",
                                               "Speed: fast",
                                               "--",
                                               "Range: default",
                                               "Range: 60 dB",
                                               "Range: 90 dB",
                                               "Range: 120 dB",
                                               "--",
                                               "Slope: 0 dB/oct",
                                               "Slope: 3 dB/oct",
                                               "Slope: 4.5 dB/oct (default)",
                                               "Slope: 6 dB/oct",
                                               "--",
                                               "Reset analyzer" };
    EXPECT_EQ (itemTexts (both.createSettingsMenu()), expected);

    const auto singleItems = itemTexts (single.createSettingsMenu());
    // With one feed the four view items shrink to two, as pre and post cannot be told apart.
    EXPECT_EQ (singleItems[0], "Show");
    EXPECT_EQ (singleItems[1], "Off");

    runItem (both.createSettingsMenu(), "Range: 60 dB");
    // The item was run from the other analyzer's menu. The top of the scale stays at 6 dB, so a 60
    // dB range ends at 6 - 60 = -54.
    EXPECT_EQ (single.shownAxis().minDb, -54.0f) << "every analyzer follows";
    runItem (both.createSettingsMenu(), "Freeze");
    EXPECT_TRUE (S::frozen());
    runItem (both.createSettingsMenu(), "Slope: 3 dB/oct");

    int ticked = 0;
    // The iterator walks the menu it is given, so the menu is kept in a variable that outlives the
    // loop.
    const auto menu = single.createSettingsMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        ticked += it.getItem().isTicked ? 1 : 0;
    EXPECT_EQ (ticked, 5) << "view, freeze, speed, range and slope";

    runItem (both.createSettingsMenu(), "Reset analyzer");
    EXPECT_FALSE (S::frozen());
    // 0 is the stored value for the default range, not a range without height.
    EXPECT_EQ (S::rangeDb(), 0.0f);
    EXPECT_EQ (S::tiltDb(), 4.5f);
}

TEST_F (SpectrumAnalyzerTest, HoverFindsAndRefinesThePeakUnderThePointer)
{
    SpectrumAnalyzer analyzer (nullptr, &postFifo);
    analyzer.setSize (600, 200);
    // 40 frames are 32000 samples, about two thirds of a second, which lets the trace settle
    // before its level is compared.
    runPost (analyzer, 40);

    // The position of 1 kHz on the logarithmic axis: 600 * ln(50) / ln(1000) is about 339.8 px.
    const auto x1k = 600.0f * std::log (1000.0f / 20.0f) / std::log (1000.0f);
    analyzer.setHoverX (x1k + 10.0f);
    ASSERT_TRUE (analyzer.hoverPeak.has_value());
    // Neighbouring points near 1 kHz lie about 23 Hz apart, so half a hertz is only reached by
    // refining the peak between the points. The pointer is 10 px off on purpose.
    EXPECT_NEAR (analyzer.hoverPeak->hz, 1000.0f, 0.5f);
    EXPECT_NEAR (analyzer.hoverPeak->db, -6.02f, 0.1f) << "the level is untilted";
    EXPECT_NEAR (analyzer.hoverPeak->x, x1k, 0.1f);
    // Two pixels per point: 339.8 / 2 gives index 169.
    EXPECT_EQ (analyzer.hoverIndex, (int) (analyzer.hoverPeak->x / 2.0f));

    // 0.4 octave is about 24 px at this width, so a pointer 8 px to the left still finds the tone.
    // At x = 50 it is some 290 px away.
    const auto near = analyzer.findPeakNear (x1k - 8.0f, 0.4f);
    ASSERT_TRUE (near.has_value());
    EXPECT_NEAR (near->hz, 1000.0f, 0.5f);
    EXPECT_FALSE (analyzer.findPeakNear (50.0f, 0.4f).has_value()) << "nothing near 40 Hz";

    // The hold curve fades in while hovering and out when the pointer leaves.
    FrameDriver::step (analyzer, 0.1f);
    EXPECT_GT (analyzer.holdFade, 0.5f);
    analyzer.setHoverX (std::nullopt);
    EXPECT_FALSE (analyzer.hoverPeak.has_value());
    EXPECT_EQ (analyzer.hoverIndex, -1);
    // 80 frames are a good second. A fade that only approaches its target would not be exactly 0
    // by then, so the equality below depends on the final snap.
    for (int i = 0; i < 80; ++i)
        FrameDriver::step (analyzer, frameDt);
    EXPECT_EQ (analyzer.holdFade, 0.0f) << "snapped once within 0.0001";
}

TEST_F (SpectrumAnalyzerTest, HoverPeakKeepsSmallMovesOfFrequencyAndLevel)
{
    SpectrumAnalyzer analyzer (nullptr, &postFifo);
    analyzer.setSize (600, 200);
    runPost (analyzer, 40);
    const auto x1k = 600.0f * std::log (1000.0f / 20.0f) / std::log (1000.0f);
    analyzer.setHoverX (x1k);
    ASSERT_TRUE (analyzer.hoverPeak.has_value());
    // A copy, because refreshHover writes to the analyzer's own peak in the loop below.
    const auto found = *analyzer.hoverPeak;

    // The stored peak differs from what the search finds by an octave fraction and some dB.
    const struct
    {
        // The cases bracket the limits: 1/30 octave is kept and 1/20 is not, 0.9 dB is kept and
        // 1.1 is not. This holds the readout still under small changes of the trace. In the fourth
        // case the level moved by only 0.5 dB but is replaced too, because a new frequency brings
        // its own level.
        float octaves, db;
        bool keepsHz, keepsDb;
    } cases[] = {
        { 1.0f / 30.0f, 0.9f, true, true },    { -1.0f / 30.0f, -0.9f, true, true },
        { 1.0f / 30.0f, 1.1f, true, false },   { 1.0f / 20.0f, 0.5f, false, false },
        { -1.0f / 20.0f, 0.0f, false, false },
    };

    for (const auto& c : cases)
    {
        auto stored = found;
        // Octaves become a factor: 1/30 octave up is 2^(1/30), about 1.023, so 1000 Hz turns into
        // about 1023 Hz.
        stored.hz = found.hz * std::pow (2.0f, c.octaves);
        stored.db = found.db + c.db;
        analyzer.hoverPeak = stored;
        // No frame step runs in between, so the trace is unchanged and the search finds the same
        // peak as before. What differs afterwards comes from the stored values alone.
        analyzer.refreshHover();

        ASSERT_TRUE (analyzer.hoverPeak.has_value());
        EXPECT_FLOAT_EQ (analyzer.hoverPeak->hz, c.keepsHz ? stored.hz : found.hz) << c.octaves << " " << c.db;
        EXPECT_FLOAT_EQ (analyzer.hoverPeak->db, c.keepsDb ? stored.db : found.db) << c.octaves << " " << c.db;
    }
}

TEST_F (SpectrumAnalyzerTest, PeakSearchRulesOverDisplayPoints)
{
    SpectrumAnalyzer analyzer (nullptr, &postFifo);
    analyzer.setSize (600, 180); // 10 octaves over 600 px: radius 12 points at 0.4 octave, prominence 15
    runPost (analyzer, 10);

    // The scale runs from 6 dB at the top to -84 at the bottom, so 180 px give 2 px per dB and -30
    // dB lies at y = 72.
    const auto yOf = [] (float db) { return 180.0f * (6.0f - db) / 90.0f; };
    std::vector<float> points (300, -70.0f);

    // Two equal peaks at the same distance from the pointer: the lower index wins.
    points[100] = points[110] = -30.0f;
    // The last argument is the index of the previous peak, and -1 stands for none, so stickiness
    // plays no part here.
    auto peak = analyzer.pickPeak (points, false, 210.0f, 0.4f, -1);
    ASSERT_TRUE (peak.has_value());
    EXPECT_LT (peak->hz, 220.0f) << "refined around point 100 (202 Hz), not 110 (253 Hz)";

    // Stickiness: a new peak 2 dB better in score does not take over; 3 dB does.
    std::vector<float> sticky (300, -70.0f);
    sticky[100] = -30.0f;
    sticky[104] = -26.0f; // 4 points from the pointer: score -28 against -30
    // The pointer at 200 px is on point 100, whose score is its level of -30. Distance costs half
    // a dB per point: point 104 scores -26 - 4 * 0.5 = -28, only 2 dB better.
    peak = analyzer.pickPeak (sticky, false, 200.0f, 0.4f, 100);
    ASSERT_TRUE (peak.has_value());
    EXPECT_FLOAT_EQ (peak->y, yOf (-30.0f)) << "the previous peak holds";
    // The score rises to -27, a lead of 3 dB, which is enough to take over from the previous peak.
    sticky[104] += 1.0f;
    peak = analyzer.pickPeak (sticky, false, 200.0f, 0.4f, 100);
    ASSERT_TRUE (peak.has_value());
    EXPECT_FLOAT_EQ (peak->y, yOf (sticky[104]));

    // A peak within 4 px of the bottom, or one without 3 dB of prominence, is no peak.
    std::vector<float> low (300, -90.0f);
    // The peak stands 7 dB above its surroundings, so its prominence is sufficient and only the
    // distance from the bottom can reject it.
    low[100] = -83.0f; // y = 178 > 176
    EXPECT_FALSE (analyzer.pickPeak (low, false, 200.0f, 0.4f, -1).has_value());
    std::vector<float> gentle (300, -50.0f);
    // 2.5 dB above the floor, just short of the 3 dB needed, and well clear of the bottom edge.
    gentle[100] = -47.5f;
    EXPECT_FALSE (analyzer.pickPeak (gentle, false, 200.0f, 0.4f, -1).has_value());

    // Too few points.
    analyzer.setSize (14, 180);
    EXPECT_FALSE (analyzer.pickPeak (std::vector<float> (7, -10.0f), false, 6.0f, 0.4f, -1).has_value());
}

TEST (SpectrumAnalyzer, FormatHzRoundsHalvesAwayFromZero)
{
    // The expected texts have three significant digits, so the number of decimals falls as the
    // value grows within a unit. 57.25 and 440.5 are exact in binary and thus true halves:
    // rounding halves to even would give 57.2 and 440.
    const std::pair<float, const char*> cases[] = {
        { 57.25f, "57.3 Hz" },   { 12.5f, "12.5 Hz" },    { 440.4f, "440 Hz" },     { 440.5f, "441 Hz" },
        { 2500.0f, "2.50 kHz" }, { 1234.5f, "1.23 kHz" }, { 12345.0f, "12.3 kHz" }, { 12350.0f, "12.4 kHz" },
    };
    for (const auto& [hz, text] : cases)
        EXPECT_EQ (SpectrumAnalyzer::formatHz (hz), juce::String (text)) << hz;
}

TEST_F (SpectrumAnalyzerTest, PaintsTracesAndGridInEverySkin)
{
    SpectrumAnalyzer analyzer (&preFifo, &postFifo);
    analyzer.setSize (300, 150);
    for (int i = 0; i < 20; ++i)
    {
        pushSine (preFifo, 500.0f, 0.8f, preIndex);
        pushSine (postFifo, 500.0f, 0.4f, postIndex);
        FrameDriver::step (analyzer, frameDt);
    }
    // The colours below are compared exactly, so the trace must have faded in completely first. At
    // a lower presence its alpha could differ.
    ASSERT_EQ (analyzer.post.engine.presence, 1.0f);

    for (auto skin : { velto::Skin::instrument, velto::Skin::dark, velto::Skin::onyx })
    {
        // The same analyzer is painted in one skin after another, so a colour kept from an earlier
        // skin would show up here.
        velto::Theme::apply (skin, {});
        velto::test::RecordingCanvas canvas (300, 150);
        analyzer.paint (canvas.g);
        EXPECT_FALSE (canvas.context.glyphs.empty()) << "grid labels";
        int gradients = 0;
        for (const auto& fill : canvas.context.fills)
            gradients += fill.isGradient ? 1 : 0;
        EXPECT_GE (gradients, 2) << "the post trace's fill and stroke";

        // The pre trace lies under it as a faint ghost.
        const auto ghost = [&] (float alpha) {
            const auto colour = velto::Theme::screen().highlight.withAlpha (alpha);
            // Counting only flat fills of this exact colour tells the ghost apart from the
            // gradients of the post trace and from the grid.
            return std::count_if (canvas.context.fills.begin(), canvas.context.fills.end(),
                                  [&] (const auto& f) { return ! f.isGradient && f.colour == colour; });
        };
        EXPECT_EQ (ghost (0.045f), 1) << "fill";
        EXPECT_EQ (ghost (0.16f), 1) << "stroke";
    }

    // Range 60 dB: lines and labels follow, the step stays 12 dB.
    S::setRangeDb (60.0f);
    const auto axis = analyzer.shownAxis();
    EXPECT_EQ (axis.minDb, -54.0f);
    EXPECT_EQ (axis.maxDb, 6.0f);
}

TEST_F (SpectrumAnalyzerTest, FramesAllocateNothingOnceSized)
{
    SpectrumAnalyzer analyzer (&preFifo, &postFifo);
    analyzer.setSize (600, 200);
    pushSine (preFifo, 1000.0f, 0.5f, preIndex);
    pushSine (postFifo, 1000.0f, 0.5f, postIndex);
    // The first step may allocate while buffers take their size. It runs before counting starts,
    // with both feeds filled so that both traces are prepared.
    FrameDriver::step (analyzer, frameDt);

    int allocations = 0;
    for (int i = 0; i < 30; ++i)
    {
        pushSine (preFifo, 1000.0f, 0.5f, preIndex);
        pushSine (postFifo, 1000.0f, 0.5f, postIndex);
        velto::test::ScopedAllocationCounter counter; // the frame step only, not the test's own buffers
        FrameDriver::step (analyzer, frameDt);
        // The count is read while the counter is still in scope, and added up so that a single
        // allocation in any of the 30 frames is noticed.
        allocations += counter.count();
    }
    EXPECT_EQ (allocations, 0);
}

TEST_F (SpectrumAnalyzerTest, DegenerateAxisDrawsNothingScaled)
{
    SpectrumAnalyzer analyzer (nullptr, &postFifo);
    analyzer.setSize (300, 150);
    runPost (analyzer, 10);

    // Equal ends leave no span to divide by when levels are turned into heights. Real audio was
    // fed first, so there are points that would otherwise be drawn.
    analyzer.axis.minDb = analyzer.axis.maxDb = -20.0f;
    velto::test::RecordingCanvas canvas (300, 150);
    analyzer.paint (canvas.g);
    for (const auto& fill : canvas.context.fills)
        EXPECT_TRUE (std::isfinite (fill.bounds.getY()) && std::isfinite (fill.bounds.getHeight()));
    // The path has to be empty, not merely finite, and the peak search has to report nothing,
    // since no level has a height on such an axis.
    EXPECT_TRUE (analyzer.buildPath (analyzer.post.engine.points, { 0, 0, 300, 150 }, true).isEmpty());
    EXPECT_FALSE (analyzer.findPeakNear (150.0f, 0.4f).has_value());
}

TEST (FrequencyAxis, LabelsKeepClearOfTheEdges)
{
    velto::test::ScopedThemeReset reset;
    const velto::FrequencyAxis axis;
    velto::test::RecordingCanvas canvas (600, 200);
    axis.paintGrid (canvas.g, { 0, 0, 600, 200 }, true, 12.0f);

    // -84 dB lies on the bottom edge: its line is drawn but not its label.
    EXPECT_EQ (canvas.context.glyphText(), "501002005001k2k5k10k-72-60-48-36-24-120");

    // "10k" would end past 3 px before the right edge of a span reaching only 10.5 kHz: pushed left.
    velto::test::RecordingCanvas narrow (300, 100);
    // 10 kHz lies at 300 * ln(500) / ln(525), about 297.7 px, already past the limit of 297 before
    // the text has any width.
    const velto::FrequencyAxis shortAxis { 20.0f, 10500.0f, -60.0f, 0.0f };
    shortAxis.paintGrid (narrow.g, { 0, 0, 300, 100 }, true, 12.0f);
    float right = 0.0f;
    for (const auto& glyph : narrow.context.glyphs)
        if (glyph.y > 80.0f) // the frequency row at the bottom
            right = std::max (
                right,
                glyph.x + velto::text::width (glyph.font, juce::String::charToString ((juce::juce_wchar) glyph.glyph)));
    // Three pixels of margin leave 297, with half a pixel of tolerance for measuring glyph by
    // glyph.
    EXPECT_LE (right, 297.5f);
}

TEST (FrequencyAxis, NonFiniteOrHugeScalesDrawABoundedGrid)
{
    velto::test::ScopedThemeReset reset;
    const auto inf = std::numeric_limits<float>::infinity();
    // An axis or step that isn't finite draws nothing at all. The last two are finite but would
    // need about 83 million lines (1e9 / 12) and 90 million lines (90 / 1e-6), so the grid must
    // appear with far fewer.
    const struct
    {
        velto::FrequencyAxis axis;
        float dbStep;
        bool draws;
    } cases[] = {
        { { 20.0f, 20000.0f, -inf, 6.0f }, 12.0f, false },   { { 20.0f, 20000.0f, -84.0f, inf }, 12.0f, false },
        { { 20.0f, inf, -84.0f, 6.0f }, 12.0f, false },      { { 20.0f, 20000.0f, -84.0f, 6.0f }, inf, false },
        { { 20.0f, 20000.0f, -1.0e9f, 6.0f }, 12.0f, true }, { { 20.0f, 20000.0f, -84.0f, 6.0f }, 1.0e-6f, true },
    };

    for (const auto& c : cases)
    {
        const velto::test::ScopedDeadline deadline (20.0, "the frequency axis's level loop");
        velto::test::RecordingCanvas canvas (600, 200);
        c.axis.paintGrid (canvas.g, { 0, 0, 600, 200 }, true, c.dbStep);

        EXPECT_EQ (! canvas.context.fills.empty(), c.draws) << c.axis.minDb << " " << c.axis.maxHz << " " << c.dbStep;
        // Lines and labels are counted together, so that neither can grow with the span or with
        // the fineness of the step.
        EXPECT_LT (canvas.context.fills.size() + canvas.context.glyphs.size(), 10000u);
    }
}
