#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace velto::onyx
{
/** A ribbon's full width at position t along it (0 first point, 1 last point). */
using WidthProfile = std::function<float (float)>;

/** The mother-of-pearl gradient across r, every colour's alpha multiplied by alpha. */
juce::ColourGradient nacre (juce::Rectangle<float> r, float alpha);

/** n + 1 points of a spiral that shrinks to 18 % of its radius; direction +1 or -1, n at least 1. */
std::vector<juce::Point<float>> spiral (juce::Point<float> centre, float radius, float startAngle, float turns,
                                        float direction, int n);

/** The closed outline of a stroke along the points whose width follows the profile. */
juce::Path ribbon (const std::vector<juce::Point<float>>& points, const WidthProfile& width);

/** A two-stroke calligraphic cloud, built once. */
const juce::Path& cloud();

/** A tapered claw; a negative stretch mirrors it. */
juce::Path claw (juce::Point<float> origin, float stretch, float scale);

/** A small tapered curl. */
juce::Path curl (juce::Point<float> centre, float radius);

/** An open zig-zag bolt between two points. */
juce::Path lightning (juce::Point<float> from, juce::Point<float> to, float amplitude);
} // namespace velto::onyx
