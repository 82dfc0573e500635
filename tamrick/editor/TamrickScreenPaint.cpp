/*
 * Draws the screen in layers: a background bitmap with stone, grid and scales, the traces over it,
 * then the loudness strip and the gain-reduction readout as cached overlays, and last the hover
 * text. Grid, scales and ceiling parts take their rows from the same dB mappings, so they stay
 * aligned at any height. Each bitmap is rendered again only when its key changes, so whatever a
 * painter reads has to be part of that key. The overlay painters draw in component coordinates,
 * and paintCached moves them into their bitmaps.
 */
#include "TamrickScreen.h"

#include "ScreenText.h"
#include "velto/gui/onyx/PlateCache.h"
#include "velto/gui/onyx/PlateRenderer.h"
#include "velto/gui/toolkit/Text.h"
#include "velto/gui/toolkit/Theme.h"

#include <cmath>

namespace tamrick
{
namespace
{
    const juce::Colour pearl = velto::onyx::colours::pearl;

    // Keeps the scale labels short: the quarters of a 6 dB range read 1.5, 3, 4.5 and 6. The cast
    // to int loses nothing, since only whole values take that branch.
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
        const auto unitWidth = unit.isEmpty() ? 0.0f : unitFont.getStringWidthFloat (unit) + 4.0f;
        // At least 6.4 px are reserved per letter, so SHORT takes 32 px or more even if the font
        // measures narrower.
        const auto labelWidth = std::max (labelFont.getStringWidthFloat (label), 6.4f * (float) label.length());
        const auto valueX = (int) std::round (x + labelWidth + 8.0f);

        auto valueFont = velto::Theme::numeric (valueSize, velto::Bold);
        // What is left for the value once label and unit have their share. MOM starts at x0 + 148
        // with its limit at x0 + 228, which leaves at most 53 px.
        const auto room = limit - (float) valueX - unitWidth;
        // The size shrinks in proportion, down to 0.7 of the normal one: 60 px of text in 48 px of
        // room is drawn at 0.8. With no room at all the size is left as it is.
        if (const auto width = valueFont.getStringWidthFloat (value); width > room && room > 0.0f)
            valueFont = velto::Theme::numeric (valueSize * std::max (room / width, 0.7f), velto::Bold);

        g.setFont (valueFont);
        g.setColour (pearl.withAlpha (0.95f));
        velto::text::drawSingleLineText (g, value, valueX, 146, juce::Justification::left);

        if (unit.isNotEmpty())
        {
            g.setFont (unitFont);
            g.setColour (pearl.withAlpha (0.5f));
            // Measured with the font the value was really drawn in, so the unit moves closer when
            // the value has been shrunk.
            velto::text::drawSingleLineText (
                g, unit, (int) std::round ((float) valueX + valueFont.getStringWidthFloat (value) + 4.0f), 146,
                juce::Justification::left);
        }
    }

    void readoutBox (juce::Graphics& g, float x0, float width, float outlineAlpha)
    {
        g.setColour (juce::Colours::black.withAlpha (0.88f));
        g.fillRoundedRectangle (x0, 120.0f, width, 36.0f, 6.0f);
        g.setColour (pearl.withAlpha (outlineAlpha));
        // Inset by half a pixel because the stroke is centred on its path; its outer edge then
        // meets the edge of the filled box.
        g.drawRoundedRectangle (x0 + 0.5f, 120.5f, width - 1.0f, 35.0f, 6.0f, 1.0f);
    }
} // namespace

//==============================================================================
float TamrickScreen::yForDb (float db) const
{
    // Maps 33 dB, from +3 at levelTop down to -30, onto the height less 266 px. At a height of 596
    // that is 330 px or 10 px per dB, so 0 dB lies 30 px below levelTop. Values outside the range
    // are not clamped, and the height has to be more than 266 for the scale to run downwards.
    return levelTop + ((float) getHeight() - 266.0f) * (3.0f - db) / 33.0f;
}

