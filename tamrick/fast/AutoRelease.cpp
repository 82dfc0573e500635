/*
 * Averages gain reduction over short intervals and smooths the means into one depth, from which
 * the release time is read. A new rate leaves the running measurement alone; a reset clears it.
 */
#include "AutoRelease.h"

#include <algorithm>
#include <cmath>

namespace tamrick::fast
{
int AutoRelease::intervalSamples (double baseRate) noexcept
{
    return std::max (1, (int) std::lround (baseRate * 512.0 / 48000.0));
}

float AutoRelease::releaseMsForDepth (float depth, float releaseScale) noexcept
{
    const float c = 0.5f * depth;
    return (c < 0.0f ? 60.0f : std::min (1.0f, c) * 740.0f + 60.0f) * releaseScale;
}

void AutoRelease::prepare (double baseRate) noexcept
{
    rate = baseRate;
    interval = intervalSamples (baseRate);
}

void AutoRelease::reset() noexcept
{
    depthDb = 0.0f;
    accumulator = 0.0;
    count = 0;
}

void AutoRelease::finishInterval() noexcept
{
    const float mean = (float) (accumulator / count);

    // Deeper limiting is taken up faster (0.4 s) than it is let go (1 s).
    const double tau = mean > depthDb ? 0.4 : 1.0;
    // At 48 kHz with 512 samples, tau 0.4 gives k of about 0.974, so the depth moves 2.6 % towards
    // the mean.
    const double k = std::exp (-((double) interval / rate) / tau);
    depthDb += (1.0f - (float) k) * (mean - depthDb);
    accumulator = 0.0;
    count = 0;
}
} // namespace tamrick::fast
