/*
 * Checks the control painters by what they draw. Most tests paint onto a recording canvas and then
 * look up the recorded fills by colour or order, or the glyphs by position, to measure angles,
 * sizes, fonts and counts. The text tests share a fixture that applies a fixed theme first, since
 * fonts depend on it. The shadow test renders into real images and compares their alpha, because
 * the outcome of blending shows only in pixels.
 */
#include "velto/gui/onyx/ControlPainters.h"

#include "../support/RecordingContext.h"
#include "../support/ThemeReset.h"

#include <gtest/gtest.h>

namespace
{
using namespace velto::onyx;
using velto::test::RecordingCanvas;

bool sameRgb (juce::Colour a, juce::Colour b)
{
    // Masks off the alpha, so a fill is found by its colour however translucent it was painted.
    return (a.getARGB() & 0xFFFFFF) == (b.getARGB() & 0xFFFFFF);
}

// Keeps the painting order, which the tick test relies on to match each dot with its angle.
std::vector<velto::test::RecordingContext::Fill> fillsOf (const RecordingCanvas& canvas, juce::Colour colour)
{
    std::vector<velto::test::RecordingContext::Fill> found;
    for (const auto& f : canvas.context.fills)
        if (sameRgb (f.colour, colour))
            found.push_back (f);
    return found;
}

/** The direction the pointer's dark core runs from the centre, in degrees clockwise from up. */
float pointerAngle (const RecordingCanvas& canvas, juce::Point<float> centre)
{
    const auto core = fillsOf (canvas, juce::Colour (0xFF0C0C0E));
    EXPECT_EQ (core.size(), 1u);
    const auto d = core.back().bounds.getCentre() - centre;
    // The y axis points down, so y is negated and the arguments are swapped to make up 0 degrees
    // and clockwise positive. An offset of (1, 0), straight right, gives 90.
    return juce::radiansToDegrees (std::atan2 (d.x, -d.y));
}

TEST (PearlKnob, PointerSweepsTwoHundredSeventyDegrees)
{
    const struct
    {
        // The angle is 270 x value - 135, so 0.25 gives -67.5. Values outside 0..1 must stop at
        // the ends of the sweep.
        float value, degrees;
    } cases[] = { { -0.5f, -135 }, { 0.0f, -135 }, { 0.5f, 0 }, { 1.0f, 135 }, { 1.7f, 135 }, { 0.25f, -67.5f } };

    for (const auto& c : cases)
    {
        RecordingCanvas canvas (200, 200);
        paintPearlKnob (canvas.g, { 100, 100 }, 40, c.value, false, 0);
        EXPECT_NEAR (pointerAngle (canvas, { 100, 100 }), c.degrees, 1.0f) << c.value;
    }
}

TEST (PearlKnob, SnapsCentreAndRadiusToDevicePixels)
{
    RecordingCanvas canvas (200, 200);
    // At a scale of 2 a device pixel is half a unit. The centre 20.26, 30.74 becomes 40.52, 61.48,
    // rounds to 41, 61 and returns as 20.5, 30.5. The radius 10.3 becomes 20.6, rounds to 21 and
    // gives a width of 21 units.
    canvas.g.addTransform (juce::AffineTransform::scale (2.0f));
    paintPearlKnob (canvas.g, { 20.26f, 30.74f }, 10.3f, 0.5f, false, 0);

    const auto face = fillsOf (canvas, juce::Colour (0xFFFBFBFC));
    ASSERT_EQ (face.size(), 1u);
    EXPECT_TRUE (face[0].isGradient);
    EXPECT_NEAR (face[0].bounds.getCentreX(), 20.5f, 0.01f);
    EXPECT_NEAR (face[0].bounds.getCentreY(), 30.5f, 0.01f);
    EXPECT_NEAR (face[0].bounds.getWidth(), 21.0f, 0.01f);
}

TEST (PearlKnob, TicksOnlyWhenAskedWithThreeLargeDots)
{
    const juce::Colour tick (0xFFEEEEF2);
    {
        RecordingCanvas canvas (200, 200);
        paintPearlKnob (canvas.g, { 100, 100 }, 40, 0.3f, false, 0);
        EXPECT_TRUE (fillsOf (canvas, tick).empty());
    }

    RecordingCanvas canvas (200, 200);
    paintPearlKnob (canvas.g, { 100, 100 }, 40, 0.3f, true, 0);
    const auto dots = fillsOf (canvas, tick);
    ASSERT_EQ (dots.size(), 11u);

    // The ring of dots is centred h / 2 below the knob's centre. For a radius of 40, h is 6.4, so
    // the dots are measured from y = 103.2; the minimum of 3 matters only for small knobs.
    const auto h = std::max (0.16f * 40.0f, 3.0f);
    for (size_t i = 0; i < dots.size(); ++i)
    {
        // Eleven dots 27 degrees apart cover the 270 degree sweep. The large ones mark its start,
        // middle and end.
        const auto large = i == 0 || i == 5 || i == 10;
        EXPECT_NEAR (dots[i].bounds.getWidth(), large ? 3.6f : 2.2f, 0.01f) << i;
        const auto d = dots[i].bounds.getCentre() - juce::Point<float> (100, 100 + h / 2);
        EXPECT_NEAR (juce::radiansToDegrees (std::atan2 (d.x, -d.y)), 27.0f * (float) i - 135.0f, 0.1f);
        EXPECT_NEAR (d.getDistanceFromOrigin(), 1.37f * 40.0f, 0.01f);
    }
}

TEST (Lamps, DarkLampHasNoGlowAndTheClipLampAlwaysGlows)
{
    const struct
    {
        int kind; // 0 off, 1 on, 2 clip
        // A lit lamp has one fill more than a dark one, the glow. The clip lamp takes no on or off
        // argument and so has the count of a lit lamp.
        size_t fills;
    } cases[] = { { 0, 3 }, { 1, 4 }, { 2, 4 } };

    for (const auto& c : cases)
    {
        RecordingCanvas canvas (60, 60);
        if (c.kind == 2)
            paintClipLed (canvas.g, { 30, 30 }, 4);
        else
            paintLed (canvas.g, { 30, 30 }, c.kind == 1, 4);
        EXPECT_EQ (canvas.context.fills.size(), c.fills) << c.kind;
        // The last fill is twice the size argument of 4 in each state, so the glow must have been
        // painted earlier, beneath it.
        EXPECT_NEAR (canvas.context.fills.back().bounds.getWidth(), 8.0f, 0.01f);
    }
}

struct TextPainters : ::testing::Test
{
    // As a member it is constructed before the constructor body applies the theme, so it is
    // already in place when the theme changes.
    velto::test::ScopedThemeReset reset;
    TextPainters() { velto::Theme::apply (velto::Skin::onyx, {}); }