float TamrickScreen::dbForY (float y) const
{
    // The inverse of yForDb, to be changed together with it: at a height of 596, 30 px below
    // levelTop gives 3 - 33 * 30 / 330 = 0 dB.
    return 3.0f - 33.0f * (y - levelTop) / ((float) getHeight() - 266.0f);
}

float TamrickScreen::yForGr (float reductionDb) const
{
    // Reductions beyond the range stop at the lane's bottom: with a range of 12, 3 dB reaches a
    // quarter of the lane, and 12 dB and 20 dB both reach its end. The range must not be zero.
    return laneTop + laneHeight * std::min (grRangeDb, reductionDb) / grRangeDb;
}

float TamrickScreen::plotRight() const
{
    return (float) getWidth() - 4.0f;
}

float TamrickScreen::columnStep() const
{
    // A number of columns has one gap fewer between them, so the first lies on plotLeft and the
    // last on plotRight.
    return (plotRight() - plotLeft) / (float) (columns - 1);
}

juce::Point<float> TamrickScreen::handleCentre() const
{
    return { (float) getWidth() - 16.0f, yForDb (ceilingDb) };
}

juce::Rectangle<float> TamrickScreen::loudnessStrip() const
{
    return { (float) getWidth() - 476.0f, 120.0f, 424.0f, 36.0f };
}

juce::Rectangle<float> TamrickScreen::grReadoutArea() const
{
    // Ends 484 px from the right edge, which leaves 8 px before the loudness strip.
    return { (float) getWidth() - 604.0f, 120.0f, 120.0f, 36.0f };
}

juce::Rectangle<float> TamrickScreen::readoutArea() const
{
    return { (float) getWidth() - 472.0f, 159.0f, 416.0f, 16.0f };
}

juce::Rectangle<float> TamrickScreen::loudnessScaleArea() const
{
    // Reaches from 30 px above the -8 dB row to 10 px below the -16 dB row. paintLoudnessScale
    // computes the same box for itself, so the two have to change together.
    const auto top = yForDb (-8.0f) - 30.0f;
    return { (float) getWidth() - 46.0f, top, 40.0f, yForDb (-16.0f) - yForDb (-8.0f) + 40.0f };
}

//==============================================================================
void TamrickScreen::paint (juce::Graphics& g)
{
    const auto scale = velto::onyx::cacheScale (g, *this, 2.0f, 4.0f);
    // Holds what the background depends on: size, scale and lane range. Anything else drawn into
    // it later has to join the key, or the old bitmap would stay on screen.
    const auto key = juce::String (getWidth()) + "x" + juce::String (getHeight()) + "@" + juce::String (scale, 2) + "/"
        + juce::String (grRangeDb);

    if (key != backgroundKey)
    {
        renderBackground (scale);
        backgroundKey = key;
    }

    paintTraces (g, scale);

    // The bars keep neighbouring texts apart, as "1" and "23" would otherwise give the same key as
    // "12" and "3". The hover mark is there because the strip's outline brightens under the
    // pointer.
    const auto stripKey = loudnessTexts[0] + "|" + loudnessTexts[1] + "|" + loudnessTexts[2] + "|" + loudnessTexts[3]
        + (overLoudnessStrip ? "|h" : "");
    paintCached (g, overlays[0], loudnessStrip(), scale, stripKey, &TamrickScreen::paintLoudnessStrip);
    paintCached (g, overlays[2], grReadoutArea(), scale, grText, &TamrickScreen::paintGrReadout);

    if (hoverText.isNotEmpty())
        velto::onyx::paintScreenText (g, hoverText, readoutArea(), 0.7f, 12.0f, juce::Justification::centredLeft,
                                      velto::SemiBold);
}

