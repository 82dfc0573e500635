#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace velto
{
/** More grid lines than any display can tell apart; a grid stops there. */
constexpr int maxGridLines = 1024;

/**
    Calls fn with the levels first, first + step, ... while they stay within last (below it for a
    step above 0, above it for one below 0), at most maxGridLines of them. Each level comes from
    its index, so a step below the resolution of the levels cannot stall the walk; non-finite
    bounds or steps give no levels.
*/
template <typename Fn> void forEachGridLevel (float first, float last, float step, Fn&& fn)
{
    if (! std::isfinite (first) || ! std::isfinite (last) || ! std::isfinite (step) || step == 0.0f)
        return;

    for (int i = 0; i < maxGridLines; ++i)
    {
        const auto level = (float) ((double) first + (double) i * (double) step);
        if (step > 0.0f ? level > last : level < last)
            return;
        fn (level);
    }
}

/** The integer part of a grid level, for its label and its strength; huge levels saturate. */
inline juce::int64 integerPart (float level)
{
    return (juce::int64) juce::jlimit (-9.0e18, 9.0e18, (double) level);
}
} // namespace velto
