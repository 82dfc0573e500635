#include "SoftShadow.h"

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
    const auto ideal = std::sqrt (12.0 * variance / 3.0 + 1.0);
    auto lower = (int) std::floor (ideal);
    if (lower % 2 == 0)
        --lower;
    const auto upper = lower + 2;
    const auto lowerCount = (int) std::round ((12.0 * variance - 3.0 * lower * lower - 12.0 * lower - 9.0)
                                              / (-4.0 * lower - 4.0));
    return { 0 < lowerCount ? lower : upper, 1 < lowerCount ? lower : upper, 2 < lowerCount ? lower : upper };
}

/** One running-mean pass along a line of count samples spaced by stride; outside counts as 0. */
void boxPass (juce::uint8* data, int count, int stride, int width, std::vector<int>& line)
{
    if (width <= 1)
        return;

    const auto half = width / 2;
    line.resize ((size_t) count);
    for (int i = 0; i < count; ++i)
        line[(size_t) i] = data[i * stride];

    int sum = 0;
    for (int i = 0; i < std::min (half, count); ++i)
        sum += line[(size_t) i];

    for (int i = 0; i < count; ++i)
    {
        if (i + half < count)
            sum += line[(size_t) (i + half)];
        if (i - half - 1 >= 0)
            sum -= line[(size_t) (i - half - 1)];
        data[i * stride] = (juce::uint8) ((sum + half) / width);
    }
}
} // namespace

void blurAlpha (juce::Image& image, int radius)
{
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);
    const auto widths = boxWidths (4.0 * radius / 3.0);
    std::vector<int> line;

    for (int y = 0; y < bitmap.height; ++y)
        for (auto w : widths)
            boxPass (bitmap.getLinePointer (y), bitmap.width, bitmap.pixelStride, w, line);

    for (int x = 0; x < bitmap.width; ++x)
        for (auto w : widths)
            boxPass (bitmap.getPixelPointer (x, 0), bitmap.height, bitmap.lineStride, w, line);
}

void drawSoftShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                     juce::Point<int> offset)
{
    const auto area = (path.getBounds().getSmallestIntegerContainer() + offset)
                          .expanded (radius + 1)
                          .getIntersection (g.getClipBounds().expanded (radius + 1));

    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return;

    juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics mg (mask);
        mg.setColour (juce::Colours::white);
        mg.fillPath (path, juce::AffineTransform::translation ((float) (offset.x - area.getX()),
                                                               (float) (offset.y - area.getY())));
    }
    blurAlpha (mask, radius);

    g.setColour (colour);
    g.drawImageAt (mask, area.getX(), area.getY(), true);
}
} // namespace velto::onyx::detail
