// The audio path around the product's effect: preparation, latency, and the per-block
// processing with the latency-aligned dry signal, bypass ramps, holds, Delta, loudness match
// and the resume de-click.

#include "VeltoProcessor.h"

#include <cmath>
#include <optional>

namespace velto
{
namespace
{
    // The dry path matches latencies up to this many samples.
    constexpr int maxDryDelay = 65536;

    // Stalls are gaps between blocks longer than this.
    constexpr juce::uint32 stallMs = 250;

    // A reset within this time of the last block de-clicks the jump it causes.
    constexpr juce::uint32 resumeMs = 100;

    constexpr float inputLimit = 1000000.0f;
    constexpr float pi = 3.1415927f;
    constexpr int phaseBlendLength = 256;
    constexpr int holdTrackingLimit = 65536;
    constexpr int phaseBlendLimit = 1 << 30;

    // Room for the channel pointers of a block; layouts are mono or stereo.
    constexpr int maxFrameChannels = 8;

    int clampedDryDelay (int samples) noexcept
    {
        return juce::jlimit (0, maxDryDelay, samples);
    }

    /** The host's timeline position while it plays, else -1. */
    juce::int64 playingPosition (juce::AudioPlayHead* playHead)
    {
        if (playHead != nullptr)
            if (const auto position = playHead->getPosition())
                if (position->getIsPlaying())
                    if (const auto time = position->getTimeInSamples())
                        return *time;

        return -1;
    }

    /** Non-finite samples become 0; magnitudes above the limit are clipped to it. */
    void sanitise (juce::AudioBuffer<float>& block, int numSamples) noexcept
    {
        for (int c = 0; c < block.getNumChannels(); ++c)
        {
            auto* data = block.getWritePointer (c);

            for (int i = 0; i < numSamples; ++i)
            {
                const float x = data[i];

                if (! std::isfinite (x))
                    data[i] = 0.0f;
                else if (x > inputLimit)
                    data[i] = inputLimit;
                else if (x < -inputLimit)
                    data[i] = -inputLimit;
            }
        }
    }
} // namespace

void VeltoProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    preparing.exchange (true);

    const int channels = getMainBusNumOutputChannels();
    const int blockSize = juce::jmax (0, maximumBlockSize);

    // Reuses the memory when it is large enough.
    dryBuffer.setSize (channels, blockSize, false, false, true);
    phaseMatchedDry.setSize (channels, blockSize, false, false, true);

    if (monoToStereo)
        sidechainCopy.setSize (2, blockSize, false, false, true);

    dryDelay.prepare (juce::jmax (channels, 1), maxDryDelay);
    dryCrossfadeSamples = juce::jmax (1, (int) std::round (0.01 * newSampleRate));

    const float bypassWeight = bypassParameter != nullptr && bypassParameter->get() ? 0.0f : 1.0f;
    bypassRamp.reset ((int) std::floor (0.03 * newSampleRate));
    bypassRamp.setCurrentAndTargetValue (bypassWeight);

    deltaRamp.reset ((int) std::floor (0.02 * newSampleRate));
    deltaRamp.setCurrentAndTargetValue (deltaEnabled.load() ? 1.0f : 0.0f);

    loudnessMatch.prepare (newSampleRate);

    sampleRate = newSampleRate;
    declickLength = juce::jmax (1, (int) std::lround (0.007 * newSampleRate));
    declickPosition = declickLength;
    resumePending = false;
    lastOutput[0] = lastOutput[1] = 0.0f;
    lastBlockMs = 0;
    expectedSamplePosition = -1;

    inputAnalyzer.sampleRate.store (newSampleRate);
    outputAnalyzer.sampleRate.store (newSampleRate);

    // The product reports its latency from here; while preparing it applies at once.
    prepareEffect (newSampleRate, maximumBlockSize);

    preparing.exchange (false);
    prepared.exchange (true);

    resetEffect();
    effectJustReset = true;
    resetRequested.exchange (false);
    holdSamples = 0;
    holdTracking = false;
    growthFadeRemaining = 0;
    snapRamps = true;

    dryDelay.setDelay (clampedDryDelay (effectLatency.load()));
}

void VeltoProcessor::releaseResources()
{
    // Nothing is freed, so a later preparation of the same shape reuses the memory.
    prepared.exchange (false);
}

