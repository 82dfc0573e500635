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
    float* gains = frameGains.data();

    if (! channelLimitersActive && ! automatic)
        limiter.processLinked (channels, numChannels, n * factor, gains);

    for (int i = 0; i < n; ++i)
    {
        const int first = i * factor;

        if (! channelLimitersActive && automatic)
        {
            float* frames[2] = { numChannels > 0 ? channels[0] + first : nullptr,
                                 numChannels > 1 ? channels[1] + first : nullptr };
            limiter.processLinked (frames, numChannels, factor, gains + first);
        }
        else if (channelLimitersActive)
        {
            // The link moves once per base-rate sample.
            const float link = linkSmoother.getNextValue();

            for (int j = first; j < first + factor; ++j)
                gains[j] = limitPerChannel (channels, numChannels, j, link);
        }

        float smallest = 1.0f;
        double product = 1.0;

        for (int j = first; j < first + factor; ++j)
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

float MainLimiter::limitPerChannel (float* const* channels, int numChannels, int j, float link) noexcept
{
    if (numChannels < 1)
    {
        limiter.gainFor (0.0f);
        return 1.0f;
    }

    // Each channel's gain between the linked one and its own; both through the linked
    // limiter's delay line.
    float frame[2] { channels[0][j], numChannels > 1 ? channels[1][j] : 0.0f };
    const float linked = limiter.gainFor (std::max (std::abs (frame[0]), std::abs (frame[numChannels - 1])));
    float channelGains[2];

    for (int ch = 0; ch < numChannels; ++ch)
        channelGains[ch] = blendLinkedGain (linked, channelLimiters[(size_t) ch].gainFor (std::abs (frame[ch])), link);

    limiter.applyDelayed (frame, numChannels, channelGains);

    for (int ch = 0; ch < numChannels; ++ch)
        channels[ch][j] = frame[ch];

    return numChannels > 1 ? std::min (channelGains[0], channelGains[1]) : channelGains[0];
}
} // namespace tamrick::fast
