#include "TruePeakGuard.h"

#include "LinkBlend.h"

#include <algorithm>
#include <cmath>

namespace tamrick::fast
{
void TruePeakGuard::prepare (const juce::dsp::ProcessSpec& spec)
{
    detectors.prepare (spec);

    // Both channels go through the linked limiter's delay line; the others keep gain state only.
    for (auto* l : { &limiter, &channelLimiters[0], &channelLimiters[1] })
    {
        l->setMaxLookahead (lookahead + 1);
        l->prepare ({ spec.sampleRate, spec.maximumBlockSize, l == &limiter ? (juce::uint32) maxChannels : 1u });
        l->setLookahead (lookahead, lookahead);
        l->setRelease (25.0f, 0.0f);
    }
}

void TruePeakGuard::reset()
{
    detectors.reset();
    limiter.reset();

    for (auto& l : channelLimiters)
        l.reset();
}

void TruePeakGuard::setThreshold (float linearThreshold) noexcept
{
    limiter.threshold = linearThreshold;

    for (auto& l : channelLimiters)
        l.threshold = linearThreshold;
}

void TruePeakGuard::process (float* const* channels, int numChannels, int numSamples, float link, float* gains) noexcept
{
    // Blocks longer than prepared are guarded piece by piece.
    const int block = std::max (1, detectors.getMaxBlockSize());

    for (int offset = 0; offset < numSamples; offset += block)
        processBlock (channels, std::min (numChannels, maxChannels), offset, std::min (block, numSamples - offset),
                      link, gains);
}

void TruePeakGuard::processBlock (float* const* channels, int numChannels, int offset, int n, float link,
                                  float* gainsOut) noexcept
{
    const float threshold = limiter.threshold;

    if (numChannels < 1)
    {
        for (int i = 0; i < n; ++i)
            limiter.gainFor (0.0f);

        return;
    }

    for (int c = 0; c < numChannels; ++c)
        detectors.process (c, channels[c] + offset, n, threshold);

    const float l = std::clamp (link, 0.0f, 1.0f);
    const float* peaks = detectors.peaks.data();

    for (int i = 0; i < n; ++i)
    {
        float frame[maxChannels], gains[maxChannels];
        float linkedPeak = 0.0f;

        for (int c = 0; c < numChannels; ++c)
        {
            frame[c] = detectors.history[c][(size_t) (i + detectionOffset - 1)];
            linkedPeak = std::max (linkedPeak, peaks[2 * i + c]);
        }

        const float gL = limiter.gainFor (linkedPeak);
        float smallest = 1.0f;

        for (int c = 0; c < numChannels; ++c)
        {
            // The per-channel limiters always run, so their state is current when the link moves.
            const float gc = channelLimiters[(size_t) c].gainFor (peaks[2 * i + c]);
            gains[c] = blendLinkedGain (gL, gc, l);
            smallest = c == 0 ? gains[c] : std::min (smallest, gains[c]);
        }

        limiter.applyDelayed (frame, numChannels, gains);

        for (int c = 0; c < numChannels; ++c)
            channels[c][offset + i] = frame[c];

        gainsOut[offset + i] *= smallest;
    }

    for (int c = 0; c < numChannels; ++c)
        detectors.shiftHistory (c, n);
}
} // namespace tamrick::fast
