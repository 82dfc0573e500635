#pragma once

#include "Palette.h"

#include <optional>

namespace velto::onyx::detail
{
/**
    The grained surface inside a plate's rim: value noise, blotches, wave bands and veins, flow
    lines round four vortices, ring clusters, a dot grid, scratches and a vertical shade, all
    from the variant's random stream. The image has u pixels per design unit; its origin is
    the inner corner of the plate.
*/
juce::Image renderGrain (const Palette& palette, int variant, float u, float innerWidth, float innerHeight);

/** A flow line's next point, 3 units along the velocity; none where the velocity vanishes. */
std::optional<juce::Point<float>> flowStep (juce::Point<float> p, juce::Point<float> velocity);
} // namespace velto::onyx::detail
