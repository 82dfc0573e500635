#pragma once

#include "ClipLowPass.h"
#include "SoftClipResidual.h"

#include "velto/dsp/Adaa2Shaper.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace tamrick
{
/**
    The clip stage of the oversampled chain: the Loud style's soft clip, anti-aliased at factors 1
    and 2, followed at base rates of 40 kHz and more by an 8th-order Butterworth low pass with a
    fractional-delay allpass, beside a dry path delayed to match. The clipped signal is mixed in
    and out over 20 ms. Up to two channels, processed in place.
*/
class ClipStage
{
public:
    static constexpr int maxChannels = 2;
    static constexpr int ringSize = 256;

    /** Starts at 44.1 kHz with a small scratch; longer blocks are run piece by piece. */
    ClipStage();

    /**
        Runs for the given base rate; sizes the scratch of the low-pass path for base-rate
        blocks of up to the given block size at the highest factor (16). Allocates.
    */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Whether the clip is anti-aliased at stage k: at factors 1 and 2 only. */
    static bool isAntiAliasedAt (int stage) noexcept { return stage < 2; }

    /** What the stage delays by at stage k with a low-pass design: N, plus one with anti-aliasing (oversampled
     * samples). */
    static int latencyFor (const ClipLowPass::Design& design, int stage) noexcept
    {
        return design.wholeDelay + (isAntiAliasedAt (stage) ? 1 : 0);
    }

    /** Applies a new oversampling stage at the prepared rate: anti-aliasing and low-pass design; clears the paths. */
    void setOversampling (int stage) noexcept;

    /** Zeroes the delays, filter, allpass and rings (the mix stays). */
    void reset() noexcept;

    /**
        Runs numSamples oversampled samples in place. loud selects the clipped signal (its mix
        ramps over 20 ms); jumpToTarget sets the mix at once, as after a reset.
    */
    void process (float* const* channels, int numChannels, int numSamples, bool loud, bool jumpToTarget) noexcept;

    float getMix() const noexcept { return clipMix; }

    /** N (the low-pass path's whole delay in oversampled samples) in base-rate samples, rounded up. */
    int getLowPassDelayBase() const noexcept { return lowPassDelayBase; }

    /** What the stage delays its input by, in oversampled samples: N, plus one with anti-aliasing. */
    int getLatency() const noexcept { return lowPassDelay + (adaaEnabled ? 1 : 0); }

private:
    template <bool antiAliased>
    void processWithLowPass (float* const* channels, int numChannels, int numSamples, float target) noexcept;

    template <bool antiAliased> void processDryPath (float* const* channels, int numChannels, int numSamples) noexcept;

    void rebuildWetPath (int numChannels) noexcept;

    template <bool antiAliased>
    void processWithoutLowPass (float* const* channels, int numChannels, int numSamples, float target) noexcept;

    float nextMix (float target) noexcept
    {
        if (clipMix < target)
            clipMix = clipMix + mixStep < target ? clipMix + mixStep : target;
        else if (clipMix > target)
            clipMix = clipMix - mixStep > target ? clipMix - mixStep : target;

        return clipMix;
    }

    double baseRate = 44100.0;
    float clipMix = 0.0f;
    bool clipPathActive = false;
    bool adaaEnabled = false;
    bool lowPassEnabled = false;
    float clipDryDelay[maxChannels] {};
    velto::Adaa2Shaper<SoftClipResidual> shaper;
    ClipLowPass lowPass;
    float allpassCoefficient = 0.0f;
    float allpassIn[maxChannels] {};
    float allpassOut[maxChannels] {};
    float dryRing[maxChannels][ringSize] {};
    int dryRingIndex = 0;
    int lowPassDelay = 0;
    int lowPassDelayBase = 0;
    float mixStep = 1.0f;
    bool wetPathIdle = false; // the clipped path has not run since the mix reached 0

    // Scratch of the low-pass path: the clipped and the unclipped input per channel, the mix per sample.
    std::vector<float> wetScratch[maxChannels], dryScratch[maxChannels], mixScratch;
};
} // namespace tamrick
