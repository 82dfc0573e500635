/*
 * Renders panels, LCD segment bars and readout tags into a canvas that records its fills and
 * glyphs, then compares the record with positions, sizes and colours worked out by hand. Several
 * tests read the first fills by index, so paint order is part of what they check. The theme is
 * shared state, so the tests that apply a skin hold a ScopedThemeReset. Content bounds and pixel
 * snapping are checked on the returned values instead.
 */
#include "velto/gui/toolkit/Panel.h"
#include "../support/RecordingContext.h"
#include "../support/ThemeReset.h"
#include "support/Deadline.h"
#include "velto/gui/toolkit/LcdSegments.h"
#include "velto/gui/toolkit/Theme.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using velto::Panel;
using velto::test::RecordingCanvas;

const velto::Accent accent { juce::Colour (0xFF10A0F0), juce::Colour (0xFF20B0E0), {}, {} };
} // namespace

TEST (Panel, ContentBoundsLeaveMarginsAndTitleRow)
{
    struct Case
    {
        const char* title;
        int w, h;
        juce::Rectangle<int> expected;
    };

    // The margins take 12 px at the sides and 10 px at top and bottom, and a title takes 18 px
    // more from the top, but no more than is left. At 200x120 that gives y = 10 + 18 = 28 and
    // height 100 - 18 = 82. At 100x30 only 10 px remain for the title, so y stops at 20 with
    // height 0, not a negative one.
    const Case cases[] = {
        { "Output", 100, 30, { 12, 20, 76, 0 } },
        { "", 100, 30, { 12, 10, 76, 10 } },
        { "Output", 200, 120, { 12, 28, 176, 82 } },
        { "Output", 10, 10, { 12, 10, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        Panel panel (c.title, Panel::Style::surface);
        panel.setSize (c.w, c.h);
        EXPECT_EQ (panel.getContentBounds(), c.expected) << c.title << " " << c.w << "x" << c.h;
    }
}

TEST (Panel, SegmentsKeepADevicePixelGapAtEveryScale)
{
    velto::test::ScopedThemeReset reset;

    struct Case
    {
        float scale;
        float pitch, height; // in device pixels
    };

    // At scale 1 a segment is 2 px lit and 1 px dark, and scale 2 doubles both. Below scale 1 the
    // sizes stop shrinking at one device pixel lit and one dark: a pitch of 3 at scale 0.2 would
    // be 0.6 device px, and the segments would run together.
    for (const auto& c : { Case { 1.0f, 3, 2 }, Case { 2.0f, 6, 4 }, Case { 0.5f, 2, 1 }, Case { 0.2f, 2, 1 } })
    {
        RecordingCanvas canvas (100, 100);
        const velto::lcd::SegmentGrid grid { c.scale, {} };
        // A bar 30 logical pixels high, starting at the top of the canvas.
        velto::lcd::paintSegments (canvas.g, grid, { 10, 0, 8, 30 }, 2.0f, 1.0f, {});

        const auto& fills = canvas.context.fills;
        // Two fills are needed to measure a pitch, and the lines below index them, so the test
        // must stop here if they are missing.
        ASSERT_GE (fills.size(), 2u) << c.scale;
        EXPECT_FLOAT_EQ (fills[0].bounds.getHeight() * c.scale, c.height) << c.scale;
        // Segments are painted from the bottom up, so the first fill has the larger y and the
        // difference is positive.
        EXPECT_FLOAT_EQ ((fills[0].bounds.getY() - fills[1].bounds.getY()) * c.scale, c.pitch) << c.scale;
        EXPECT_FLOAT_EQ (fills[0].bounds.getBottom(), 30.0f) << "the lowest segment sits on the bottom edge";
        // The range 2 to 1 paints the bar's segments in this dim text colour. An empty range such
        // as 0.5 to 0.5 paints none at all.
        EXPECT_EQ (fills[0].colour, velto::Theme::screen().text.withAlpha (0.15f));
    }
}

TEST (Panel, SegmentsLightTheirRangeByCentre)
{
    const velto::lcd::SegmentGrid grid { 1.0f, {} };
    // The canvas lives only for one call, so the fills come back as a copy and counts from
    // different ranges can't add up. For 0 to 0.5 the limit is 15 px, which takes in the centres
    // at 1, 4, 7, 10 and 13 px.
    const auto lit = [&] (float from, float to) {
        RecordingCanvas canvas (100, 100);
        velto::lcd::paintSegments (canvas.g, grid, { 0, 0, 4, 30 }, from, to, juce::Colours::red);
        return canvas.context.fills;
    };

    // Ten segments of pitch 3 in 30 px; centres at fractions 1/30, 4/30, ... 28/30.
    EXPECT_EQ (lit (0.0f, 0.5f).size(), 5u);
    EXPECT_EQ (lit (0.0f, 1.0f).size(), 10u);
    // Both ends of the range count as inside: a range without length still lights the second
    // segment, whose centre is exactly 4 px up.
    EXPECT_EQ (lit (4.0f / 30.0f, 4.0f / 30.0f).size(), 1u);
    // 0.5 is 15 px up, between the centres at 13 and 16 px, so no segment is hit.
    EXPECT_EQ (lit (0.5f, 0.5f).size(), 0u);

    RecordingCanvas canvas (100, 100);
    velto::lcd::paintSegments (canvas.g, grid, { 5, 0, 0, 30 }, 0.0f, 1.0f, juce::Colours::red);
    ASSERT_FALSE (canvas.context.fills.empty());
    EXPECT_FLOAT_EQ (canvas.context.fills[0].bounds.getWidth(), 1.0f) << "a 0 px bar is one device pixel wide";

    RecordingCanvas flat (100, 100);
    velto::lcd::paintSegments (flat.g, grid, { 5, 10, 4, 0 }, 0.0f, 1.0f, juce::Colours::red);
    EXPECT_TRUE (flat.context.fills.empty()) << "a bar without height lights nothing";
}

TEST (Panel, SegmentsOfEndlessOrFarAwayBarsPaintOnlyWhatShows)
{
    velto::test::ScopedThemeReset reset;
    const auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        // With y at minus infinity and an infinite height, the bottom edge is NaN. Bars with such
        // bounds are expected to paint nothing, even where they would cover the canvas.
        juce::Rectangle<float> bar;
        float scale;
        size_t segments;
    };

    // The canvas is 100 px high: a bar across all of it shows 33 or 34 segments of pitch 3.
    for (const auto& c :
         { Case { "endless", { 0, 0, 4, inf }, 1.0f, 0 }, Case { "from minus infinity", { 0, -inf, 4, inf }, 1.0f, 0 },
           Case { "below 2^26 device pixels", { 0, 7.0e7f, 4, 30 }, 1.0f, 0 },
           Case { "far above at scale 2", { 0, -4.0e7f, 4, 30 }, 2.0f, 0 },
           Case { "a hundred million pixels through the canvas", { 0, -5.0e7f, 4, 1.0e8f }, 1.0f, 33 } })
    {
        // The longest finite bar holds over 33 million segments and the endless one has no last
        // segment, so a loop that visits them one by one would hang the test run.
        const velto::test::ScopedDeadline deadline (20.0, c.name);
        // 2 gives the range 2 to 1 of the dim segments and 0 lights the full bar. Both have to
        // skip what is out of sight.
        for (auto from : { 2.0f, 0.0f })
        {
            RecordingCanvas canvas (100, 100);
            velto::lcd::paintSegments (canvas.g, { c.scale, {} }, c.bar, from, 1.0f, juce::Colours::red);

            auto shown = canvas.context.fills;
            // Fills outside the canvas are dropped from the copy only. The full record is still
            // needed below to see how many were painted in vain.
            shown.erase (std::remove_if (shown.begin(), shown.end(),
                                         [] (const auto& f) {
                                             return ! f.bounds.intersects (juce::Rectangle<float> (0, 0, 100, 100));
                                         }),
                         shown.end());
            EXPECT_NEAR ((double) shown.size(), (double) c.segments, 1.0) << c.name << " from " << from;
            // Up to four extra fills are allowed for segments just past the canvas edges.
            EXPECT_LE (canvas.context.fills.size(), shown.size() + 4)
                << c.name << ": segments out of sight are skipped";
            for (size_t i = 1; i < shown.size(); ++i)
                EXPECT_FLOAT_EQ (shown[i - 1].bounds.getY() - shown[i].bounds.getY(), 3.0f) << c.name;
        }
    }
}

TEST (Panel, ReadoutTagEmphasisScalesOutlineAndText)
{
    velto::test::ScopedThemeReset reset;
    const auto& screen = velto::Theme::screen();
    const auto font = velto::Theme::numeric (11, velto::Weight::Medium);
    const juce::String text ("-12.0");

    // The emphasis is clamped to 0..1, then text alpha is 0.78 + 0.22 e and the outline scale is
    // 0.2 + 1.2 e. For 0.5 this gives 0.89 and 0.8. The inputs -1 and 2 give the values for 0 and
    // 1.
    for (auto [emphasis, textAlpha, outlineScale] :
         { std::tuple { -1.0f, 0.78f, 0.2f }, std::tuple { 0.5f, 0.89f, 0.8f }, std::tuple { 2.0f, 1.0f, 1.4f } })
    {
        RecordingCanvas canvas (200, 40);
        const juce::Rectangle<float> tag (10, 5, Panel::readoutTagWidth (font, text), 20);
        Panel::paintReadoutTag (canvas.g, tag, text, font, emphasis);

        ASSERT_FALSE (canvas.context.glyphs.empty());
        EXPECT_NEAR (canvas.context.glyphs[0].colour.getFloatAlpha(), textAlpha, 0.01f) << emphasis;
        // The background is painted first and the outline second, which is why they are read as
        // fills 0 and 1.
        EXPECT_EQ (canvas.context.fills[0].colour, screen.base.withAlpha (0.94f));

        // The outline: a 1 px ring round the tag, its alpha scaled by the emphasis.
        ASSERT_GE (canvas.context.fills.size(), 2u);
        const auto& outline = canvas.context.fills[1];
        EXPECT_NEAR (outline.colour.getFloatAlpha(), screen.outline.getFloatAlpha() * outlineScale, 0.005f) << emphasis;
        // Setting both alphas to 1 compares the colour alone, as the alpha was checked with its
        // own tolerance above.
        EXPECT_EQ (outline.colour.withAlpha (1.0f), screen.outline.withAlpha (1.0f));
        EXPECT_NEAR (outline.bounds.getX(), tag.getX(), 0.01f);
        EXPECT_NEAR (outline.bounds.getBottom(), tag.getBottom(), 0.01f);

        // 8 px padding: the text lies inside the tag.
        EXPECT_GE (canvas.context.glyphs.front().x, tag.getX() + 7.0f);
    }
}

TEST (Panel, SnapToDeviceRoundsToTheWindowsPixels)
{
    // The offset inside the window decides the result: at scale 1.5 the value 10 alone would be 15
    // device px and stay as it is, but counted from the window it has to move.
    Panel window ("", Panel::Style::surface), child ("", Panel::Style::surface);
    window.setBounds (0, 0, 200, 200);
    window.addAndMakeVisible (child);
    child.setBounds (0, 3, 50, 50);

    // The child sits 3 px down the window; 13 window px at scale 1.5 are 19.5 device px, which
    // round (halves away from zero) to 20.
    for (auto [scale, value, expected] : { std::tuple { 1.0f, 10.4f, 10.0f }, std::tuple { 2.0f, 10.3f, 10.5f },
                                           std::tuple { 1.5f, 10.0f, 20.0f / 1.5f - 3.0f } })
    {
        RecordingCanvas canvas (10, 10);
        canvas.g.addTransform (juce::AffineTransform::scale (scale));
        // The true argument selects the vertical direction, the one in which the child is offset.
        // For 10.3 at scale 2: (3 + 10.3) * 2 = 26.6 rounds to 27, and 27 / 2 - 3 = 10.5.
        EXPECT_NEAR (Panel::snapToDevice (child, canvas.g, value, true), expected, 1.0e-4f) << scale;
    }
}

TEST (Panel, TitlesPaintInEverySkin)
{
    velto::test::ScopedThemeReset reset;

    for (auto skin : { velto::Skin::instrument, velto::Skin::dark, velto::Skin::onyx })
        for (auto style : { Panel::Style::surface, Panel::Style::screen })
        {
            velto::Theme::apply (skin, accent);
            Panel panel ("Output Level", style);
            panel.setSize (220, 80);

            RecordingCanvas canvas (220, 80);
            panel.paint (canvas.g);
            // Without this check the loop below would pass on a panel that draws no text.
            EXPECT_FALSE (canvas.context.glyphs.empty());
            for (const auto& glyph : canvas.context.glyphs)
            {
                EXPECT_GE (glyph.x, 12.0f);
                EXPECT_LE (glyph.y, 9.0f + 14.0f + 1.0f) << "the baseline stays in the title row";
            }
        }
}

TEST (Panel, InstrumentSurfaceRuleFollowsTheTitle)
{
    velto::test::ScopedThemeReset reset;
    velto::Theme::apply (velto::Skin::instrument, accent);
    // The colour must be read after the skin is applied, because the rule is recognised among the
    // panel's fills by this exact colour.
    const auto ruleColour = velto::Theme::get().text.withAlpha (0.62f);
    const auto rules = [&] (const juce::String& title, int w, int h) {
        Panel panel (title, Panel::Style::surface);
        panel.setSize (w, h);
        RecordingCanvas canvas (w, h);
        panel.paint (canvas.g);
        std::vector<juce::Rectangle<float>> found;
        for (const auto& f : canvas.context.fills)
            if (f.colour == ruleColour)
                found.push_back (f.bounds);
        return found;
    };

    const auto rule = rules ("Output", 220, 80);
    ASSERT_EQ (rule.size(), 1u);
    // 196 is the panel width of 220 less the two 12 px margins.
    EXPECT_EQ (rule[0].getRight(), 12.0f + 196.0f) << "the rule ends at the right margin";
    EXPECT_EQ (rule[0].getHeight(), 1.0f);
    EXPECT_EQ (rule[0].getY(), 17.0f) << "half the 14 px row below its top at 9, plus 1";

    // At 80 px wide, 56 px remain between the margins, which this title fills.
    EXPECT_TRUE (rules ("A title far too long for this panel", 80, 80).empty()) << "a full title row draws no rule";
}
