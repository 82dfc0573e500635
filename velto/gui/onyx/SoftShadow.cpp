/*
 * Fills a path into a mask, blurs the mask and paints the colour through it. The blur makes three
 * running-mean passes along the rows and three down the columns; each window sum gains one value
 * and loses one per step, so the work per pixel does not depend on the box width.
 */
#include "SoftShadow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace velto::onyx::detail
{
namespace
{
    /** Odd box widths whose three passes give a Gaussian of the given variance. */
    std::array<int, 3> boxWidths (double variance)
    {
        // A box of odd width w has the variance (w * w - 1) / 12, so three equal boxes would need
        // the width sqrt (4 * variance + 1). For radius 8 the variance is 10.67 and the ideal 6.6,
        // which gives lower 5 and upper 7.
        const auto ideal = std::sqrt (12.0 * variance / 3.0 + 1.0);
        auto lower = (int) std::floor (ideal);
        if (lower % 2 == 0)
            --lower;
        const auto upper = lower + 2;
        // The count of narrower boxes that comes closest to the variance: 0.67 rounds to 1 for
        // radius 8, so the widths are 5, 7, 7. A variance of 0 gives 1, 1, 1, which blurAlpha
        // skips.
        const auto lowerCount =
            (int) std::round ((12.0 * variance - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0));
        return { 0 < lowerCount ? lower : upper, 1 < lowerCount ? lower : upper, 2 < lowerCount ? lower : upper };
    }

    /** One running-mean pass along a row, in place; outside counts as 0. */
    void rowPass (juce::uint8* row, int count, int width, std::vector<int>& copy)
    {
        const auto half = width / 2;
        // The row is overwritten as the window moves, but values leaving the window must be
        // subtracted as they were added.
        copy.assign (row, row + count);
        int sum = 0;
        for (int i = 0; i < std::min (half, count); ++i)
            sum += copy[(size_t) i];

        for (int i = 0; i < count; ++i)
        {
            if (i + half < count)
                sum += copy[(size_t) (i + half)];
            if (i - half - 1 >= 0)
                sum -= copy[(size_t) (i - half - 1)];
            // Adding half rounds to the nearest value. The sum is at most 255 * width, so the
            // result fits a byte.
            row[i] = (juce::uint8) ((sum + half) / width);
        }
    }

    /** The same pass down every column at once, row by row, from a copy of the rows into the bitmap. */
    void columnPass (const juce::Image::BitmapData& bitmap, int width, std::vector<juce::uint8>& copy,
                     std::vector<int>& sums)
    {
        const auto half = width / 2;
        const int columns = bitmap.width, rows = bitmap.height;
        copy.resize ((size_t) columns * (size_t) rows);
        for (int y = 0; y < rows; ++y)
            std::copy_n (bitmap.getLinePointer (y), columns, copy.data() + (size_t) y * (size_t) columns);

        // One running sum per column lets the pass read whole rows in memory order.
        sums.assign ((size_t) columns, 0);
        const auto addRow = [&] (int y, int sign) {
            const auto* line = copy.data() + (size_t) y * (size_t) columns;
            for (int x = 0; x < columns; ++x)
                sums[(size_t) x] += sign * line[x];
        };

        for (int y = 0; y < std::min (half, rows); ++y)
            addRow (y, 1);

        for (int y = 0; y < rows; ++y)
        {
            if (y + half < rows)
                addRow (y + half, 1);
            if (y - half - 1 >= 0)
                addRow (y - half - 1, -1);
            auto* line = bitmap.getLinePointer (y);
            for (int x = 0; x < columns; ++x)
                line[x] = (juce::uint8) ((sums[(size_t) x] + half) / width);
        }
    }
} // namespace

void blurAlpha (juce::Image& image, double variance)
{
    // The passes take each row as one byte per pixel.
    jassert (image.getFormat() == juce::Image::SingleChannel);
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);
    std::vector<int> line;
    std::vector<juce::uint8> copy;

    for (auto width : boxWidths (variance))
        if (width > 1)
            for (int y = 0; y < bitmap.height; ++y)
                rowPass (bitmap.getLinePointer (y), bitmap.width, width, line);

    for (auto width : boxWidths (variance))
        if (width > 1)
            columnPass (bitmap, width, copy, line);
}

void drawSoftShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                     juce::Point<int> offset, const juce::AffineTransform& toPixels, float pixelsPerUnit)
{
    const auto shift = offset.toFloat() * pixelsPerUnit;
    const auto shape = toPixels.translated (shift);
    const auto spread = (int) std::ceil ((float) (radius + 1) * pixelsPerUnit);
    // The clip is widened too, because parts of the shape just outside it still blur into view.
    const auto area =
        path.getBoundsTransformed (shape).getSmallestIntegerContainer().expanded (spread).getIntersection (
            g.getClipBounds().expanded (spread));

    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return;

    juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics mg (mask);
        mg.setColour (juce::Colours::white);
        mg.fillPath (path, shape.translated ((float) -area.getX(), (float) -area.getY()));
    }
    // Variance is a squared length, so it grows with the square of the scale: radius 8 at 2 pixels
    // per unit gives 42.67.
    blurAlpha (mask, 4.0 * radius / 3.0 * pixelsPerUnit * pixelsPerUnit);

    g.setColour (colour);
    // The last argument makes the mask a stencil for the current colour instead of a picture of
    // its own.
    g.drawImageAt (mask, area.getX(), area.getY(), true);
}
} // namespace velto::onyx::detail
