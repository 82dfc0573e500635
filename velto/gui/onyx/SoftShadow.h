#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velto::onyx::detail
{
/**
    Draws a path's blurred shadow as juce::DropShadow does (same area, colour, radius and offset),
    with a blur whose cost does not grow with the radius.
*/
void drawSoftShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                     juce::Point<int> offset);

/**
    Blurs a single-channel image in place with the spread of JUCE's shadow blur (2 x radius passes
    of a three-tap mean, variance 4 radius / 3), approximated by three box passes each way.
*/
void blurAlpha (juce::Image& image, int radius);
} // namespace velto::onyx::detail
