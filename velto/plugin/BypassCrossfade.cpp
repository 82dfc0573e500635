/*
 * Blends a dry signal with an effect's output by a weight per sample. beginBlock() takes the
 * bypass state and tells whether the effect runs; latencyChanged() may then lengthen a hold or
 * start a fade, process() mixes, and endEffectBlock() advances the time that later latency changes
 * are measured against. A block without the effect ends with endBypassedBlock() instead.
 */
#include "BypassCrossfade.h"

#include <cmath>

namespace velto
{
namespace
{
    // Latency growth is watched for this many samples after a hold began.
    constexpr int holdTrackingLimit = 65536;
} // namespace

void BypassCrossfade::prepare (double sampleRate, bool bypassOn, int crossfadeSamples)
{
    target = bypassOn ? 0.0f : 1.0f;
    // 1440 samples at 48 kHz.
    bypassRamp.reset ((int) std::floor (0.03 * sampleRate));
    bypassRamp.setCurrentAndTargetValue (target);
    // At least 1, because process() divides by the fade length derived from it.
    growthFadeQuantum = juce::jmax (1, crossfadeSamples / 4);
    holdBegan = false;
    reset (true);
}

void BypassCrossfade::reset (bool snapNextBlock) noexcept
{
    holdSamples = 0;
    holdTracking = false;
    growthFadeRemaining = 0;
    snapRamps = snapNextBlock;
    state = rampState();
}

void BypassCrossfade::startFromDry() noexcept
{
    bypassRamp.setCurrentAndTargetValue (0.0f);
    state = rampState();
}

BypassCrossfade::State BypassCrossfade::rampState() const noexcept
{
    if (bypassRamp.isSmoothing())
        return State::ramping;

    return bypassRamp.getTargetValue() > 0.0f ? State::effect : State::bypassed;
}

void BypassCrossfade::startHold (int samples) noexcept
{
    // A hold of zero has to be skipped: process() decrements before it tests for zero, so it would
    // never end.
    holdSamples = samples;
    state = holdSamples > 0 ? State::holding : rampState();
}

bool BypassCrossfade::beginBlock (bool bypassOn, bool effectJustReset, int latency) noexcept
{
    target = bypassOn ? 0.0f : 1.0f;
    holdBegan = false;

    if (snapRamps)
    {
        snapRamps = false;
        bypassRamp.setCurrentAndTargetValue (target);
        state = rampState();
    }
    else
    {
        // A new target starts a ramp from the current weight; holds and fades go on first.
        bypassRamp.setTargetValue (target);

        if (state != State::holding && state != State::growthFade)
            state = rampState();
    }

    if (bypassRamp.isSmoothing())
    {
        // Matters only while ramping; a resting ramp needs no hold.
        if (effectJustReset)
        {
            holdTracking = true;
            holdElapsed = 0;
            growthFadeRemaining = 0;
            holdBegan = true;
            startHold (latency);
        }

        return true;
    }

    return bypassRamp.getTargetValue() > 0.0f;
}

void BypassCrossfade::latencyChanged (int before, int after) noexcept
{
    if (after == before)
        return;

    // Nothing of this block's hold has been used yet, so the new latency replaces it, even a
    // shorter one.
    if (holdBegan)
    {
        startHold (after);
        return;
    }

    if (! holdTracking)
        return;

    // The dry samples still needed: a latency of 800 with 600 elapsed leaves 200.
    const int d = after - holdElapsed;

    if (d <= 0)
        return;

    if (growthFadeRemaining > 0)
    {
        // The running fade covers part of the wait: 300 needed with 100 of fade left gives a hold
        // of 200.
        holdAfterGrowthFade = juce::jmax (holdAfterGrowthFade, d - growthFadeRemaining);
    }
    else if (bypassRamp.getCurrentValue() <= 0.0f)
    {
        startHold (juce::jmax (holdSamples, d)); // still fully dry: the hold just lasts longer
    }
    else
    {
        // Part of the effect can already be heard: fade back to dry first.
        const int r = juce::jmin (growthFadeQuantum, 32);
        // With a quantum of 110, a growth of 20 fades over 32 samples and one of 70 over 70; one
        // of 400 fades over 110 and then holds for 290.
        const int g = d < r ? r : juce::jmin (d, growthFadeQuantum);
        growthFadeRemaining = growthFadeLength = g;
        growthFadeStartGain = bypassRamp.getCurrentValue();
        holdAfterGrowthFade = juce::jmax (0, d - g);
        state = State::growthFade;
    }
}

void BypassCrossfade::process (const float* const* dry, float* const* output, int numChannels, int numSamples) noexcept
{
    if (state == State::effect || state == State::bypassed)
        return;

    constexpr float pi = 3.1415927f;

    for (int i = 0; i < numSamples; ++i)
    {
        float w;

        if (state == State::growthFade)
        {
            // Decremented first, so the last sample has r = 0 and a weight of zero, which meets
            // the hold without a step.
            const int r = --growthFadeRemaining;
            w = growthFadeStartGain * 0.5f
                * (1.0f + std::cos (pi * (float) (growthFadeLength - r) / (float) growthFadeLength));

            if (r == 0)
            {
                // Then a hold, and a new ramp from dry.
                bypassRamp.setCurrentAndTargetValue (0.0f);
                // Set after the jump to dry, so that the ramp starts from zero and not from the
                // weight before the fade.
                bypassRamp.setTargetValue (target);
                startHold (holdAfterGrowthFade);
            }
        }
        else if (state == State::holding)
        {
            w = 0.0f;

            if (--holdSamples == 0)
                state = rampState();
        }
        else
        {
            w = bypassRamp.getNextValue(); // the target itself once the ramp has ended
        }

        for (int c = 0; c < numChannels; ++c)
            output[c][i] = dry[c][i] * (1.0f - w) + output[c][i] * w;
    }

    // Settled once per block; a ramp that ends midway keeps returning its target for the remaining
    // samples.
    if (state == State::ramping)
        state = rampState();
}

void BypassCrossfade::endEffectBlock (int numSamples) noexcept
{
    if (holdTracking)
    {
        const bool trackedLongEnough = (juce::int64) holdElapsed + numSamples > holdTrackingLimit - 1;
        holdElapsed = (int) juce::jmin ((juce::int64) holdElapsed + numSamples, (juce::int64) holdTrackingLimit);

        // A running fade keeps the watch alive, since latencyChanged() may still have to extend
        // the hold after it.
        if (trackedLongEnough && growthFadeRemaining == 0)
            holdTracking = false;
    }
}

void BypassCrossfade::endBypassedBlock() noexcept
{
    holdTracking = false;
    growthFadeRemaining = 0;
    holdSamples = 0;
    state = rampState();
}
} // namespace velto
