/*
 * Turns plate sizes in design units into whole-pixel rectangles, laid out from an area's centre
 * line and bottom edge. Positions are kept as floats while stepping from plate to plate and
 * rounded only in plateAt, so rounding errors do not add up along a row or stack.
 */
#include "PlateLayout.h"

#include "PlateRenderer.h"

namespace velto::onyx::plates
{
namespace
{
    constexpr int bottomGap = 24;

    juce::Rectangle<int> plateAt (float x, float y, float width, float height)
    {
        return { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (width * designUnit),
                 juce::roundToInt (height * designUnit) };
    }
} // namespace

std::vector<juce::Rectangle<int>> row (juce::Rectangle<int> area, std::initializer_list<float> widths, float height,
                                       float gap)
{
    std::vector<juce::Rectangle<int>> plates;
    // Without this return, the unsigned size() - 1 below would wrap to a huge gap count.
    if (widths.size() == 0)
        return plates;

    auto total = (float) (widths.size() - 1) * gap;
    for (auto w : widths)
        total += w;

    auto x = (float) (area.getX() + area.getWidth() / 2) - total * designUnit * 0.5f;
    const auto top = (float) (area.getBottom() - bottomGap) - height * designUnit;

    for (auto w : widths)
    {
        plates.push_back (plateAt (x, top, w, height));
        x += (w + gap) * designUnit;
    }

    return plates;
}

std::vector<juce::Rectangle<int>> stack (juce::Rectangle<int> area, float width, int count, float height, float gap)
{
    std::vector<juce::Rectangle<int>> plates;
    const auto x = (float) (area.getX() + area.getWidth() / 2) - width * designUnit * 0.5f;
    auto bottom = (float) (area.getBottom() - bottomGap);

    for (int i = 0; i < count; ++i)
    {
        plates.push_back (plateAt (x, bottom - height * designUnit, width, height));
        bottom -= (height + gap) * designUnit;
    }

    return plates;
}

void addOpaque (juce::RectangleList<int>& list, juce::Rectangle<int> plate)
{
    // The two strips overlap in the middle and miss an inset-sized square at each corner. A plate
    // 120 px wide gets 15, one of 119 gets 10; tiny plates clamp to empty strips.
    const auto inset = plate.getWidth() >= 120 ? 15 : 10;
    list.add ({ plate.getX() + inset, plate.getY(), std::max (0, plate.getWidth() - 2 * inset), plate.getHeight() });
    list.add ({ plate.getX(), plate.getY() + inset, plate.getWidth(), std::max (0, plate.getHeight() - 2 * inset) });
}
} // namespace velto::onyx::plates
