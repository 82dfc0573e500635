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

    // The oversampled frames through the limiter, then per base-rate sample the smallest gain
    // for the readouts and, with automatic release, the sum of the gain changes in dB (one
    // logarithm of the product of the gains). Automatic release may change the release time
    // after any base-rate sample, so the frames then go through one base-rate sample at a time.
    const int factor = 1 << stage;
    const int total = n * factor;
    float* gains = frameGains.data();

    if (! channelLimitersActive && ! automatic)
        limiter.processLinked (channels, numChannels, total, gains);

    if (channelLimitersActive)
    {
        // The link moves once per base-rate sample.
        for (int i = 0; i < n; ++i)
            std::fill_n (frameLinks.data() + i * factor, factor, linkSmoother.getNextValue());
    }

    const int segment = automatic ? factor : total;

    for (int first = 0; first < total; first += segment)
    {
        if (channelLimitersActive)
            limitPerChannel (channels, numChannels, first, segment);
        else if (automatic)
        {
            float* frames[2] = { numChannels > 0 ? channels[0] + first : nullptr,
                                 numChannels > 1 ? channels[1] + first : nullptr };
            limiter.processLinked (frames, numChannels, factor, gains + first);
        }

        for (int i = first / factor; i < (first + segment) / factor; ++i)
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
                applyAutomaticRelease (releaseScale);
        }
    }

    // Under a partial link both channels go through the linked limiter's delay line with their own gains.
    if (channelLimitersActive && numChannels > 0)
    {
        limiter.delayBlock (channels, numChannels, total, nullptr);

        for (int c = 0; c < numChannels; ++c)
            for (int j = 0; j < total; ++j)
                channels[c][j] *= channelGains[c][(size_t) j];
    }
}

void MainLimiter::limitPerChannel (float* const* channels, int numChannels, int first, int count) noexcept
{
    float* gains = frameGains.data();

    if (numChannels < 1)
    {
        for (int j = first; j < first + count; ++j)
        {
            limiter.gainFor (0.0f);
            gains[j] = 1.0f;
        }

        return;
    }

    // Each limiter's gains for the frames in a loop of its own (their states are independent),
    // then each channel's gain between the linked one and its own.
    const float* last = channels[numChannels - 1];

    for (int j = first; j < first + count; ++j)
        gains[j] = limiter.gainFor (std::max (std::abs (channels[0][j]), std::abs (last[j])));

    for (int c = 0; c < numChannels; ++c)
    {
        auto& channelLimiter = channelLimiters[(size_t) c];
        float* own = channelGains[c].data();

        for (int j = first; j < first + count; ++j)
            own[j] = channelLimiter.gainFor (std::abs (channels[c][j]));

        blendLinkedGains (gains + first, own + first, frameLinks.data() + first, own + first, count);
    }

    // The readouts take the smaller of the channels' gains.
    for (int j = first; j < first + count; ++j)
        gains[j] = numChannels > 1 ? std::min (channelGains[0][(size_t) j], channelGains[1][(size_t) j])
                                   : channelGains[0][(size_t) j];
}
} // namespace tamrick::fast