    static float heightOf (const RecordingCanvas& canvas, size_t glyph)
    {
        // Checked access throws if the painter drew too few glyphs, which fails the test instead
        // of reading past the end.
        return canvas.context.glyphs.at (glyph).font.getHeight();
    }
};

TEST_F (TextPainters, GlassTextTightensThenShrinksToNoLessThanSeventyEightPercent)
{
    const auto full = velto::Theme::numeric (14, velto::Bold).getHeight();

    RecordingCanvas wide;
    paintGlassText (wide.g, { 0, 0, 200, 24 }, "-12.5", 14, "dB", 1, juce::Justification::centred, colours::pearl);
    EXPECT_FLOAT_EQ (heightOf (wide, 0), full);
    // Five glyphs for the number and two for the unit, with no second pass for a shadow.
    EXPECT_EQ (wide.context.glyphs.size(), 7u);

    RecordingCanvas narrow;
    // Four units of width cannot hold the text at any allowed size, which drives both measures to
    // their limits: no extra tracking is left and the height stops at 78 percent.
    paintGlassText (narrow.g, { 0, 0, 4, 24 }, "-12.5", 14, "dB", 1, juce::Justification::centred, colours::pearl);
    EXPECT_NEAR (heightOf (narrow, 0), 0.78f * full, 0.01f);
    EXPECT_FLOAT_EQ (narrow.context.glyphs[0].font.getExtraKerningFactor(), 0.0f);

    // Right justification centres like any other that is not left.
    RecordingCanvas right, centred;
    paintGlassText (right.g, { 0, 0, 200, 24 }, "4x", 14, {}, 1, juce::Justification::right, colours::pearl);
    paintGlassText (centred.g, { 0, 0, 200, 24 }, "4x", 14, {}, 1, juce::Justification::centred, colours::pearl);
    EXPECT_FLOAT_EQ (right.context.glyphs[0].x, centred.context.glyphs[0].x);
}

TEST_F (TextPainters, LegendKeepsItsTrackingWithoutALimitAndTightensBeforeShrinking)
{
    RecordingCanvas free;
    // A last argument of 0 means no width limit, so the full tracking of 0.08 remains.
    paintLegend (free.g, "Lookahead", 100, 40, 11.5f, 1, 0);
    ASSERT_FALSE (free.context.glyphs.empty());
    EXPECT_FLOAT_EQ (free.context.glyphs[0].font.getExtraKerningFactor(), 0.08f);
    // The nine letters are drawn twice.
    EXPECT_EQ (free.context.glyphs.size(), 18u); // shadow and face
    EXPECT_EQ (free.context.glyphText().substring (0, 9), "LOOKAHEAD");
    const auto full = heightOf (free, 0);

    RecordingCanvas limited;
    // A limit of 5 is far too narrow, so the tracking drops to its minimum of 0.03 and the height
    // to 80 percent. The text may still overrun the limit, as it shrinks no further.
    paintLegend (limited.g, "Lookahead", 100, 40, 11.5f, 1, 5);
    EXPECT_FLOAT_EQ (limited.context.glyphs[0].font.getExtraKerningFactor(), 0.03f);
    EXPECT_NEAR (heightOf (limited, 0), 0.8f * full, 0.01f);

    RecordingCanvas empty;
    paintLegend (empty.g, {}, 100, 40, 11.5f, 1, 0);
    EXPECT_TRUE (empty.context.glyphs.empty());
}

TEST (PearlKey, SinksWhenPressed)
{
    juce::Path plus;
    plus.startNewSubPath (12, 5);
    plus.lineTo (12, 19);
    const juce::Rectangle<float> r (10, 10, 30, 30);

    RecordingCanvas up (60, 60), down (60, 60);
    paintPearlKey (up.g, r, plus, false, 0);
    paintPearlKey (down.g, r, plus, true, 0);

    // Takes the first gradient fill as the key's face. If there is none, the empty rectangle
    // returned matches neither expected value and the test fails.
    const auto face = [] (const RecordingCanvas& c) {
        for (const auto& f : c.context.fills)
            if (f.isGradient)
                return f.bounds;
        return juce::Rectangle<float>();
    };
    EXPECT_EQ (face (up), r);
    // Pressing insets the face by 0.5 on each side and moves it down by 0.8, so the top goes from
    // 10 to 10 + 0.5 + 0.8 = 11.3 and the size from 30 to 29.
    EXPECT_EQ (face (down), juce::Rectangle<float> (10.5f, 11.3f, 29, 29));
}
} // namespace

