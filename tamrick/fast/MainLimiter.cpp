#include "MainLimiter.h"

#include "LinkBlend.h"

#include "tamrick/Retarget.h"

#include <algorithm>
#include <cmath>

namespace tamrick::fast
{
void MainLimiter::prepare (const juce::dsp::ProcessSpec& base)
{
    baseRate = base.sampleRate;
    const juce::uint32 highestBlock = base.maximumBlockSize * 16;

    for (auto* l : { &limiter, &channelLimiters[0], &channelLimiters[1] })
    {
        l->setMaxLookahead (Limiter::mainStageLookahead (baseRate));
        l->prepare ({ 16.0 * baseRate, highestBlock, l == &limiter ? (juce::uint32) maxChannels : 1u });
    }

    frameGains.assign (highestBlock, 1.0f);
    frameLinks.assign (highestBlock, 1.0f);

    for (auto& g : channelGains)
        g.assign (highestBlock, 1.0f);

    autoRelease.prepare (baseRate);
    channelLimitersActive = false;
    linkSmoother.reset ((int) std::floor (0.05 * baseRate)); // 50 ms
}

void MainLimiter::reset() noexcept
{
    resetLimiters();
    channelLimitersActive = false;
    autoRelease.reset();
}

void MainLimiter::setOversampling (int newStage) noexcept
{
    stage = newStage;

    for (auto* l : { &limiter, &channelLimiters[0], &channelLimiters[1] })
    {
        l->setRate ((double) (1 << stage) * baseRate);
        l->reset();
    }

    channelLimitersActive = false;
}

void MainLimiter::setLookahead (int attack, int delay) noexcept
{
    for (auto* l : { &limiter, &channelLimiters[0], &channelLimiters[1] })
        l->setLookahead (attack, delay);
}

void MainLimiter::resetLimiters() noexcept
{
    for (auto* l : { &limiter, &channelLimiters[0], &channelLimiters[1] })
        l->reset();
}

void MainLimiter::setRelease (float milliseconds, float adaptive) noexcept
{
    for (auto* l : { &limiter, &channelLimiters[0], &channelLimiters[1] })
        l->setRelease (milliseconds, adaptive);
}

void MainLimiter::applyAutomaticRelease (float releaseScale) noexcept
{
    setRelease (autoRelease.releaseMs (releaseScale), 0.0f);
}

void MainLimiter::setLink (float target, bool jump) noexcept
{
    retarget (linkSmoother, target, jump);

    const bool perChannel = linkSmoother.getTargetValue() < 1.0f || linkSmoother.isSmoothing();

    if (perChannel && ! channelLimitersActive)
        for (auto& l : channelLimiters)
            l.copyGainStateFrom (limiter);

    channelLimitersActive = perChannel;
}

void MainLimiter::process (float* const* channels, int numChannels, int n, bool automatic, float releaseScale,
                           float* sampleGain) noexcept
{
    limiter.threshold = 1.0f;

    for (auto& l : channelLimiters)
        l.threshold = 1.0f;

    const int factor = 1 << stage;
    const int total = n * factor;
    float* gains = frameGains.data();

    if (channelLimitersActive)
    {
        // The link moves once per base-rate sample.
        for (int i = 0; i < n; ++i)
            std::fill_n (frameLinks.data() + i * factor, factor, linkSmoother.getNextValue());
    }

    // The gains, then per base-rate sample the smallest gain for the readouts and, with
    // automatic release, the sum of the gain changes in dB (one logarithm of the product of the
    // gains). Automatic release changes the release time where a measuring interval ends, so
    // the gains are computed in runs that end there.
    for (int i = 0; i < n;)
    {
        const int count = automatic ? std::min (n - i, autoRelease.samplesToIntervalEnd (factor)) : n - i;

        if (channelLimitersActive)
            limitPerChannel (channels, numChannels, i * factor, count * factor);
        else
            limitLinked (channels, numChannels, i * factor, count * factor);

        for (const int end = i + count; i < end; ++i)
        {
            float smallest = 1.0f;
            double product = 1.0;

            for (int j = i * factor; j < (i + 1) * factor; ++j)
            {
                smallest = std::min (smallest, gains[j]);

                if (automatic)
                    product *= gains[j] > 1.0e-6f ? (double) gains[j] : 1.0e-6; // the readouts stop at -120 dB
            }

            sampleGain[i] = smallest;

            if (automatic && autoRelease.pushSum (20.0 * std::log10 (product), factor, factor))
            {
                jassert (i == end - 1);
                applyAutomaticRelease (releaseScale);
            }
        }
    }

    // Then the delay line: linked, both channels with the linked gain; under a partial link,
    // each channel with its own.
    if (! channelLimitersActive)
    {
        limiter.delayBlock (channels, numChannels, total, gains);
    }
    else if (numChannels > 0)
    {
        limiter.delayBlock (channels, numChannels, total, nullptr);

        for (int c = 0; c < numChannels; ++c)
            for (int j = 0; j < total; ++j)
                channels[c][j] *= channelGains[c][(size_t) j];
    }
}

void MainLimiter::limitLinked (float* const* channels, int numChannels, int first, int count) noexcept
{
    const float* frames[maxChannels] = { numChannels > 0 ? channels[0] + first : nullptr,
                                         numChannels > 1 ? channels[1] + first : nullptr };
    float* gains = frameGains.data() + first;
    Limiter::peaksOf (frames, numChannels, count, gains);
    limiter.gainsFor (gains, gains, count);
}

void MainLimiter::limitPerChannel (float* const* channels, int numChannels, int first, int count) noexcept
{
    float* gains = frameGains.data() + first;

    if (numChannels < 1)
    {
        limitLinked (channels, 0, first, count);
        std::fill_n (gains, count, 1.0f);
        return;
    }

    // Each channel's own peak, and the linked peak as the larger one of the first and the last
    // channel's; then the three limiters side by side.
    Limiter* limiters[1 + maxChannels] = { &limiter, &channelLimiters[0], &channelLimiters[1] };
    const float* peaks[1 + maxChannels] = { gains };
    float* out[1 + maxChannels] = { gains };

    for (int c = 0; c < numChannels; ++c)
    {
        float* own = channelGains[c].data() + first;
        const float* x = channels[c] + first;

        for (int j = 0; j < count; ++j)
            own[j] = std::abs (x[j]);

        peaks[1 + c] = out[1 + c] = own;
    }

    const float* left = peaks[1];
    const float* last = peaks[numChannels];

    for (int j = 0; j < count; ++j)
        gains[j] = std::max (left[j], last[j]);

    Limiter::gainsSideBySide (limiters, peaks, out, 1 + numChannels, count, true);

    // Each channel's gain between the linked one and its own; the readouts take the smaller.
    for (int c = 0; c < numChannels; ++c)
        blendLinkedGains (gains, out[1 + c], frameLinks.data() + first, out[1 + c], count);

    for (int j = 0; j < count; ++j)
        gains[j] = numChannels > 1 ? std::min (out[1][j], out[2][j]) : out[1][j];
}
} // namespace tamrick::fast