std::array<juce::Rectangle<float>, 3> TamrickScreen::ceilingAreas() const
{
    const auto w = (float) getWidth();
    const auto yc = yForDb (ceilingDb);
    const auto label = ceilingLabelArea();
    // Each area is a little larger than what is drawn, to take in soft edges. The label's is 152
    // px wide, although its fill is 142, because the text box runs to 148 px from the label's
    // left.
    return { juce::Rectangle<float> { plotLeft - 2.0f, yc - 2.0f, w - 22.0f - plotLeft, 4.0f },
             juce::Rectangle<float> { w - 28.0f, yc - 12.0f, 24.0f, 24.0f },
             label.withX (label.getX() - 2.0f).withY (label.getY() - 1.0f).withSize (152.0f, 25.0f) };
}

juce::Rectangle<float> TamrickScreen::ceilingLabelArea() const
{
    // Above the line; where the plate would cover it, just above the plate's edge, so that the
    // ceiling stays readable over the whole range.
    constexpr float height = 22.0f, gap = 4.0f;
    // With a height of 22 the label's bottom edge lies 5 px above the line.
    juce::Rectangle<float> label { 48.0f, yForDb (ceilingDb) - 27.0f, 142.0f, height };
    // The right end of the text box in paintCeilingLabel, which reaches further than the label's
    // fill.
    const auto textRight = label.getX() + 8.0f + 140.0f;

    // Moving above one occluder can run into another, so the test repeats, at most once more than
    // there are occluders. With the line at y 300 the label spans 273 to 295; a plate whose top is
    // at 290 moves it to 264. Its bottom is then 286, exactly the gap away, which no longer counts
    // as a hit, and the next pass ends the loop.
    for (int pass = 0; pass <= occluders.size(); ++pass)
    {
        auto top = label.getY();
        for (const auto& hidden : occluders)
        {
            const auto h = hidden.toFloat();
            if (h.getX() < textRight && h.getRight() > label.getX() && h.getY() < label.getBottom() + gap
                && h.getBottom() > label.getY())
                top = std::min (top, h.getY() - height - gap);
        }
        // Comparing floats exactly works here: top starts as a copy and changes only when an
        // occluder pushes it up.
        if (top == label.getY())
            break;
        label.setY (top);
    }
    return label;
}

void TamrickScreen::paintCeilingRule (juce::Graphics& g) const
{
    const auto yc = yForDb (ceilingDb);
    // The rule stops 8 px short of the handle's centre, just clear of its 7 px radius.
    velto::onyx::paintDashedRule (g, { plotLeft, yc, (float) getWidth() - 24.0f, yc }, isCeilingActive() ? 0.95f : 0.8f,
                                  6.0f, 4.0f);
}

void TamrickScreen::paintCeilingHandle (juce::Graphics& g) const
{
    velto::onyx::paintHandle (g, { (float) getWidth() - 16.0f, yForDb (ceilingDb) }, velto::onyx::Handle::circle, 7.0f,
                              isCeilingActive(), {}, 0.0f);
}

void TamrickScreen::paintCeilingLabel (juce::Graphics& g) const
{
    const auto label = ceilingLabelArea();
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.fillRoundedRectangle (label, 4.0f);
    velto::onyx::paintScreenText (g, "CEILING  " + screenText::decimal (ceilingDb) + " dBTP",
                                  { label.getX() + 8.0f, label.getY() + 2.0f, 140.0f, 18.0f },
                                  isCeilingActive() ? 0.95f : 0.85f, 13.0f, juce::Justification::centredLeft,
                                  velto::Bold);
}