namespace
{
using namespace velto::onyx;

TEST (PearlShadows, CastAtTheirOwnAlphaWhateverColourWasSetBefore)
{
    // Painted after an opaque colour, a shadow shows at its own alpha. After a translucent or
    // a transparent colour, or after the knob's own translucent tick dots, it must look the same.
    const auto paint = [] (juce::Colour before, const std::function<void (juce::Graphics&)>& painter) {
        // The image starts out fully transparent, so the alpha read back comes only from what the
        // painter drew.
        juce::Image image (juce::Image::ARGB, 200, 200, true);
        juce::Graphics g (image);
        g.setColour (before);
        painter (g);
        return image;
    };
    // The largest alpha difference between two images over an area, and the largest alpha.
    const auto compare = [] (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area) {
        int difference = 0, most = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                difference = std::max (
                    difference, std::abs ((int) a.getPixelAt (x, y).getAlpha() - b.getPixelAt (x, y).getAlpha()));
                // Measured on the second image, the reference, so that the caller can tell a real
                // match from two empty areas.
                most = std::max (most, (int) b.getPixelAt (x, y).getAlpha());
            }
        return std::pair { difference, most };
    };

    const auto knob = [] (bool ticks) {
        // The flag is captured by value because the returned painter outlives this call.
        return [ticks] (juce::Graphics& g) { paintPearlKnob (g, { 100, 100 }, 40, 0.3f, ticks, 0); };
    };
    const auto key = [] (juce::Graphics& g) { paintPearlKey (g, { 50, 50, 40, 40 }, {}, false, 0); };

    struct Case
    {
        const char* what;
        std::function<void (juce::Graphics&)> reference, painter;
        // The area must also miss the tick dots, since the first case compares a knob that has
        // them with one that does not. The lowest dots lie near y = 142, above the area's top at
        // 152.
        juce::Rectangle<int> shadowOnly; // below the body, where only the cast shadow falls
    };
    const Case cases[] = {
        { "knob after its tick dots", knob (false), knob (true), { 90, 152, 35, 22 } },
        { "knob", knob (false), knob (false), { 90, 152, 35, 22 } },
        { "key", key, key, { 55, 93, 35, 4 } },
    };
    const juce::Colour before[] = { juce::Colours::white.withAlpha (0.3f), juce::Colours::transparentBlack };

    for (const auto& c : cases)
        for (auto colour : before)
        {
            SCOPED_TRACE (juce::String (c.what) + " after " + colour.toDisplayString (true));
            // The reference is painted after opaque black, the state in which a shadow shows at
            // its own alpha.
            const auto reference = paint (juce::Colours::black, c.reference);
            const auto [difference, most] = compare (paint (colour, c.painter), reference, c.shadowOnly);
            // Without this check, two areas with no shadow at all would pass as equal.
            EXPECT_GT (most, 40); // a shadow is there
            // One step of 255 is left for rounding.
            EXPECT_LE (difference, 1);
        }
}
} // namespace
