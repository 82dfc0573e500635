// The screen's geometry at the editor's design size, the traces it builds from the history, and
// the cached bitmaps that are rendered again only when what they show changes.

#include "ScreenFixture.h"

namespace tamrick::test
{
TEST_F (ScreenTest, GeometryAtTheDesignSize)
{
    struct Row
    {
        const char* what;
        float actual, expected;
    };
    const auto& s = *screen;
    const Row rows[] = {
        { "+3 dB", s.yForDb (3.0f), 170.0f },
        { "-30 dB", s.yForDb (-30.0f), 420.0f },
        { "1 dB in px", s.yForDb (0.0f) - s.yForDb (1.0f), 250.0f / 33.0f },
        { "dB at y 420", s.dbForY (420.0f), -30.0f },
        { "dB at y 170", s.dbForY (170.0f), 3.0f },
        { "no reduction", s.yForGr (0.0f), 10.0f },
        { "full lane", s.yForGr (12.0f), 110.0f },
        { "beyond the lane", s.yForGr (30.0f), 110.0f },
        { "plot right", s.plotRight(), 728.0f },
        { "column step", s.columnStep(), 684.0f / 719.0f },
        { "handle x", s.handleCentre().x, 716.0f },
        { "handle y at -1 dBTP", s.handleCentre().y, 170.0f + 4.0f * 250.0f / 33.0f },
    };
    for (const auto& r : rows)
        EXPECT_NEAR (r.actual, r.expected, 1e-3f) << r.what;

    EXPECT_EQ (s.loudnessStrip(), juce::Rectangle<float> (256, 120, 424, 36));
    EXPECT_EQ (s.grReadoutArea(), juce::Rectangle<float> (128, 120, 120, 36));
    EXPECT_EQ (s.readoutArea(), juce::Rectangle<float> (260, 159, 416, 16));
    EXPECT_EQ (s.loudnessScaleArea().getX(), 686.0f);
    EXPECT_NEAR (s.loudnessScaleArea().getY(), s.yForDb (-8.0f) - 30.0f, 1e-4f);
    EXPECT_NEAR (s.loudnessScaleArea().getHeight(), 8.0f * 250.0f / 33.0f + 40.0f, 1e-3f);
    EXPECT_EQ (screen->getGrRangeSwitch().getBounds(), juce::Rectangle<int> (3, 40, 38, 22));
}

TEST_F (ScreenTest, TracesSpanThePlotAndClipPeaksToTheLevelAxis)
{
    pushFrames (700, -120.0f, -120.0f, 0.0f, -120.0f);
    pushFrames (30, 6.0f, -3.0f, -24.0f, -120.0f); // above +3 dB in, reduction beyond the lane
    frames (40, 1.0);
    ASSERT_EQ (screen->getHistory().lead(), 0.0);

    const auto traces = screen->makeTraces();
    EXPECT_EQ (traces->inputs.front().x, 44.0f);
    EXPECT_EQ (traces->inputs.back().x, 728.0f);
    EXPECT_EQ (traces->inputs.back().y, 170.0f); // +6 dB drawn on the +3 dB line
    EXPECT_NEAR (traces->outputs.back().y, screen->yForDb (-3.0f), 1e-4f);
    EXPECT_EQ (traces->inputs.front().y, 516.0f);             // silence at the bottom
    EXPECT_EQ (traces->gain.getBounds().getBottom(), 110.0f); // 24 dB on a 12 dB lane
    EXPECT_TRUE (traces->shortTerm.isEmpty());                // no loudness yet

    // Straight stretches are drawn with their ends only; every point stays within a tenth of a
    // pixel of the drawn line.
    const auto count = [] (const juce::Path& path) {
        int n = 0;
        for (juce::Path::Iterator it (path); it.next();)
            ++n;
        return n;
    };
    EXPECT_LE (count (traces->gain), 8);
    EXPECT_LE (count (traces->input), 8);
    for (const auto& p : traces->gains)
    {
        juce::Point<float> onPath;
        traces->gain.getNearestPoint (p, onPath);
        EXPECT_LT (onPath.getDistanceFrom (p), 0.11f);
    }
}

TEST_F (ScreenTest, SimplifiedTracesStayWithinATenthOfAPixel)
{
    // Gain changes pass the feed exactly: a wavering reduction with steps and flat parts.
    for (int i = 0; i < 760; ++i)
    {
        const auto wave = -6.0f - 5.0f * std::sin ((float) i * 0.05f) - (i % 97 < 10 ? 3.0f : 0.0f);
        pushFrames (1, -20.0f, -20.0f, i % 200 < 50 ? 0.0f : wave, -120.0f);
    }
    frames (40, 1.0);

    const auto traces = screen->makeTraces();
    int kept = 0;
    for (juce::Path::Iterator it (traces->gain); it.next();)
        ++kept;
    EXPECT_LT (kept, 721);

    for (const auto& p : traces->gains)
    {
        juce::Point<float> onPath;
        traces->gain.getNearestPoint (p, onPath);
        EXPECT_LT (onPath.getDistanceFrom (p), 0.11f) << p.toString();
    }
}

TEST_F (ScreenTest, AFlatLoudnessStretchIsOneStraightSegment)
{
    pushFrames (600, -20.0f, -20.0f, 0.0f, -120.0f);
    pushFrames (12, -20.0f, -20.0f, 0.0f, -18.0f);
    pushFrames (1, -20.0f, -20.0f, 0.0f, -17.0f);
    frames (40, 1.0);
    ASSERT_EQ (screen->getHistory().lead(), 0.0);

    const auto traces = screen->makeTraces();
    std::vector<juce::Point<float>> points;
    int subPaths = 0;
    for (juce::Path::Iterator it (traces->shortTerm); it.next();)
    {
        subPaths += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;
        points.push_back ({ it.x1, it.y1 });
    }

    ASSERT_EQ (points.size(), 2u);
    EXPECT_EQ (subPaths, 1);
    const auto step = screen->columnStep();
    EXPECT_NEAR (points[0].x, 728.0f - 12.0f * step, 1e-3f);
    EXPECT_NEAR (points[0].y, screen->yForDb (-16.0f), 1e-3f); // drawn 2 dB above its value
    EXPECT_NEAR (points[1].x, 728.0f, 1e-3f);
    EXPECT_NEAR (points[1].y, screen->yForDb (-15.0f), 1e-3f);
}

TEST_F (ScreenTest, BackgroundIsRenderedAgainOnlyForSizeScaleOrRange)
{
    paintAt (1.0f);
    const auto first = screen->getBackground();
    EXPECT_EQ (screen->getBackgroundKey(), "732x516@2.00/12");
    EXPECT_EQ (first.getWidth(), 1464);

    // Frames, texts, the ceiling and hovering leave it alone.
    pushFrames (50, -10.0f, -12.0f, -2.0f, -14.0f);
    frames (20, 1.0);
    screen->mouseMove (mouseEvent (*screen, { 300.0f, 300.0f }));
    auto& ceiling = *processor.apvts.getParameter ("ceiling");
    ceiling.setValueNotifyingHost (ceiling.convertTo0to1 (-4.0f));
    paintAt (1.0f);
    EXPECT_TRUE (screen->getBackground() == first);

    struct Change
    {
        const char* what;
        std::function<void()> apply;
        float paintScale;
        const char* key;
    };
    const Change changes[] = {
        { "range", [this] { screen->setGrRange (24.0f); }, 1.0f, "732x516@2.00/24" },
        { "scale", [] {}, 3.0f, "732x516@3.00/24" },
        { "size", [this] { screen->setSize (700, 500); }, 3.0f, "700x500@3.00/24" },
        { "scale beyond the cache range", [] {}, 5.0f, "700x500@4.00/24" },
    };

    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.what);
        const auto before = screen->getBackground();
        c.apply();
        paintAt (c.paintScale);
        EXPECT_FALSE (screen->getBackground() == before);
        EXPECT_EQ (screen->getBackgroundKey(), c.key);
        const auto again = screen->getBackground();
        paintAt (c.paintScale);
        EXPECT_TRUE (screen->getBackground() == again);
    }
}

