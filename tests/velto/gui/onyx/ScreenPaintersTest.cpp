/*
 * Runs the screen painters against contexts that record each draw call, then checks the recorded
 * fills, lines and glyphs by count, bounds, colour or font instead of comparing pictures. Records
 * keep the order of drawing, so a later index means a shape lying on top of an earlier one. The
 * handle and badge tests share a fixture that applies the onyx skin first; the other tests run
 * without it. The minus sign conversion is checked on plain strings, with no canvas.
 */
#include "velto/gui/onyx/ScreenPainters.h"
#include "velto/gui/toolkit/Fonts.h"

#include "../support/RecordingContext.h"
#include "../support/ThemeReset.h"

#include <gtest/gtest.h>

namespace
{
using namespace velto::onyx;

/** A recording context that also keeps the hairlines JUCE draws for dashes of thickness 1. */
struct LineRecorder : velto::test::RecordingContext
{
    using RecordingContext::RecordingContext;
    std::vector<juce::Line<float>> lines;

    // Keeps the line and still passes it to the base class, so the normal recording goes on.
    void drawLine (const juce::Line<float>& line) override
    {
        lines.push_back (line);
        RecordingContext::drawLine (line);
    }
};

// The member order matters: the context is built on the image and the Graphics on the context, and
// they are destroyed in reverse.
struct LineCanvas
{
    juce::Image image { juce::Image::ARGB, 400, 100, true };
    LineRecorder context { image };
    juce::Graphics g { context };
};

TEST (WithMinus, ReplacesEveryHyphenByTheMinusSign)
{
    // Built from its code point, so the expected text does not depend on the source file's
    // encoding.
    const juce::String minus = juce::String::charToString ((juce::juce_wchar) 0x2212);
    const struct
    {
        juce::String in, out;
    } cases[] = {
        { "-12.5 dB", minus + "12.5 dB" },
        { "--3", minus + minus + "3" },
        { "-1 to -2", minus + "1 to " + minus + "2" },
        { "12.5 dB", "12.5 dB" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (withMinus (c.in), c.out) << c.in;
}

TEST (DottedLine, DrawsOneUnitDotsEverySixUnits)
{
    LineCanvas canvas;
    paintDottedLine (canvas.g, { 10, 50, 30, 50 }, 0.5f);
    // The line is 20 units long, so dots start at 0, 6, 12 and 18; a fifth at 24 would lie past
    // its end.
    ASSERT_EQ (canvas.context.lines.size(), 4u);
    const float starts[] = { 0, 6, 12, 18 };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR (canvas.context.lines[i].getStartX(), 10 + starts[i], 0.001f);
        EXPECT_NEAR (canvas.context.lines[i].getEndX(), 11 + starts[i], 0.001f);
    }
}

TEST (DashedRule, DashesAndGapsOfZeroOrLessStillEnd)
{
    // A dash and gap that add up to nothing or less would never advance along the rule, so these
    // cases must both return and draw something.
    for (auto [dash, gap] : { std::pair { 0.0f, 0.0f }, { -3.0f, 4.0f }, { 6.0f, -1.0f } })
    {
        velto::test::RecordingCanvas canvas;
        paintDashedRule (canvas.g, { 10, 50, 110, 50 }, 0.6f, dash, gap);
        EXPECT_FALSE (canvas.context.fills.empty());
    }

    velto::test::RecordingCanvas canvas;
    paintDashedRule (canvas.g, { 10, 50, 110, 50 }, 0.6f, 6, 4);
    // 100 units at 6 + 4 per period give ten dashes.
    EXPECT_EQ (canvas.context.fills.size(), 10u);
    EXPECT_NEAR (canvas.context.fills[0].bounds.getHeight(), 1.2f, 0.01f);
}

TEST (Trace, ThreeStrokesOfGrowingWidthUnderTheCore)
{
    velto::test::RecordingCanvas canvas;
    juce::Path path;
    path.startNewSubPath (10, 50);
    path.lineTo (110, 50);
    strokeTrace (canvas.g, path, 1.6f);

    ASSERT_EQ (canvas.context.fills.size(), 3u);
    // The path is horizontal, so the height of each fill is its stroke width. The widest comes
    // first and the core, at the width passed in, comes last and so stays on top.
    const float widths[] = { 4.0f, 2.8f, 1.6f };
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR (canvas.context.fills[i].bounds.getHeight(), widths[i], 0.01f);
    EXPECT_EQ (canvas.context.fills[2].colour, colours::pearlBright);
}

TEST (Trace, FillUnderSkipsFlatPaths)
{
    velto::test::RecordingCanvas canvas;
    juce::Path flat;
    flat.startNewSubPath (10, 50);
    flat.lineTo (110, 50);
    fillUnderTrace (canvas.g, flat, 90, 0.3f);
    // A path of no height encloses nothing above the base line, so no fill is issued at all.
    EXPECT_TRUE (canvas.context.fills.empty());

    juce::Path hill;
    hill.startNewSubPath (10, 50);
    hill.lineTo (60, 20);
    hill.lineTo (110, 50);
    fillUnderTrace (canvas.g, hill, 90, 0.3f);
    ASSERT_EQ (canvas.context.fills.size(), 1u);
    // The fill runs from the peak at y = 20 down to the base line at 90, hence a height of 70.
    EXPECT_EQ (canvas.context.fills[0].bounds, juce::Rectangle<float> (10, 20, 100, 70));
}

struct Handles : ::testing::Test
{
    // As a member, this is constructed before the constructor body applies the skin and destroyed
    // only after the test.
    velto::test::ScopedThemeReset reset;
    Handles() { velto::Theme::apply (velto::Skin::onyx, {}); }
};

TEST_F (Handles, CircleSizesGrowWhenActive)
{
    // For radius 7 the ring is 7, or 7 x 1.2 = 8.4 when active. The stone is one unit larger and
    // the core 0.58 of the ring: 8.4 x 0.58 = 4.872.
    for (auto [active, stone, ring, core] : { std::tuple { false, 8.0f, 7.0f, 4.06f }, { true, 9.4f, 8.4f, 4.872f } })
    {
        velto::test::RecordingCanvas canvas;
        paintHandle (canvas.g, { 50, 50 }, Handle::circle, 7, active, {}, 0);
        ASSERT_EQ (canvas.context.fills.size(), 3u);
        EXPECT_NEAR (canvas.context.fills[0].bounds.getWidth(), 2 * stone, 0.01f);
        // The ring is an outline 1.5 thick, so it reaches 0.75 past its radius on either side.
        EXPECT_NEAR (canvas.context.fills[1].bounds.getWidth(), 2 * ring + 1.5f, 0.01f);
        EXPECT_NEAR (canvas.context.fills[2].bounds.getWidth(), 2 * core, 0.01f);
        EXPECT_TRUE (canvas.context.fills[2].isGradient);
    }
}

TEST_F (Handles, DiamondLabelReplacesTheCore)
{
    velto::test::RecordingCanvas plain;
    paintHandle (plain.g, { 50, 50 }, Handle::diamond, 6.5f, false, {}, 0);
    ASSERT_EQ (plain.context.fills.size(), 3u);
    EXPECT_NEAR (plain.context.fills[0].bounds.getWidth(), 16.0f, 0.01f);
    EXPECT_NEAR (plain.context.fills[2].bounds.getWidth(), 6.4f, 0.01f);

    velto::test::RecordingCanvas labelled;
    paintHandle (labelled.g, { 50, 50 }, Handle::diamond, 6.5f, false, "A", 0);
    // The stone and ring remain; the letter is drawn in place of the third fill.
    EXPECT_EQ (labelled.context.fills.size(), 2u);
    ASSERT_EQ (labelled.context.glyphs.size(), 1u);
    EXPECT_EQ (labelled.context.glyphs[0].font.getHeight(), velto::plateFont (13.0f, velto::Bold, false).getHeight());
}

TEST_F (Handles, BadgeBaselinesFollowTheDesignHeight)
{
    velto::test::RecordingCanvas canvas (300, 100);
    paintReadoutBadge (canvas.g, { 10, 20, 200, 46 }, "TP", "-1.0", "dB");
    const auto& glyphs = canvas.context.glyphs;
    // One glyph per character: "TP", then "-1.0", then "dB". Index 2 is therefore the first of the
    // value and index 7 the last of the unit, which share a baseline 35 below the badge's top.
    ASSERT_EQ (glyphs.size(), 2u + 4u + 2u);
    EXPECT_FLOAT_EQ (glyphs[0].y, 20 + 29);
    EXPECT_FLOAT_EQ (glyphs[2].y, 20 + 35);
    EXPECT_FLOAT_EQ (glyphs[7].y, 20 + 35);
}
} // namespace
