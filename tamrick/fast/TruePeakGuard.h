#pragma once

#include "GuardDetectors.h"
#include "Limiter.h"

#include <array>
#include <vector>

namespace tamrick::fast
{
/**
    The true-peak guard at the base rate: the detectors estimate the inter-sample peaks that the
    way down and the reconstruction add, and a linked limiter with two per-channel ones (56-sample
    lookahead) pulls the signal under a threshold slightly below the normalised ceiling. Its output
    is its input 32 + 56 samples later (band-limited once the signal has been oversampled).
*/
class TruePeakGuard
{
public:
    static constexpr int maxChannels = 2;
    static constexpr int detectionOffset = 32; // the detectors look 32 samples behind the newest input
    static constexpr int lookahead = 56;
    static constexpr int latency = detectionOffset + lookahead;

    /** Sizes the detectors and limiters for the base rate and block size (up to two channels). Allocates. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Zeroes the histories and resets the limiters. */
    void reset();

    /**
        Band-limits the guarded path once the signal has come through the oversampler (stage 1
        to 4, as 2x to 16x): the way down leaves half of what lies at Nyquist, where no short
        window reads the peaks; the band limit takes it away and the estimates read what is left.
        At stage 0 the signal goes on as it is. Allocates nothing.
    */
    void setOversampling (int stage) noexcept;

    /** The linear level the guarded signal may reach (1 is the normalised ceiling). */
    void setThreshold (float linearThreshold) noexcept;

    /** Samples from an input to its guarded output: the detection offset and the lookahead. */
    static constexpr int getLatency() noexcept { return latency; }

    /**
        Guards numSamples samples of up to two channels in place. link (0 .. 1) blends the
        per-channel gains towards the linked one; gains[i] is multiplied by the guard's gain for
        every sample (the smaller one of the two channels).
    */
    void process (float* const* channels, int numChannels, int numSamples, float link, float* gains) noexcept;

    GuardDetectors detectors;
    Limiter limiter;                                  // linked, both channels through its delay line
    std::array<Limiter, maxChannels> channelLimiters; // gain state only, while the link is below 1

private:
    /** Whether a channel of n samples (peaks own[2i]) asks its limiter for other targets than the linked peaks do. */
    static bool targetsDiffer (const float* own, const float* linked, int n, float threshold) noexcept;

    void processBlock (float* const* channels, int numChannels, int offset, int n, float link, float* gains) noexcept;

    bool channelLimitersActive = false;
    std::array<bool, maxChannels> channelFollows {}; // the channel limiter's state is the linked one's
    std::vector<float> linkedPeaks, linkedGains, ownGains[maxChannels], links; // per sample of a block
};
} // namespace tamrick::fast