TEST_F (ScreenTest, ReadoutLayersFollowTheirTexts)
{
    screen->onFrame (1.0);
    paintAt (1.0f);
    const auto strip = screen->getOverlay (0).image;
    const auto readout = screen->getOverlay (2).image;
    EXPECT_TRUE (screen->getOverlay (0).key.startsWith ("-|-|-|0.0@2.00/"));
    EXPECT_TRUE (screen->getOverlay (2).key.startsWith ("0.0@2.00/"));

    paintAt (1.0f);
    EXPECT_TRUE (screen->getOverlay (0).image == strip);

    processor.gainReductionMinDb.store (-3.0f);
    screen->onFrame (1.02);
    paintAt (1.0f);
    EXPECT_TRUE (screen->getOverlay (0).image == strip);
    EXPECT_FALSE (screen->getOverlay (2).image == readout);

    // Hovering the strip lights its outline: a layer of its own.
    screen->mouseMove (mouseEvent (*screen, screen->loudnessStrip().getCentre()));
    paintAt (1.0f);
    EXPECT_TRUE (screen->getOverlay (0).key.startsWith ("-|-|-|0.0|h@"));
}

TEST_F (ScreenTest, TheLufsScaleShowsOnlyWithTheLineWhileHovering)
{
    struct Case
    {
        bool lineShown, hovering, scaleDrawn;
    };
    const Case cases[] = { { true, false, false }, { true, true, true }, { false, true, false } };

    for (const auto& c : cases)
    {
        TamrickScreen fresh (processor);
        fresh.setSize (732, 516);
        fresh.setLoudnessLineShown (c.lineShown);
        if (c.hovering)
            fresh.mouseMove (mouseEvent (fresh, { 300.0f, 300.0f }));

        juce::Image image (juce::Image::RGB, 732, 516, true);
        juce::Graphics g (image);
        fresh.paintEntireComponent (g, true);
        EXPECT_EQ (fresh.getOverlay (1).key.isNotEmpty(), c.scaleDrawn);
    }
}
} // namespace tamrick::test

