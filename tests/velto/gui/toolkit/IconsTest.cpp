/*
 * Checks the icon outlines as geometry and the icon drawing as recorded fills. The outline tests
 * compare paths by their first point, bounds or text form against a 24 x 24 grid. The drawing
 * tests paint into a RecordingCanvas and read the fills back in painting order, so a change in the
 * number or order of the painted layers shows up as well as a change of position. No state is
 * shared between the tests.
 */
#include "velto/gui/toolkit/Icons.h"
#include "../support/RecordingContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
using velto::test::RecordingCanvas;

// Returns where the outline begins. The iterator's coordinates are filled in by next(), so one
// step is needed before reading them; its result is ignored, which means the path must not be
// empty.
juce::Point<float> firstPoint (const juce::Path& path)
{
    juce::Path::Iterator it (path);
    it.next();
    return { it.x1, it.y1 };
}

// Compares the text form of the two paths, so the same shape built from other segments, or in
// another order, counts as different.
bool samePath (const juce::Path& a, const juce::Path& b)
{
    return a.toString() == b.toString();
}
} // namespace

// Looks a product's glyph up by key regardless of case, with the brand mark as the fallback for
// keys that match nothing.
TEST (Icons, ProductGlyphsByKeyInAnyCase)
{
    const auto tamrick = velto::icons::product ("tamrick");
    EXPECT_TRUE (samePath (velto::icons::product ("TAMRICK"), tamrick));
    EXPECT_TRUE (samePath (velto::icons::product ("Tamrick"), tamrick));
    EXPECT_FALSE (samePath (tamrick, velto::icons::brandMark()));

    // The flat line over the jagged signal.
    EXPECT_EQ (firstPoint (tamrick), juce::Point<float> (2.5f, 4.0f));
    // The outline runs from 2.5 to 21.5 across and from 4 to 19 down, which leaves the same 2.5
    // units free at the left and right of the grid.
    EXPECT_EQ (tamrick.getBounds(), juce::Rectangle<float> (2.5f, 4.0f, 19.0f, 15.0f));

    // The key has to match as a whole: neither an added digit nor a leading space is tolerated.
    for (const char* key : { "", "unknown", "tamrick2", " tamrick" })
        EXPECT_TRUE (samePath (velto::icons::product (key), velto::icons::brandMark())) << key;
}

TEST (Icons, OutlinesStayOnTheGrid)
{
    using Make = juce::Path (*)();
    // A new icon function has to be entered here by hand to be covered.
    const std::pair<const char*, Make> icons[] = {
        { "chevronLeft", velto::icons::chevronLeft },
        { "chevronRight", velto::icons::chevronRight },
        { "chevronDown", velto::icons::chevronDown },
        { "undo", velto::icons::undo },
        { "redo", velto::icons::redo },
        { "headphones", velto::icons::headphones },
        { "cross", velto::icons::cross },
        { "save", velto::icons::save },
        { "settings", velto::icons::settings },
        { "power", velto::icons::power },
        { "copy", velto::icons::copy },
        { "logoMark", velto::icons::logoMark },
        { "brandMark", velto::icons::brandMark },
    };

    const juce::Rectangle<float> grid (0, 0, 24, 24);
    for (const auto& [name, make] : icons)
    {
        const auto path = make();
        EXPECT_FALSE (path.isEmpty()) << name;
        // Path bounds include the control points of curves, so this is a little stricter than
        // asking that the visible line stays inside. Touching the edge of the grid is allowed.
        EXPECT_TRUE (grid.contains (path.getBounds())) << name;
    }
}

// Mirroring about the middle of the grid maps x to 24 - x and leaves y alone, so undo's start at x
// = 9 becomes 15 in redo.
TEST (Icons, RedoMirrorsUndo)
{
    const auto undo = velto::icons::undo();
    const auto redo = velto::icons::redo();
    EXPECT_EQ (firstPoint (undo), juce::Point<float> (9, 5));
    EXPECT_EQ (firstPoint (redo), juce::Point<float> (15, 5));

    const auto u = undo.getBounds();
    const auto r = redo.getBounds();
    // Mirroring swaps the sides: undo's right edge becomes redo's left edge.
    EXPECT_FLOAT_EQ (r.getX(), 24 - u.getRight());
    EXPECT_FLOAT_EQ (r.getWidth(), u.getWidth());
    EXPECT_FLOAT_EQ (r.getY(), u.getY());
}

// The angle runs clockwise from twelve o'clock, hence sine for x and minus cosine for y. With
// centre (12, 13) and radius 7.5 the arc starts near (16.82, 7.25).
TEST (Icons, PowerArcStartsAtFortyDegrees)
{
    const auto start = firstPoint (velto::icons::power());
    const auto angle = juce::degreesToRadians (40.0f);
    EXPECT_NEAR (start.x, 12 + 7.5f * std::sin (angle), 1.0e-4f);
    EXPECT_NEAR (start.y, 13 - 7.5f * std::cos (angle), 1.0e-4f);
}

