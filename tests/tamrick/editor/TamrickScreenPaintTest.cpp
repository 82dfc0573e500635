// The screen's geometry at the editor's design size, the traces it builds from the history, and
// the cached bitmaps that are rendered again only when what they show changes.

#include "ScreenFixture.h"
#include "velto/gui/support/ImageCompare.h"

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
    const auto before = paintAt (1.0f);
    pushFrames (700, -120.0f, -120.0f, 0.0f, -120.0f);
    pushFrames (30, 6.0f, -3.0f, -24.0f, -120.0f); // above +3 dB in, reduction beyond the lane
    frames (40, 1.0);
    ASSERT_EQ (screen->getHistory().lead(), 0.0);

    // The traces the screen draws: one point per column across the plot.
    const auto traces = screen->makeTraces();
    EXPECT_EQ (traces->inputs.front().x, 44.0f);
    EXPECT_EQ (traces->inputs.back().x, 728.0f);
    EXPECT_EQ (traces->inputs.back().y, 170.0f); // +6 dB drawn on the +3 dB line
    EXPECT_NEAR (traces->outputs.back().y, screen->yForDb (-3.0f), 1e-4f);
    EXPECT_EQ (traces->inputs.front().y, 516.0f);             // silence at the bottom
    EXPECT_EQ (traces->gain.getBounds().getBottom(), 110.0f); // 24 dB on a 12 dB lane
    EXPECT_EQ (traces->input.getBounds().getY(), 170.0f);
    EXPECT_TRUE (traces->shortTerm.isEmpty()); // no loudness yet

    // On screen: over the loud columns the cut peaks are lit from the +3 dB line down to the
    // output, and nothing of them shows above that line.
    const auto after = paintAt (1.0f);
    const auto brightening = [&] (int y) {
        int most = 0;
        for (int x = 705; x < 725; ++x)
            most = std::max (
                most, velto::test::brightestChannel (after, x, y) - velto::test::brightestChannel (before, x, y));
        return most;
    };
    for (int y = 158; y < 168; ++y)
        EXPECT_LE (brightening (y), 2) << "row " << y;
    for (int y = 175; y < 210; y += 5)
        EXPECT_GT (brightening (y), 40) << "row " << y;
}

TEST_F (ScreenTest, ABandOfTracesStartsAtItsLeftEdgeAndFollowsEveryPoint)
{
    // A wavering reduction with steps and flat parts, and levels that move with it.
    for (int i = 0; i < 760; ++i)
    {
        const auto wave = -6.0f - 5.0f * std::sin ((float) i * 0.05f) - (i % 97 < 10 ? 3.0f : 0.0f);
        pushFrames (1, wave, wave - 2.0f, i % 200 < 50 ? 0.0f : wave, -120.0f);
    }
    frames (40, 1.0);

    const auto whole = screen->makeTraces();
    const auto lead = screen->getHistory().lead();
    const auto points = [] (const juce::Path& path) {
        std::vector<juce::Point<float>> out;
        for (juce::Path::Iterator it (path); it.next();)
            out.push_back ({ it.x1, it.y1 });
        return out;
    };

    // The screen draws the traces in bands from just left of a band's edge on: exactly the
    // whole traces' points from the last one at or left of the edge, none left out.
    for (const float edge : { 0.0f, 44.0f, whole->inputs[300].x, 300.3f, 727.9f, 800.0f })
    {
        SCOPED_TRACE (edge);
        size_t first = 0;
        while (first + 1 < whole->inputs.size() && whole->inputs[first + 1].x <= edge)
            ++first;

        const auto band = screen->makeTraces (lead, edge);
        const std::pair<const juce::Path*, const TamrickScreen::Traces::Points*> lines[] = {
            { &band->input, &whole->inputs }, { &band->output, &whole->outputs }, { &band->gain, &whole->gains }
        };
        for (const auto& [path, expected] : lines)
        {
            const auto drawn = points (*path);
            ASSERT_EQ (drawn.size(), expected->size() - first);
            for (size_t k = 0; k < drawn.size(); ++k)
                ASSERT_EQ (drawn[k], (*expected)[first + k]) << k;
        }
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
    auto& ceiling = *processor.apvts().getParameter ("ceiling");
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
    auto& ceiling = *processor.apvts().getParameter ("ceiling");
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