namespace tamrick::test
{
TEST_F (ScreenTest, TheCeilingHandleStaysOnTopOfTheLufsScale)
{
    // While hovering, the LUFS scale's box lies across the handle's track from about -4 to
    // -17 dBTP; the handle must look the same with the box as without it.
    auto& ceiling = *processor.apvts.getParameter ("ceiling");
    for (const float db : { -5.0f, -10.0f, -16.0f })
    {
        SCOPED_TRACE (db);
        ceiling.setValueNotifyingHost (ceiling.convertTo0to1 (db));
        screen->mouseExit (mouseEvent (*screen, { 300.0f, 300.0f }));
        const auto plain = paintAt (1.0f);
        screen->mouseMove (mouseEvent (*screen, { 300.0f, 300.0f }));
        ASSERT_GE (screen->getHoverX(), 0.0f);
        const auto hovering = paintAt (1.0f);
        ASSERT_TRUE (screen->loudnessScaleArea().contains (screen->handleCentre()));

        const auto c = screen->handleCentre().roundToInt();
        int differing = 0;
        for (int y = c.y - 5; y <= c.y + 5; ++y)
            for (int x = c.x - 5; x <= c.x + 5; ++x)
                if (c.getDistanceFrom ({ x, y }) <= 5)
                    differing += plain.getPixelAt (x, y) != hovering.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0);
    }
}
} // namespace tamrick::test
