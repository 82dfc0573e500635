#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

namespace velto::test
{
/** How many pixels of an area differ between two images; the whole of a when no area is given. */
inline int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area = {})
{
    if (area.isEmpty())
        area = a.getBounds();

    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

/** A pixel's brightest channel, 0 to 255. */
inline int brightestChannel (const juce::Image& image, int x, int y)
{
    const auto c = image.getPixelAt (x, y);
    return std::max ({ (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue() });
}
} // namespace velto::test
