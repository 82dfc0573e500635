/*
 * Draws the pictures the compositor keeps as bitmaps: the background, the readout boxes, the LUFS
 * scale and the ceiling's rule, handle and label. The functions hold no state and draw in
 * component coordinates; the compositor's transform moves and scales them into each bitmap. A
 * bitmap is drawn again only when its key changes, so any new input that alters a picture must
 * also go into the key built in ScreenCompositor. Drawing must also stay within the area that
 * ScreenGeometry gives for the layer, because the bitmap is cut to it.
 */
#include "ScreenLayers.h"

#include "ScreenText.h"

#include "velto/gui/onyx/PlateRenderer.h"
#include "velto/gui/onyx/ScreenPainters.h"
#include "velto/gui/toolkit/Text.h"
#include "velto/gui/toolkit/Theme.h"

#include <cmath>

namespace tamrick::screenLayers
{
namespace
{
    constexpr float plotLeft = ScreenGeometry::plotLeft;
    constexpr float laneTop = ScreenGeometry::laneTop;

    const juce::Colour pearl = velto::onyx::colours::pearl;

    // Keeps the lane's labels short: a range of 6 gives 1.5, 3, 4.5 and 6, with no trailing ".0".
    juce::String wholeOrOneDecimal (float value)
    {
        return value == std::floor (value) ? juce::String ((int) value) : juce::String (value, 1);
    }

    /**
        A label and a value (and an optional unit) on one baseline, as the loudness strip draws
        them. A value too wide for its field (up to limit) is drawn smaller, so it never runs
        into the next field.
    */
    void drawField (juce::Graphics& g, const juce::String& label, float x, const juce::String& value,
                    const juce::String& unit, float valueSize, float limit)
    {
        const auto labelFont = velto::Theme::font (11.0f, velto::Bold);
        g.setFont (labelFont);
        g.setColour (pearl.withAlpha (0.55f));
        velto::text::drawSingleLineText (g, label, (int) std::round (x), 143, juce::Justification::left);

        const auto unitFont = velto::Theme::font (11.0f, velto::SemiBold);
        // The unit's width includes the 4 px gap before it, so the room left for the value already
        // allows for both.
        const auto unitWidth = unit.isEmpty() ? 0.0f : unitFont.getStringWidthFloat (unit) + 4.0f;
        // At least 6.4 px per letter, whatever the font measures: "INT" takes 19.2 px or more,
        // which keeps the value from starting too close.
        const auto labelWidth = std::max (labelFont.getStringWidthFloat (label), 6.4f * (float) label.length());
        const auto valueX = (int) std::round (x + labelWidth + 8.0f);

        auto valueFont = velto::Theme::numeric (valueSize, velto::Bold);
        const auto room = limit - (float) valueX - unitWidth;
        // A 24 px value measuring 100 in a room of 80 is drawn at 19.2. The factor stops at 0.7,
        // so that value never goes below 16.8. With no room at all the size is left alone, as the
        // ratio would be meaningless.
        if (const auto width = valueFont.getStringWidthFloat (value); width > room && room > 0.0f)
            valueFont = velto::Theme::numeric (valueSize * std::max (room / width, 0.7f), velto::Bold);

        g.setFont (valueFont);
        g.setColour (pearl.withAlpha (0.95f));
        velto::text::drawSingleLineText (g, value, valueX, 146, juce::Justification::left);

        if (unit.isNotEmpty())
        {
            g.setFont (unitFont);
            g.setColour (pearl.withAlpha (0.5f));
            // Measured with the final font, so the unit follows a shrunken value closely instead
            // of standing where the full-size one would have ended.
            velto::text::drawSingleLineText (
                g, unit, (int) std::round ((float) valueX + valueFont.getStringWidthFloat (value) + 4.0f), 146,
                juce::Justification::left);
        }
    }

