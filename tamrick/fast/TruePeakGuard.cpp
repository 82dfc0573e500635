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

    const auto block = (size_t) detectors.getMaxBlockSize();
    linkedGains.assign (block, 1.0f);
    linkedPeaks.assign (block, 0.0f);
    links.assign (block, 1.0f);

    for (auto& g : ownGains)
        g.assign (block, 1.0f);

    channelLimitersActive = false;
    channelFollows.fill (true);
}

void TruePeakGuard::reset()
{
    detectors.reset();
    limiter.reset();

    for (auto& l : channelLimiters)
        l.reset();

    channelLimitersActive = false;
}

void TruePeakGuard::setOversampling (int stage) noexcept
{
    detectors.setBandLimited (stage > 0);
}

void TruePeakGuard::setThreshold (float linearThreshold) noexcept
{
    limiter.threshold = linearThreshold;

    for (auto& l : channelLimiters)
        l.threshold = linearThreshold;
}

bool TruePeakGuard::targetsDiffer (const float* own, const float* linked, int n, float threshold) noexcept
{
    // Targets are equal where the peaks are, or where neither passes the threshold (a target
    // of 1 each); a not-a-number peak counts as differing.
    bool differ = false;

    for (int i = 0; i < n; ++i)
        differ |= ! (own[2 * i] == linked[i] || (own[2 * i] <= threshold && linked[i] <= threshold));

    return differ;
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

    const bool bandLimited = detectors.isBandLimited();

    for (int c = 0; c < numChannels; ++c)
    {
        detectors.process (c, channels[c] + offset, n, threshold);

        // What goes on is the band limit's output, whose own samples count among the estimates
        // of its peaks (the detectors' sets read it between samples). The block is in the
        // history now, so its samples may be overwritten.
        if (bandLimited)
        {
            float* limited = channels[c] + offset;
            float* peaks = detectors.peaks.data() + c;
            detectors.limitBand (c, n, limited);

            for (int i = 0; i < n; ++i)
                peaks[2 * i] = std::max (peaks[2 * i], std::abs (limited[i]));
        }
    }

    // The per-channel limiters matter only while the link is below 1; they join from the
    // linked limiter's gain state.
    const float l = std::clamp (link, 0.0f, 1.0f);
    const bool perChannel = l < 1.0f;

    if (perChannel && ! channelLimitersActive)
        channelFollows.fill (true);

    channelLimitersActive = perChannel;

    const float* peaks = detectors.peaks.data();
    float* linked = linkedPeaks.data();

    for (int i = 0; i < n; ++i)
        linked[i] = std::max (numChannels > 1 ? std::max (peaks[2 * i], peaks[2 * i + 1]) : peaks[2 * i], 0.0f);

    // A channel limiter whose state equals the linked one's stays equal while both are asked for
    // the same targets: its gains are then the linked gains, and it need not run. It is brought up
    // to date, before the linked limiter moves on, only for a block where its targets differ.
    bool ownGainsDiffer = false;
    bool runs[maxChannels] {};

    if (perChannel)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            runs[c] = ! channelFollows[(size_t) c] || targetsDiffer (peaks + c, linked, n, threshold);

            if (runs[c] && channelFollows[(size_t) c])
                channelLimiters[(size_t) c].copyGainStateFrom (limiter);

            channelFollows[(size_t) c] = ! runs[c];
            ownGainsDiffer = ownGainsDiffer || runs[c];
        }
    }

    // The linked limiter and the channel limiters that run, side by side a block at a time.
    float* gains = linkedGains.data();
    Limiter* limiters[1 + maxChannels] = { &limiter };
    const float* in[1 + maxChannels] = { linked };
    float* outGains[1 + maxChannels] = { gains };
    int count = 1;

    for (int c = 0; c < numChannels; ++c)
    {
        if (! runs[c])
            continue;

        float* own = ownGains[c].data();

        for (int i = 0; i < n; ++i)
            own[i] = peaks[2 * i + c];

        limiters[count] = &channelLimiters[(size_t) c];
        in[count] = outGains[count] = own;
        ++count;
    }

    // With every channel limiter running, the linked peaks are the largest of theirs.
    Limiter::gainsSideBySide (limiters, in, outGains, count, n, count == 1 + numChannels);

    // The detectors look at the sample 32 behind the newest input: that sample (band-limited
    // already, or as it is) goes on into the linked limiter's delay line.
    float* out[maxChannels] {};

    for (int c = 0; c < numChannels; ++c)
    {
        out[c] = channels[c] + offset;

        if (! bandLimited)
        {
            const float* delayed = detectors.window (c) + GuardDetectors::pastLength + detectionOffset - 1;
            std::copy (delayed, delayed + n, out[c]);
        }
    }

    if (! ownGainsDiffer)
    {
        limiter.delayBlock (out, numChannels, n, gains);

        for (int i = 0; i < n; ++i)
            gainsOut[offset + i] *= gains[i];
    }
    else
    {
        std::fill_n (links.data(), n, l);

        for (int c = 0; c < numChannels; ++c)
        {
            float* own = ownGains[c].data();

            if (! runs[c])
            {
                std::copy (gains, gains + n, own);
                continue;
            }

            blendLinkedGains (gains, own, links.data(), own, n);
        }

        limiter.delayBlock (out, numChannels, n, nullptr);

        for (int i = 0; i < n; ++i)
        {
            float smallest = ownGains[0][(size_t) i];

            for (int c = 0; c < numChannels; ++c)
            {
                out[c][i] *= ownGains[c][(size_t) i];
                smallest = std::min (smallest, ownGains[c][(size_t) i]);
            }

            gainsOut[offset + i] *= smallest;
        }
    }

    for (int c = 0; c < numChannels; ++c)
        detectors.shiftHistory (c, n);
}
} // namespace tamrick::fast
