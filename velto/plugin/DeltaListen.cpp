/*
 * Subtracts the dry signal from the output in place, weighted by a per-sample ramp that prepare()
 * has to size first.
 */
#include "DeltaListen.h"

#include <cmath>

namespace velto
{
void DeltaListen::prepare (double sampleRate, bool enabled)
{
    deltaRamp.reset ((int) std::floor (0.02 * sampleRate));
    deltaRamp.setCurrentAndTargetValue (enabled ? 1.0f : 0.0f);
}

void DeltaListen::process (bool enabled, const float* const* dry, float* const* output, int numChannels,
                           int numSamples) noexcept
{
    // Set before the test, so the block that switches Delta on already counts as active.
    deltaRamp.setTargetValue (enabled ? 1.0f : 0.0f);

    if (! isActive() || numSamples <= 0)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        const float g = deltaRamp.getNextValue();

        for (int c = 0; c < numChannels; ++c)
            output[c][i] -= dry[c][i] * g;
    }
}
} // namespace velto
