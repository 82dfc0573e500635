/*
 * Produces a gain per sample that fades out, stays at zero and fades in again around a latency
 * change. The owner repeats requestChange() until it returns true, makes the change and reports it
 * with changeApplied(); process() moves the states on in between. Both fades share one phase, so a
 * fade can reverse midway without a jump.
 */
#include "LatencyDuck.h"

#include <algorithm>
#include <cmath>

namespace tamrick
{
namespace
{
    float fadeGain (float phase) noexcept
    {
        // A raised cosine: phase 0, 0.5 and 1 give gains 0, 0.5 and 1, with a level slope at both
        // ends.
        return 0.5f - 0.5f * std::cos (3.1415927f * phase);
    }
} // namespace

void LatencyDuck::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    step = (float) (1.0 / (0.005 * spec.sampleRate));
    reset();
}

void LatencyDuck::reset() noexcept
{
    state = idle;
    phase = 1.0f;
    silenceLeft = 0;
}

float LatencyDuck::nextGain() noexcept
{
    switch (state)
    {
    case idle:
        return 1.0f;

    case fadingOut:
        phase = std::max (0.0f, phase - step);
        if (phase == 0.0f)
            state = silent;
        return fadeGain (phase);

    case silent:
        return 0.0f;

    case holding:
        // A latency of 3 gives three zero samples, the third of which switches to fading in. A
        // latency of 0 still gives one.
        if (silenceLeft-- <= 1)
            state = fadingIn;
        return 0.0f;

    case fadingIn:
        phase = std::min (1.0f, phase + step);
        if (phase == 1.0f)
            state = idle;
        return fadeGain (phase);
    }

    return 1.0f;
}

int LatencyDuck::samplesToSilence() const noexcept
{
    // Counted with the same float steps as nextGain(), so that a chunk ends exactly on the
    // silent sample wherever the host's blocks fall; ceil (phase / step) can be one off.
    int count = 0;

    for (float p = phase; p > 0.0f; ++count)
        p = std::max (0.0f, p - step);

    return std::max (1, count);
}

bool LatencyDuck::requestChange() noexcept
{
    if (isSilent())
        return true;

    state = fadingOut;
    return false;
}

void LatencyDuck::cancelChange() noexcept
{
    // The fade in starts from the present phase. Holding is left alone, since by then the change
    // has been made.
    if (state == fadingOut || state == silent)
        state = fadingIn;
}

void LatencyDuck::changeApplied (int latency) noexcept
{
    if (! isSilent())
        return;

    state = holding;
    silenceLeft = latency;
}

void LatencyDuck::process (float* gains, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        gains[i] = nextGain();
}
} // namespace tamrick
