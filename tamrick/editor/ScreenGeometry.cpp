/*
 * Converts between decibels and pixels, places the readouts and the ceiling's parts, and tests
 * what the pointer is over. Everything is worked out afresh from the size and range fields, so
 * nothing here goes stale after a resize. The hit tests and the layer painters repeat some of
 * these offsets as plain numbers, so a moved box has to be moved there too.
 */
#include "ScreenGeometry.h"

#include <cmath>

namespace tamrick
{
float ScreenGeometry::yForDb (float db) const
{
    // 33 dB, from +3 at levelTop down to -30, share height - 266 pixels. At height 596 that is 10
    // px per dB: 0 dB lies at 170 + 330 * 3 / 33 = 200. Levels outside the span are not clamped.
    return levelTop + ((float) height - 266.0f) * (3.0f - db) / 33.0f;
}

float ScreenGeometry::dbForY (float y) const
{
    // Exact inverse of yForDb, also unclamped; height must not be 266, which would divide by zero.
    return 3.0f - 33.0f * (y - levelTop) / ((float) height - 266.0f);
}

float ScreenGeometry::yForGr (float reductionDb) const
{
    // Reductions beyond the range stay on the lane's floor: with a range of 12, 3 dB gives y 35
    // and 20 dB gives 110.
    return laneTop + laneHeight * std::min (grRangeDb, reductionDb) / grRangeDb;
}

float ScreenGeometry::plotRight() const
{
    return (float) width - 4.0f;
}

float ScreenGeometry::columnStep() const
{
    // Columns are points, so 720 of them have 719 gaps; a width of 767 gives a step of exactly 1
    // px. At width 48 or less the step is zero or negative, and the compositor then draws the
    // background alone.
    return (plotRight() - plotLeft) / (float) (columns - 1);
}

juce::Point<float> ScreenGeometry::handleCentre (float ceilingDb) const
{
    return { (float) width - 16.0f, yForDb (ceilingDb) };
}

juce::Rectangle<float> ScreenGeometry::loudnessStrip() const
{
    return { (float) width - 476.0f, 120.0f, 424.0f, 36.0f };
}

juce::Rectangle<float> ScreenGeometry::grReadoutArea() const
{
    return { (float) width - 604.0f, 120.0f, 120.0f, 36.0f };
}

juce::Rectangle<float> ScreenGeometry::readoutArea() const
{
    return { (float) width - 472.0f, 159.0f, 416.0f, 16.0f };
}

juce::Rectangle<float> ScreenGeometry::loudnessScaleArea() const
{
    const auto top = yForDb (-8.0f) - 30.0f;
    return { (float) width - 46.0f, top, 40.0f, yForDb (-16.0f) - yForDb (-8.0f) + 40.0f };
}

juce::Rectangle<float> ScreenGeometry::ceilingLabelArea (float ceilingDb,
                                                         const juce::Array<juce::Rectangle<int>>& occluders) const
{
    // Above the line; where the plate would cover it, just above the plate's edge, so that the
    // ceiling stays readable over the whole range.
    constexpr float labelHeight = 22.0f, gap = 4.0f;
    juce::Rectangle<float> label { 48.0f, yForDb (ceilingDb) - 27.0f, 142.0f, labelHeight };
    // The text reaches 6 px past the 142 px box, so overlap is tested against its end at 196, not
    // the box's.
    const auto textRight = label.getX() + 8.0f + 140.0f;

    // Moving clear of one occluder can push the label into another, so the test repeats. Each
    // overlap moves the label up and clears that occluder for good, so one pass per occluder plus
    // a final check is enough.
    for (int pass = 0; pass <= occluders.size(); ++pass)
    {
        auto top = label.getY();
        for (const auto& hidden : occluders)
        {
            const auto h = hidden.toFloat();
            if (h.getX() < textRight && h.getRight() > label.getX() && h.getY() < label.getBottom() + gap
                && h.getBottom() > label.getY())
                top = std::min (top, h.getY() - labelHeight - gap);
        }
        if (top == label.getY())
            break;
        label.setY (top);
    }
    return label;
}

std::array<juce::Rectangle<float>, 3> ScreenGeometry::ceilingAreas (
    float ceilingDb, const juce::Array<juce::Rectangle<int>>& occluders) const
{
    const auto w = (float) width;
    const auto yc = yForDb (ceilingDb);
    const auto label = ceilingLabelArea (ceilingDb, occluders);
    // These become the bounds of the cached bitmaps, so they must enclose what the painters draw;
    // the label's 152 px take in its overhanging text.
    return { juce::Rectangle<float> { plotLeft - 2.0f, yc - 2.0f, w - 22.0f - plotLeft, 4.0f },
             juce::Rectangle<float> { w - 28.0f, yc - 12.0f, 24.0f, 24.0f },
             label.withX (label.getX() - 2.0f).withY (label.getY() - 1.0f).withSize (152.0f, 25.0f) };
}

bool ScreenGeometry::isOverHandle (juce::Point<float> p, float ceilingDb) const
{
    return p.getDistanceFrom ({ plotRight() - 12.0f, yForDb (ceilingDb) }) < 11.0f;
}

bool ScreenGeometry::isOverCeiling (juce::Point<float> p, float ceilingDb) const
{
    // The line's part ends at width - 24, just where the drawn rule ends.
    return isOverHandle (p, ceilingDb)
        || (p.x > plotLeft && p.x < plotRight() - 20.0f && std::abs (p.y - yForDb (ceilingDb)) < 6.0f);
}

bool ScreenGeometry::isOverLoudnessStrip (juce::Point<float> p) const
{
    const auto w = (float) width;
    return p.x >= w - 476.0f && p.x < w - 52.0f && p.y >= 120.0f && p.y < 156.0f;
}

bool ScreenGeometry::isOverGrReadout (juce::Point<float> p) const
{
    const auto w = (float) width;
    return p.x >= w - 604.0f && p.x < w - 484.0f && p.y >= 120.0f && p.y < 156.0f;
}
} // namespace tamrick