//==============================================================================
void TamrickScreen::paintCached (juce::Graphics& g, Overlay& overlay, juce::Rectangle<float> area, float scale,
                                 const juce::String& key, Painter painter)
{
    // Scale and area belong to the key too, so a resize that moves the overlay renders it again
    // even if its text is the same.
    const auto fullKey = key + "@" + juce::String (scale, 2) + "/" + area.toString();
    // Rounds the origin down to a whole bitmap pixel, so the image need not be drawn between
    // pixels: 100.5 at a scale of 1.25 is pixel 125.625, becomes 125 and gives an origin of 100.
    const auto x0 = std::floor (area.getX() * scale) / scale;
    const auto y0 = std::floor (area.getY() * scale) / scale;

    if (fullKey != overlay.key)
    {
        overlay.key = fullKey;
        // Measured from the rounded origin, because rounding down may have moved it left of the
        // area; the two extra pixels leave room at the right and bottom edges.
        overlay.image = juce::Image (juce::Image::ARGB, (int) std::ceil ((area.getRight() - x0) * scale) + 2,
                                     (int) std::ceil ((area.getBottom() - y0) * scale) + 2, true);
        juce::Graphics layer (overlay.image);
        // The shift has to come before the scaling, as x0 and y0 are in component units and not in
        // bitmap pixels.
        layer.addTransform (juce::AffineTransform::translation (-x0, -y0).scaled (scale));
        (this->*painter) (layer);
    }

    overlay.display.draw (g, *this, overlay.image, { x0, y0 }, scale);
}