void VeltoProcessor::setEffectLatency (int samples)
{
    if (samples != effectLatency.load())
    {
        effectLatency.store (samples);
        const int d = clampedDryDelay (samples);

        if (preparing.load())
            dryDelay.setDelay (d);
        else if (dryPathAudible() || (holdTracking && samples > holdElapsed))
            dryDelay.fadeTo (d, dryCrossfadeSamples);
        else
            dryDelay.setDelay (d); // nothing of the dry signal can be heard
    }

    if (samples != getLatencySamples())
    {
        if (preparing.load())
        {
            setLatencySamples (samples);
        }
        else
        {
            // A latency whose parameters have changed again since is left to the listener,
            // which reports the current one.
            const int current = latencyForCurrentParameters();

            if (current < 0 || current == samples)
                setLatencySamples (samples);
        }
    }
}

bool VeltoProcessor::dryPathAudible() const
{
    return bypassRamp.isSmoothing() || bypassRamp.getTargetValue() < 1.0f || holdSamples > 0
           || growthFadeRemaining > 0 || deltaRamp.isSmoothing() || deltaRamp.getTargetValue() > 0.0f
           || deltaEnabled.load();
}

void VeltoProcessor::resetDryDelay()
{
    dryDelay.reset();
    dryDelay.setDelay (clampedDryDelay (effectLatency.load()));
}

void VeltoProcessor::restartEffect()
{
    resetDryDelay();
    resetEffect();
    effectJustReset = true;
    holdSamples = 0;
    holdTracking = false;
    growthFadeRemaining = 0;
}

bool VeltoProcessor::toggleBypassCompare()
{
    const bool starting = ! bypassCompareActive;

    if (starting)
        levelMatchBeforeCompare = levelMatchEnabled.load();

    const bool match = starting ? true : levelMatchBeforeCompare;
    const float bypass = starting ? 1.0f : 0.0f;

    bypassCompareActive = starting;
    levelMatchEnabled.exchange (match);

    // A complete gesture, so the host and the undo history see a bypass edit.
    bypassParameter->beginChangeGesture();
    bypassParameter->setValueNotifyingHost (bypass);
    bypassParameter->endChangeGesture();

    return bypassCompareActive;
}

void VeltoProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();

    // A reset the host asked for.
    if (resetRequested.exchange (false))
    {
        restartEffect();
        snapRamps = true;
        resumePending = lastBlockMs != 0 && juce::Time::getMillisecondCounter() - lastBlockMs < resumeMs;
    }

    const juce::int64 samplePos = playingPosition (getPlayHead());

    // A stall: the host stopped calling for a while. An offline render runs at any speed, and
    // a position that continues exactly where the last block ended is one unbroken stream;
    // neither is a stall.
    const bool contiguous = samplePos >= 0 && samplePos == expectedSamplePosition;

    if (lastBlockMs != 0 && ! isNonRealtime() && ! contiguous)
    {
        const juce::uint32 elapsed = juce::Time::getMillisecondCounter() - lastBlockMs;

        if (elapsed > stallMs)
        {
            // Whether the transport moved on by about the time that passed.
            const double e = elapsed * 0.001 * sampleRate;
            const bool continuity = samplePos >= 0 && expectedSamplePosition >= 0
                                    && std::abs ((double) (samplePos - expectedSamplePosition) - e)
                                           <= 0.1 * e + 0.15 * sampleRate;

            restartEffect();
            snapRamps = ! continuity;

            // Continuing: ramp up again from dry, after a hold of one latency.
            if (continuity && ! bypassParameter->get())
                bypassRamp.setCurrentAndTargetValue (0.0f);
        }
    }

    // Output channels without an input carry nothing.
    for (int c = getTotalNumInputChannels(); c < juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels()); ++c)
        buffer.clear (c, 0, n);

    auto main = getBusBuffer (buffer, false, 0);
    const int m = main.getNumChannels();

    std::optional<juce::AudioBuffer<float>> sidechain;

    if (getBusCount (true) > 1 && getBus (true, 1)->isEnabled() && getChannelCountOfBus (true, 1) > 0)
        sidechain.emplace (getBusBuffer (buffer, true, 1));

    // Mono input on a stereo output: the sidechain moves to a private copy before channel 1,
    // which may share its memory, takes channel 0.
    if (getChannelCountOfBus (true, 0) == 1 && m == 2)
    {
        if (sidechain.has_value())
        {
            const int scChannels = sidechain->getNumChannels();

            if (sidechainCopy.getNumChannels() < juce::jmax (2, scChannels) || sidechainCopy.getNumSamples() < n)
                sidechainCopy.setSize (juce::jmax (2, scChannels, sidechainCopy.getNumChannels()),
                                       juce::jmax (n, sidechainCopy.getNumSamples()), false, false, true);

            for (int c = 0; c < scChannels; ++c)
                sidechainCopy.copyFrom (c, 0, *sidechain, c, 0, n);

            sidechain.emplace (sidechainCopy.getArrayOfWritePointers(), scChannels, n);
        }

        if (n > 0)
            main.copyFrom (1, 0, main, 0, 0, n);
    }

    // The only allocation of the audio path: a block longer than announced.
    if (n > dryBuffer.getNumSamples())
    {
        dryBuffer.setSize (dryBuffer.getNumChannels(), n, false, false, true);
        phaseMatchedDry.setSize (phaseMatchedDry.getNumChannels(), n, false, false, true);
    }

    sanitise (main, n);

    if (sidechain.has_value())
        sanitise (*sidechain, n);

    inputMeter.push (main);
    inputAnalyzer.push (main);

    const bool bypassOn = bypassParameter->get();

    // A snapping bypassed path starts at the latency of the current parameters.
    if (snapRamps && bypassOn)
    {
        const int latency = latencyForCurrentParameters();

        if (latency >= 0)
            dryDelay.setDelay (juce::jmin (latency, maxDryDelay));
    }

    const int k = juce::jmin (m, dryBuffer.getNumChannels(), maxFrameChannels);
    jassert (k == juce::jmin (m, dryBuffer.getNumChannels()));

    // Channel pointers for the per-sample loops below; neither buffer changes size from here on.
    float* out[maxFrameChannels] {};
    float* dry[maxFrameChannels] {};

    for (int c = 0; c < k; ++c)
    {
        out[c] = main.getWritePointer (c);
        dry[c] = dryBuffer.getWritePointer (c);
    }

    // The dry signal, aligned with the effect's latency.
    for (int c = 0; c < k; ++c)
        juce::FloatVectorOperations::copy (dry[c], out[c], n);

    dryDelay.processBlock (dry, k, n, nullptr);

    const float t = bypassOn ? 0.0f : 1.0f;

    if (snapRamps)
    {
        snapRamps = false;
        bypassRamp.setCurrentAndTargetValue (t);
    }
    else
    {
        bypassRamp.setTargetValue (t);
    }

    bool effectPath = true;
    bool holdBegan = false;

    if (bypassRamp.isSmoothing())
    {
        // Coming out of a reset or a bypass, the effect's output is valid only after one latency.
        if (effectJustReset)
        {
            holdSamples = effectLatency.load();
            holdTracking = true;
            holdElapsed = 0;
            growthFadeRemaining = 0;
            holdBegan = true;
        }
    }
    else if (bypassRamp.getTargetValue() <= 0.0f)
    {
        effectPath = false;
    }

    if (effectPath)
    {
        const bool restart = effectJustReset;

        const int latencyBefore = effectLatency.load();
        processEffect (main, sidechain.has_value() ? &*sidechain : nullptr);
        const int latencyAfter = effectLatency.load();

        // The effect's latency grew while its output is not yet valid: hold the dry signal longer.
        if (latencyAfter != latencyBefore)
        {
            if (holdBegan)
            {
                holdSamples = latencyAfter;
            }
            else if (holdTracking)
            {
                const int d = latencyAfter - holdElapsed;

                if (d > 0)
                {
                    if (growthFadeRemaining > 0)
                    {
                        holdAfterGrowthFade = juce::jmax (holdAfterGrowthFade, d - growthFadeRemaining);
                    }
                    else if (bypassRamp.getCurrentValue() <= 0.0f)
                    {
                        holdSamples = juce::jmax (holdSamples, d);
                    }
                    else
                    {
                        // Part of the effect can already be heard: fade back to dry first.
                        const int q = juce::jmax (1, dryCrossfadeSamples / 4);
                        const int r = juce::jmin (q, 32);
                        const int g = d < r ? r : juce::jmin (d, q);
                        growthFadeRemaining = growthFadeLength = g;
                        growthFadeStartGain = bypassRamp.getCurrentValue();
                        holdAfterGrowthFade = juce::jmax (0, d - g);
                    }
                }
            }
        }

        effectJustReset = false;

        if (restart)
        {
            phaseBlendPosition = 0;
            phaseBlendStart = holdSamples;
        }

        // Blend the dry path over to the product's phase-matched dry signal once the hold is over.
        if (fillPhaseMatchedDry (phaseMatchedDry, k, n) && n > 0)
        {
            for (int c = 0; c < k; ++c)
            {
                const auto* matched = phaseMatchedDry.getReadPointer (c);

                for (int i = 0; i < n; ++i)
                {
                    const juce::int64 p = (juce::int64) phaseBlendPosition - phaseBlendStart + i;
                    const float w = p <= 0 ? 0.0f : juce::jmin ((float) p / (float) phaseBlendLength, 1.0f);
                    dry[c][i] += (matched[i] - dry[c][i]) * w;
                }
            }
        }

        phaseBlendPosition = (int) juce::jmin ((juce::int64) phaseBlendPosition + n, (juce::int64) phaseBlendLimit);

        loudnessMatch.process (dryBuffer, main, k, n, levelMatchEnabled.load());

        if (bypassRamp.isSmoothing() || growthFadeRemaining > 0)
        {
            for (int i = 0; i < n; ++i)
            {
                float w;

                if (growthFadeRemaining > 0)
                {
                    const int r = --growthFadeRemaining;
                    w = growthFadeStartGain * 0.5f
                        * (1.0f + std::cos (pi * (float) (growthFadeLength - r) / (float) growthFadeLength));

                    if (r == 0)
                    {
                        holdSamples = holdAfterGrowthFade;
                        bypassRamp.setCurrentAndTargetValue (0.0f);
                        bypassRamp.setTargetValue (t);
                    }
                }
                else if (holdSamples > 0)
                {
                    --holdSamples;
                    w = 0.0f;
                }
                else
                {
                    w = bypassRamp.getNextValue();
                }

                for (int c = 0; c < k; ++c)
                    out[c][i] = dry[c][i] * (1.0f - w) + out[c][i] * w;
            }
        }

        if (holdTracking)
        {
            const bool trackedLongEnough = (juce::int64) holdElapsed + n > holdTrackingLimit - 1;
            holdElapsed = (int) juce::jmin ((juce::int64) holdElapsed + n, (juce::int64) holdTrackingLimit);

            if (trackedLongEnough && growthFadeRemaining == 0)
                holdTracking = false;
        }
    }
    else
    {
        // Fully bypassed: the dry delay follows latency changes of the parameters.
        const int latency = latencyForCurrentParameters();

        if (latency >= 0)
        {
            const int a = juce::jmin (latency, maxDryDelay);
            const int heading = dryDelay.getPendingDelay() >= 0 ? dryDelay.getPendingDelay() : dryDelay.getDelay();

            if (a != heading)
                dryDelay.fadeTo (a, dryCrossfadeSamples);
        }

        for (int c = 0; c < k; ++c)
            main.copyFrom (c, 0, dryBuffer, c, 0, n);

        processBypassed (main);

        effectJustReset = true;
        holdTracking = false;
        growthFadeRemaining = 0;
    }

    // Delta: the aligned dry signal subtracted from the output.
    deltaRamp.setTargetValue (deltaEnabled.load() ? 1.0f : 0.0f);

    if ((deltaRamp.isSmoothing() || deltaRamp.getTargetValue() > 0.0f) && n > 0)
    {
        for (int i = 0; i < n; ++i)
        {
            const float g = deltaRamp.getNextValue();

            for (int c = 0; c < k; ++c)
                out[c][i] -= dry[c][i] * g;
        }
    }

    // Resume de-click: the jump between the last output before a reset and the first after it
    // fades out along a raised cosine, across as many blocks as it takes.
    const int k2 = juce::jmin (2, k);

    if (n > 0 && resumePending)
    {
        for (int c = 0; c < k2; ++c)
            declickOffset[c] = lastOutput[c] - main.getSample (c, 0);

        declickPosition = 0;
        resumePending = false;
    }

    if (declickPosition < declickLength)
    {
        const int end = (int) juce::jmin ((juce::int64) declickPosition + n, (juce::int64) declickLength);

        for (int c = 0; c < k2; ++c)
            for (int j = declickPosition; j < end; ++j)
                out[c][j - declickPosition] +=
                    declickOffset[c] * 0.5f * (1.0f + std::cos (pi * (float) j / (float) declickLength));

        declickPosition = end;
    }

    if (n > 0)
    {
        for (int c = 0; c < k2; ++c)
            lastOutput[c] = main.getSample (c, n - 1);

        const auto now = juce::Time::getMillisecondCounter();
        lastBlockMs = now != 0 ? now : 1; // 0 means no block yet
    }

    expectedSamplePosition = samplePos >= 0 ? samplePos + n : -1;

    outputMeter.push (main);
    outputAnalyzer.push (main);
}
} // namespace velto
