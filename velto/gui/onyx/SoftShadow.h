#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velto::onyx::detail
{
/**
    Draws a path's blurred shadow as juce::DropShadow does (same area, colour, radius and offset),
    with a blur whose cost does not grow with the radius. When the path is given in units that
    toPixels maps to the context's pixels at pixelsPerUnit, the shadow is made at pixel resolution
    (the context itself must then have no transform of its own).
*/
void drawSoftShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                     juce::Point<int> offset, const juce::AffineTransform& toPixels = {}, float pixelsPerUnit = 1.0f);

/**
    Blurs a single-channel image in place with a Gaussian of the given variance in pixels²,
    made of three box passes each way. JUCE's shadow of radius r has the variance 4 r / 3.
*/
void blurAlpha (juce::Image& image, double variance);
} // namespace velto::onyx::detail
