#include "LcdSegments.h"

#include "Theme.h"

#include <algorithm>
#include <cmath>

namespace velto::lcd
{
juce::Point<float> windowOrigin (const juce::Component& c)
{
    if (auto* top = c.getTopLevelComponent(); top != nullptr && top != &c)
        return top->getLocalPoint (&c, juce::Point<float>());
    return {};
}

SegmentGrid gridFor (const juce::Component& c, juce::Graphics& g)
{
    return { std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.5f), windowOrigin (c) };
}

juce::Rectangle<float> snapped (const SegmentGrid& grid, float x0, float y0, float x1, float y1)
{
    const auto s = grid.scale;
    const auto o = grid.origin;
    // std::round rounds halves away from zero, as device snapping wants.
    const auto left = std::round ((x0 + o.x) * s);
    const auto top = std::round ((y0 + o.y) * s);
    const auto right = std::max (std::round ((x1 + o.x) * s), left + 1.0f);
    const auto bottom = std::max (std::round ((y1 + o.y) * s), top + 1.0f);

    return juce::Rectangle<float>::leftTopRightBottom (left / s - o.x, top / s - o.y, right / s - o.x,
                                                       bottom / s - o.y);
}

void paintSegments (juce::Graphics& g, const SegmentGrid& grid, juce::Rectangle<float> r, float from, float to,
                    juce::Colour colour)
{
    const auto s = grid.scale;
    const auto o = grid.origin;

    const auto pitch = std::max (std::round (3.0f * s), 2.0f);
    const auto k = std::round (2.0f * s) < 1.0f ? 1.0f : std::min (std::round (2.0f * s), pitch - 1.0f);

    const auto top = std::ceil ((r.getY() + o.y) * s - 0.01f);
    const auto bottom = std::floor ((r.getBottom() + o.y) * s + 0.01f);
    const auto left = std::round ((r.getX() + o.x) * s);
    const auto right = std::max (std::round ((r.getRight() + o.x) * s), left + 1.0f);

    const bool track = from > 1.0f;
    if (! track && r.getHeight() <= 0.0f)
        return; // no height to take fractions of
    if (! std::isfinite (top) || ! std::isfinite (bottom) || ! std::isfinite (left) || ! std::isfinite (right))
        return; // an endless bar has no bottom to count segments from

    // Only the segments that meet the clip are painted, counted from the bottom in whole steps:
    // a bar of any height or position costs what shows of it, and a row far beyond the float's
    // whole numbers cannot stall the walk.
    const auto clip = g.getClipBounds().toFloat();
    const auto clipTop = (double) ((clip.getY() + o.y) * s), clipBottom = (double) ((clip.getBottom() + o.y) * s);
    const auto lowest = (double) bottom - k;
    const auto skipped = std::max (0.0, std::floor ((lowest - clipBottom) / pitch));
    const auto count = std::min (
        { (lowest - top) / pitch, (lowest + k - clipTop) / pitch, skipped + (clipBottom - clipTop) / pitch + 2.0 });

    g.setColour (track ? Theme::screen().text.withAlpha (0.15f) : colour);

    for (auto step = skipped; step <= count; ++step)
    {
        const auto yd = (float) (lowest - step * pitch);

        if (! track)
        {
            const auto f = (r.getBottom() - ((yd + k * 0.5f) / s - o.y)) / r.getHeight();
            if (f < from || f > to)
                continue;
        }

        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (left / s - o.x, yd / s - o.y, right / s - o.x,
                                                                (yd + k) / s - o.y));
    }
}
} // namespace velto::lcd