void TamrickScreen::renderBackground (float s)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto right = plotRight();
    // The image has no alpha and is not cleared, so the stone must be painted first and over the
    // full size. The minimum of one pixel keeps the image valid while the component has no size.
    background = juce::Image (juce::Image::RGB, std::max (1, (int) std::round (w * s)),
                              std::max (1, (int) std::round (h * s)), false);
    juce::Graphics g (background);
    g.addTransform (juce::AffineTransform::scale (s));

    velto::onyx::paintStone (g, { 0.0f, 0.0f, w, h });

    const float levels[] = { 0.0f, -6.0f, -12.0f, -18.0f, -24.0f };
    for (auto d : levels)
    {
        // Rounding and adding a half centres the line in a pixel row at a scale of 1, so it is not
        // spread over two.
        const auto y = std::round (yForDb (d)) + 0.5f;
        velto::onyx::paintDottedLine (g, { plotLeft, y, w - 44.0f, y }, 0.08f);
    }

    // Five lines split the plot into six equal parts, one for each second of the history; the two
    // edges get none.
    for (int k = 1; k <= 5; ++k)
    {
        const auto x = std::round (plotLeft + (float) k * (right - plotLeft) / 6.0f) + 0.5f;
        velto::onyx::paintDottedLine (g, { x, 10.0f, x, h - 30.0f }, 0.07f);
    }

    for (auto d : levels)
        velto::onyx::paintScreenText (g, velto::onyx::withMinus (juce::String ((int) d)),
                                      { 6.0f, yForDb (d) - 9.0f, 34.0f, 18.0f }, 0.55f, 14.0f,
                                      juce::Justification::centredLeft, velto::SemiBold);
    velto::onyx::paintScreenText (g, "dBFS", { 8.0f, 154.0f, 40.0f, 16.0f }, 0.45f, 12.0f,
                                  juce::Justification::centredLeft, velto::SemiBold);

    g.setColour (pearl.withAlpha (0.3f));
    g.fillRect (plotLeft, laneTop, right - plotLeft, 1.0f);
    g.setColour (juce::Colour (237, 237, 241).withAlpha (0.06f));
    g.fillRect (43.0f, 0.0f, 1.0f, h);

    // With a range of 12 the marks read -3, -6, -9 and -12. They come from yForGr, so they match
    // the lane's own mapping.
    for (auto fraction : { 0.25f, 0.5f, 0.75f, 1.0f })
    {
        const auto reduction = fraction * grRangeDb;
        const auto y = yForGr (reduction);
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

//==============================================================================
void TamrickScreen::paintLoudnessStrip (juce::Graphics& g) const
{
    // Has to equal the left edge of loudnessStrip, which sizes the bitmap; a box drawn elsewhere
    // would be cut off at the bitmap's edge.
    const auto x0 = (float) getWidth() - 476.0f;
    readoutBox (g, x0, 424.0f, overLoudnessStrip ? 0.3f : 0.16f);

    g.setColour (pearl.withAlpha (0.14f));
    for (auto offset : { 138.0f, 232.0f, 336.0f })
        g.fillRect (x0 + offset, 128.0f, 1.0f, 20.0f);

    // Stands in for the first three readings while they are empty; an empty loudness range shows
    // 0.0 instead.
    const auto orDash = [] (const juce::String& text) { return text.isEmpty() ? juce::String ("-") : text; };
    // Each field ends 4 px before the next separator, the last 6 px inside the box.
    drawField (g, "INT", x0 + 12.0f, orDash (loudnessTexts[0]), "LUFS", 24.0f, x0 + 134.0f);
    drawField (g, "MOM", x0 + 148.0f, orDash (loudnessTexts[1]), {}, 17.0f, x0 + 228.0f);
    drawField (g, "SHORT", x0 + 242.0f, orDash (loudnessTexts[2]), {}, 17.0f, x0 + 332.0f);
    drawField (g, "LRA", x0 + 346.0f, loudnessTexts[3].isEmpty() ? juce::String ("0.0") : loudnessTexts[3], "LU", 17.0f,
               x0 + 418.0f);
}

void TamrickScreen::paintLoudnessScale (juce::Graphics& g) const
{
    const auto right = plotRight();
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.fillRoundedRectangle (right - 42.0f, yForDb (-8.0f) - 30.0f, 40.0f, yForDb (-16.0f) - yForDb (-8.0f) + 40.0f,
                            4.0f);

    // Each pair holds the LUFS label and the row in dB where it is drawn. The rows lie 2 dB higher
    // on the level scale, so -14 LUFS shares a row with -12 dBFS.
    const std::pair<int, float> marks[] = { { -10, -8.0f }, { -14, -12.0f }, { -18, -16.0f } };
    for (const auto& [lufs, position] : marks)
    {
        const auto y = yForDb (position);
        g.setColour (pearl.withAlpha (0.6f));
        g.fillRect (right - 8.0f, y, 6.0f, 1.0f);
        velto::onyx::paintScreenText (g, velto::onyx::withMinus (juce::String (lufs)),
                                      { right - 44.0f, y - 7.0f, 32.0f, 16.0f }, 0.7f, 11.5f,
                                      juce::Justification::centredRight, velto::SemiBold);
    }

    velto::onyx::paintScreenText (g, "LUFS", { right - 44.0f, yForDb (-8.0f) - 26.0f, 37.0f, 14.0f }, 0.6f, 11.0f,
                                  juce::Justification::centredRight, velto::Bold);
}

void TamrickScreen::paintGrReadout (juce::Graphics& g) const
{
    const auto x0 = (float) getWidth() - 604.0f;
    readoutBox (g, x0, 120.0f, 0.16f);

    g.setFont (velto::Theme::font (11.0f, velto::Bold));
    g.setColour (pearl.withAlpha (0.55f));
    velto::text::drawSingleLineText (g, "GR", (int) std::round (x0 + 10.0f), 143, juce::Justification::left);

    // The value starts at a fixed x, so a change in its width moves only the unit behind it.
    const auto valueX = (int) std::round (x0 + 34.0f);
    const auto valueFont = velto::Theme::numeric (24.0f, velto::Bold);
    g.setFont (valueFont);
    g.setColour (pearl.withAlpha (0.95f));
    velto::text::drawSingleLineText (g, grText, valueX, 146, juce::Justification::left);

    g.setFont (velto::Theme::font (11.0f, velto::SemiBold));
    g.setColour (pearl.withAlpha (0.5f));
    velto::text::drawSingleLineText (g, "dB", valueX + (int) std::round (valueFont.getStringWidthFloat (grText)) + 4,
                                     146, juce::Justification::left);
}
} // namespace tamrick
