/*
 * Copies the main input into a buffer of its own, hands it to the delay line and can then mix the
 * result towards the phase-matched signal. In each block delay() has to come before
 * blendPhaseMatched(), because it sets the channel pointers the blend writes through. The blend
 * position carries over from block to block until restartPhaseBlend() zeroes it.
 */
#include "DryPath.h"

#include <cmath>

namespace velto
{
namespace
{
    constexpr int phaseBlendLength = 256;
    constexpr int phaseBlendLimit = 1 << 30;

    int clampedDelay (int samples) noexcept
    {
        return juce::jlimit (0, DryPath::maxDelay, samples);
    }
} // namespace

void DryPath::prepare (int numChannels, int blockSize, double sampleRate)
{
    dryBuffer.setSize (numChannels, blockSize, false, false, true);
    phaseMatchedDry.setSize (numChannels, blockSize, false, false, true);
    dryDelay.prepare (juce::jmax (numChannels, 1), maxDelay);
    // 10 ms, so 441 samples at 44.1 kHz; at least 1, since fadeTo() jumps for shorter fades.
    dryCrossfadeSamples = juce::jmax (1, (int) std::round (0.01 * sampleRate));
}

void DryPath::ensureLength (int numSamples)
{
    if (numSamples > dryBuffer.getNumSamples())
    {
        // Old contents are not kept and the memory may move, so pointers from an earlier delay()
        // are stale until the next one.
        dryBuffer.setSize (dryBuffer.getNumChannels(), numSamples, false, false, true);
        phaseMatchedDry.setSize (phaseMatchedDry.getNumChannels(), numSamples, false, false, true);
    }
}

void DryPath::setDelayNow (int latency)
{
    dryDelay.setDelay (clampedDelay (latency));
}

void DryPath::reset (int latency)
{
    dryDelay.reset();
    setDelayNow (latency);
}

void DryPath::moveTo (int latency, bool audible)
{
    if (audible)
        dryDelay.fadeTo (clampedDelay (latency), dryCrossfadeSamples);
    else
        setDelayNow (latency); // nothing of the dry signal can be heard
}

void DryPath::follow (int latency)
{
    const int a = juce::jmin (latency, maxDelay);
    // With a crossfade running, the pending delay is where the line will end up, so the latency is
    // compared with that.
    const int heading = dryDelay.getPendingDelay() >= 0 ? dryDelay.getPendingDelay() : dryDelay.getDelay();

    if (a != heading)
        dryDelay.fadeTo (a, dryCrossfadeSamples);
}

void DryPath::delay (juce::AudioBuffer<float>& main, int numChannels, int numSamples)
{
    jassert (numChannels <= juce::jmin (maxChannels, dryBuffer.getNumChannels()));

    for (int c = 0; c < numChannels; ++c)
    {
        channels[c] = dryBuffer.getWritePointer (c);
        juce::FloatVectorOperations::copy (channels[c], main.getReadPointer (c), numSamples);
    }

    dryDelay.processBlock (channels, numChannels, numSamples, nullptr);
}

void DryPath::restartPhaseBlend (int start) noexcept
{
    phaseBlendPosition = 0;
    phaseBlendStart = start;
}

void DryPath::blendPhaseMatched (bool filled, int numChannels, int numSamples) noexcept
{
    if (filled && numSamples > 0)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            const auto* matched = phaseMatchedDry.getReadPointer (c);
            auto* dry = channels[c];

            for (int i = 0; i < numSamples; ++i)
            {
                // With a start of 100, sample 100 after the restart still has weight 0, sample 228
                // has 0.5 and sample 356 is fully phase-matched.
                const juce::int64 p = (juce::int64) phaseBlendPosition - phaseBlendStart + i;
                const float w = p <= 0 ? 0.0f : juce::jmin ((float) p / (float) phaseBlendLength, 1.0f);
                dry[i] += (matched[i] - dry[i]) * w;
            }
        }
    }

    // Moves on even when the product filled nothing, so the weight follows the time since the
    // restart; the cap keeps the counter from overflowing.
    phaseBlendPosition =
        (int) juce::jmin ((juce::int64) phaseBlendPosition + numSamples, (juce::int64) phaseBlendLimit);
}
} // namespace velto