    // The fixed top of 120 and height of 36 match loudnessStrip() and grReadoutArea(), which size
    // the bitmaps these boxes are drawn into.
    void readoutBox (juce::Graphics& g, float x0, float width, float outlineAlpha)
    {
        g.setColour (juce::Colours::black.withAlpha (0.88f));
        g.fillRoundedRectangle (x0, 120.0f, width, 36.0f, 6.0f);
        g.setColour (pearl.withAlpha (outlineAlpha));
        // Inset by half a pixel so that the 1 px stroke, centred on its path, fills whole pixels
        // and stays inside the box.
        g.drawRoundedRectangle (x0 + 0.5f, 120.5f, width - 1.0f, 35.0f, 6.0f, 1.0f);
    }
} // namespace

void paintBackground (juce::Graphics& g, const ScreenGeometry& geometry)
{
    const auto w = (float) geometry.width, h = (float) geometry.height;
    const auto right = geometry.plotRight();
    // The stone covers the whole screen and must come first; the bitmap is created without being
    // cleared, so this is what gives every pixel its base.
    velto::onyx::paintStone (g, { 0.0f, 0.0f, w, h });

    const float levels[] = { 0.0f, -6.0f, -12.0f, -18.0f, -24.0f };
    for (auto d : levels)
    {
        // Rounding and adding a half puts the line on the centre of a pixel row: 200.3 becomes
        // 200.5. At a scale of 1 it would otherwise smear over two rows.
        const auto y = std::round (geometry.yForDb (d)) + 0.5f;
        velto::onyx::paintDottedLine (g, { plotLeft, y, w - 44.0f, y }, 0.08f);
    }

    for (int k = 1; k <= 5; ++k)
    {
        // Five inner lines cut the plot into six equal parts. At width 648 the plot is 600 px
        // wide, so they fall at 144.5, 244.5 and so on to 544.5.
        const auto x = std::round (plotLeft + (float) k * (right - plotLeft) / 6.0f) + 0.5f;
        velto::onyx::paintDottedLine (g, { x, 10.0f, x, h - 30.0f }, 0.07f);
    }

    for (auto d : levels)
        velto::onyx::paintScreenText (g, velto::onyx::withMinus (juce::String ((int) d)),
                                      { 6.0f, geometry.yForDb (d) - 9.0f, 34.0f, 18.0f }, 0.55f, 14.0f,
                                      juce::Justification::centredLeft, velto::SemiBold);
    velto::onyx::paintScreenText (g, "dBFS", { 8.0f, 154.0f, 40.0f, 16.0f }, 0.45f, 12.0f,
                                  juce::Justification::centredLeft, velto::SemiBold);

    g.setColour (pearl.withAlpha (0.3f));
    g.fillRect (plotLeft, laneTop, right - plotLeft, 1.0f);
    g.setColour (juce::Colour (237, 237, 241).withAlpha (0.06f));
    // One pixel wide at x 43, directly left of plotLeft, so it borders the plot without covering
    // its first column.
    g.fillRect (43.0f, 0.0f, 1.0f, h);

    for (auto fraction : { 0.25f, 0.5f, 0.75f, 1.0f })
    {
        // Ticks sit at quarters of the range, so their places never move and only the numbers
        // change: a range of 12 gives 3, 6, 9 and 12 dB at y 35, 60, 85 and 110. The compositor's
        // background key holds the range for this reason.
        const auto reduction = fraction * geometry.grRangeDb;
        const auto y = geometry.yForGr (reduction);
        g.setColour (pearl.withAlpha (0.45f));
        g.fillRect (w - 12.0f, y, 6.0f, 1.0f);
        velto::onyx::paintScreenText (g, velto::onyx::withMinus ("-" + wholeOrOneDecimal (reduction)),
                                      { w - 60.0f, y - 7.0f, 44.0f, 16.0f }, 0.45f, 12.0f,
                                      juce::Justification::centredRight, velto::SemiBold);
    }

    velto::onyx::paintScreenEdge (g, w - 1.0f, 0.0f, h);
    velto::onyx::paintScreenText (g, "GR", { 8.0f, 15.0f, 30.0f, 18.0f }, 0.6f, 13.0f, juce::Justification::centredLeft,
                                  velto::Bold);
    velto::onyx::paintScreenText (g, "range", { 5.0f, 64.0f, 38.0f, 14.0f }, 0.5f, 11.0f, juce::Justification::centred,
                                  velto::SemiBold);
}

void paintLoudnessStrip (juce::Graphics& g, const ScreenGeometry& geometry,
                         const std::array<juce::String, 4>& loudnessTexts, bool hovered)
{
    // Same left edge as loudnessStrip(); all fields and separators are offsets from it.
    const auto x0 = (float) geometry.width - 476.0f;
    readoutBox (g, x0, 424.0f, hovered ? 0.3f : 0.16f);

    g.setColour (pearl.withAlpha (0.14f));
    for (auto offset : { 138.0f, 232.0f, 336.0f })
        g.fillRect (x0 + offset, 128.0f, 1.0f, 20.0f);

    // An empty text means there is no value to show yet and becomes a dash, so the field is never
    // blank. LRA is the exception and falls back to "0.0".
    const auto orDash = [] (const juce::String& text) { return text.isEmpty() ? juce::String ("-") : text; };
    // Each field ends 4 px before the next separator, the last 6 px inside the box.
    drawField (g, "INT", x0 + 12.0f, orDash (loudnessTexts[0]), "LUFS", 24.0f, x0 + 134.0f);
    // Without a unit no width is set aside for one, so the value may use the whole room up to the
    // limit.
    drawField (g, "MOM", x0 + 148.0f, orDash (loudnessTexts[1]), {}, 17.0f, x0 + 228.0f);
    drawField (g, "SHORT", x0 + 242.0f, orDash (loudnessTexts[2]), {}, 17.0f, x0 + 332.0f);
    drawField (g, "LRA", x0 + 346.0f, loudnessTexts[3].isEmpty() ? juce::String ("0.0") : loudnessTexts[3], "LU", 17.0f,
               x0 + 418.0f);
}

void paintLoudnessScale (juce::Graphics& g, const ScreenGeometry& geometry)
{
    const auto right = geometry.plotRight();
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    // The same rectangle as loudnessScaleArea(): plotRight() - 42 is width - 46. It reaches 30 px
    // above the first mark for the heading and 10 px below the last.
    g.fillRoundedRectangle (right - 42.0f, geometry.yForDb (-8.0f) - 30.0f, 40.0f,
                            geometry.yForDb (-16.0f) - geometry.yForDb (-8.0f) + 40.0f, 4.0f);

    // Each number is paired with the level where it is drawn, 2 dB higher: -14 LUFS sits at the
    // height of -12 dB on the level axis.
    const std::pair<int, float> marks[] = { { -10, -8.0f }, { -14, -12.0f }, { -18, -16.0f } };
    for (const auto& [lufs, position] : marks)
    {
        const auto y = geometry.yForDb (position);
        g.setColour (pearl.withAlpha (0.6f));
        g.fillRect (right - 8.0f, y, 6.0f, 1.0f);
        velto::onyx::paintScreenText (g, velto::onyx::withMinus (juce::String (lufs)),
                                      { right - 44.0f, y - 7.0f, 32.0f, 16.0f }, 0.7f, 11.5f,
                                      juce::Justification::centredRight, velto::SemiBold);
    }

    velto::onyx::paintScreenText (g, "LUFS", { right - 44.0f, geometry.yForDb (-8.0f) - 26.0f, 37.0f, 14.0f }, 0.6f,
                                  11.0f, juce::Justification::centredRight, velto::Bold);
}

void paintGrReadout (juce::Graphics& g, const ScreenGeometry& geometry, const juce::String& grText)
{
    // Same left edge as grReadoutArea(). The box ends at width - 484, 8 px before the loudness
    // strip.
    const auto x0 = (float) geometry.width - 604.0f;
    readoutBox (g, x0, 120.0f, 0.16f);

    g.setFont (velto::Theme::font (11.0f, velto::Bold));
    g.setColour (pearl.withAlpha (0.55f));
    velto::text::drawSingleLineText (g, "GR", (int) std::round (x0 + 10.0f), 143, juce::Justification::left);

    const auto valueX = (int) std::round (x0 + 34.0f);
    const auto valueFont = velto::Theme::numeric (24.0f, velto::Bold);
    g.setFont (valueFont);
    g.setColour (pearl.withAlpha (0.95f));
    velto::text::drawSingleLineText (g, grText, valueX, 146, juce::Justification::left);

    g.setFont (velto::Theme::font (11.0f, velto::SemiBold));
    g.setColour (pearl.withAlpha (0.5f));
    // The unit's place follows the measured width of the value, so it shifts as the digits change.
    // Unlike drawField, nothing here shrinks a wide value.
    velto::text::drawSingleLineText (g, "dB", valueX + (int) std::round (valueFont.getStringWidthFloat (grText)) + 4,
                                     146, juce::Justification::left);
}
void paintCeilingRule (juce::Graphics& g, const ScreenGeometry& geometry, float ceilingDb, bool active)
{
    const auto yc = geometry.yForDb (ceilingDb);
    // Ends at width - 24, the right edge of the first rectangle from ceilingAreas(), so the two
    // must change together.
    velto::onyx::paintDashedRule (g, { plotLeft, yc, (float) geometry.width - 24.0f, yc }, active ? 0.95f : 0.8f, 6.0f,
                                  4.0f);
}

void paintCeilingHandle (juce::Graphics& g, const ScreenGeometry& geometry, float ceilingDb, bool active)
{
    // The centre equals handleCentre() and the middle of the 24 px square in ceilingAreas();
    // isOverHandle() measures from the same point.
    velto::onyx::paintHandle (g, { (float) geometry.width - 16.0f, geometry.yForDb (ceilingDb) },
                              velto::onyx::Handle::circle, 7.0f, active, {}, 0.0f);
}

// The box is passed in because ceilingLabelArea() may have lifted it above an occluder; working it
// out here from the ceiling alone would put it back on the line.
void paintCeilingLabel (juce::Graphics& g, juce::Rectangle<float> label, float ceilingDb, bool active)
{
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.fillRoundedRectangle (label, 4.0f);
    // The text field starts 8 px in and is 140 wide, so it may run 6 px beyond the 142 px box.
    // ceilingLabelArea() and ceilingAreas() both count on that reach.
    velto::onyx::paintScreenText (g, "CEILING  " + screenText::decimal (ceilingDb) + " dBTP",
                                  { label.getX() + 8.0f, label.getY() + 2.0f, 140.0f, 18.0f }, active ? 0.95f : 0.85f,
                                  13.0f, juce::Justification::centredLeft, velto::Bold);
}
} // namespace tamrick::screenLayers