TEST (Icons, DrawCentresTheGridAndKeepsTheStrokeWidth)
{
    // The cross spans 7..17 on the grid, centred on (12, 12); the stroke adds its width (a little
    // more, as JUCE's round caps are curves whose control points stick out) at every scale.
    struct Case
    {
        juce::Rectangle<float> area;
        float stroke;
        float scale;
        juce::Point<float> gridOrigin; // where the grid's (0, 0) lands
    };

    // The scale is the shorter side over 24, and the spare length is split evenly. The 12 x 30
    // area at (5, 5) gives scale 0.5 and a 12 px square, so its top lies at 5 + (30 - 12) / 2 =
    // 14.
    const Case cases[] = {
        { { 0, 0, 48, 24 }, 1.7f, 1.0f, { 12, 0 } },
        { { 0, 0, 24, 48 }, 1.7f, 1.0f, { 0, 12 } },
        { { 10, 20, 96, 96 }, 1.7f, 4.0f, { 10, 20 } },
        { { 5, 5, 12, 30 }, 1.7f, 0.5f, { 5, 14 } },
        { { 100, 50, 200, 100 }, 3.0f, 100.0f / 24.0f, { 200 - 50, 50 } },
    };

    // Maps a stroke width to the extra size it added the first time it was drawn, so later cases
    // with that stroke can be compared across scales.
    std::map<float, float> strokeExtents;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString());
        RecordingCanvas canvas (400, 200);
        velto::icons::draw (canvas.g, velto::icons::cross(), c.area, juce::Colours::white, c.stroke);

        ASSERT_EQ (canvas.context.fills.size(), 1u);
        const auto bounds = canvas.context.fills[0].bounds;
        EXPECT_NEAR (bounds.getCentreX(), c.gridOrigin.x + 12 * c.scale, 1.0e-3f);
        EXPECT_NEAR (bounds.getCentreY(), c.gridOrigin.y + 12 * c.scale, 1.0e-3f);
        EXPECT_NEAR (bounds.getWidth(), bounds.getHeight(), 1.0e-3f);
        EXPECT_EQ (canvas.context.fills[0].colour, juce::Colours::white);

        // What remains after taking off the scaled cross is the stroke's share. At scale 4 the
        // cross measures 40, and a stroke scaled along with it would leave about 6.8 instead of
        // 1.7.
        const auto extent = bounds.getWidth() - 10 * c.scale;
        EXPECT_GE (extent, c.stroke - 1.0e-3f);
        EXPECT_LE (extent, 1.1f * c.stroke);
        if (auto known = strokeExtents.find (c.stroke); known != strokeExtents.end())
        {
            EXPECT_NEAR (extent, known->second, 1.0e-3f);
        }
        // emplace leaves an existing entry alone, so the first case stays the reference for its
        // stroke width.
        strokeExtents.emplace (c.stroke, extent);

        // drawGlyph is the same operation.
        RecordingCanvas same (400, 200);
        velto::icons::drawGlyph (same.g, velto::icons::cross(), c.area, juce::Colours::white, c.stroke);
        ASSERT_EQ (same.context.fills.size(), 1u);
        EXPECT_EQ (same.context.fills[0].bounds, bounds);
    }
}

TEST (Icons, BadgeIsTheLargestCentredSquare)
{
    // The area is wider than high, so the badge takes the height, 60, and moves in by (100 - 60) /
    // 2 = 20 to x = 30.
    RecordingCanvas canvas (300, 200);
    const juce::Rectangle<float> area (10, 20, 100, 60);
    velto::icons::drawBadge (canvas.g, "tamrick", area, juce::Colour (0xFF2B3442), juce::Colours::white);

    const auto& fills = canvas.context.fills;
    ASSERT_EQ (fills.size(), 6u); // three shadows, body, rim, glyph

    // Body: 60 x 60 at (30, 20), filled with a vertical gradient from the brightened base.
    EXPECT_EQ (fills[3].bounds, juce::Rectangle<float> (30, 20, 60, 60));
    EXPECT_TRUE (fills[3].isGradient);
    EXPECT_EQ (fills[3].colour, juce::Colour (0xFF2B3442).brighter (0.18f));

    // The outer shadow spreads 1.8 px and drops 0.6 px.
    EXPECT_NEAR (fills[0].bounds.getX(), 28.2f, 1.0e-4f);
    EXPECT_NEAR (fills[0].bounds.getY(), 20.6f, 1.0e-4f);
    EXPECT_NEAR (fills[0].bounds.getWidth(), 63.6f, 1.0e-4f);

    // The glyph lies inside the inner 60 % square (36 x 36 at (42, 32)), stroke included.
    const auto glyph = fills[5].bounds;
    EXPECT_EQ (fills[5].colour, juce::Colours::white);
    EXPECT_TRUE (juce::Rectangle<float> (42, 32, 36, 36).expanded (1.3f).contains (glyph)) << glyph.toString();
    // The inner square scales the grid by 36 / 24 = 1.5, so the outline starts at 42 + 3.75 =
    // 45.75; the stroke reaches about 1.1 px further left.
    EXPECT_NEAR (glyph.getX(), 42 + 2.5f * 1.5f - 1.1f, 0.15f);
}
