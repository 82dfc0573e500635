#pragma once

#include "AutoRelease.h"
#include "Limiter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace tamrick::fast
{
/**
    The main limiter stage at the oversampled rate: a linked limiter whose delay line carries both
    channels, and two per-channel limiters (gain state only) that join while the stereo link is
    below 100 % or moving. The signal arrives normalised, so the threshold is 1. With automatic
    release it measures its own depth and sets its release time from it.
*/
class MainLimiter
{
public:
    static constexpr int maxChannels = 2;

    /**
        Sizes the limiters for the longest lookahead at 16 times the given base rate, the link's
        50 ms ramp and the automatic release for the base rate, and the gains for its blocks.
        Allocates.
    */
    void prepare (const juce::dsp::ProcessSpec& base);

    /** Clears the limiters and the automatic release measure; the per-channel limiters leave. */
    void reset() noexcept;

    /** Runs at factor 2^stage of the base rate; the limiters start from silence. */
    void setOversampling (int stage) noexcept;

    /** Attack and delay in oversampled samples, on all three limiters. */
    void setLookahead (int attack, int delay) noexcept;

    /** Clears the limiters' state again once their lookahead is set after a change of the stage. */
    void resetLimiters() noexcept;

    /** Release time and slow-down of all three limiters. */
    void setRelease (float milliseconds, float adaptive) noexcept;

    /** The release the measured depth asks for with a style's release scale (no slow-down). */
    void applyAutomaticRelease (float releaseScale) noexcept;

    /** Forgets the automatic release measure (the release is set by hand). */
    void resetAutomaticRelease() noexcept { autoRelease.reset(); }

    /**
        The stereo link (0 .. 1) ramps to target over 50 ms, or jumps to it. The per-channel
        limiters join while it is below 1 or moving, starting from the linked limiter's gain state.
    */
    void setLink (float target, bool jump) noexcept;

    /** The link where the ramp stands now. */
    float getLink() const noexcept { return linkSmoother.getCurrentValue(); }

    /**
        Limits n base-rate samples' worth of oversampled frames (n x factor) in place and writes
        the smallest gain of each base-rate sample to sampleGain[i]. With automatic release the
        depth is measured and the release time follows it (scaled by releaseScale).
    */
    void process (float* const* channels, int numChannels, int n, bool automatic, float releaseScale,
                  float* sampleGain) noexcept;

    /** The delay in oversampled samples. */
    int getLatency() const noexcept { return limiter.getLatency(); }

private:
    /** The linked gains of frames first .. first + count - 1 in frameGains. The delay line runs afterwards. */
    void limitLinked (float* const* channels, int numChannels, int first, int count) noexcept;

    /**
        The gains of frames first .. first + count - 1 under a partial link: each channel's in
        channelGains, the smaller one in frameGains. The delay line runs afterwards.
    */
    void limitPerChannel (float* const* channels, int numChannels, int first, int count) noexcept;

    Limiter limiter;                                  // linked, both channels through its delay line
    std::array<Limiter, maxChannels> channelLimiters; // gain state only, for a link below 100 %
    bool channelLimitersActive = false;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> linkSmoother { 0.0f };
    AutoRelease autoRelease;
    double baseRate = 44100.0;
    int stage = 0;
    std::vector<float> frameGains;                // the gain per oversampled frame of a block
    std::vector<float> frameLinks;                // the link per oversampled frame
    std::vector<float> channelGains[maxChannels]; // each channel's gain per frame under a partial link
};
} // namespace tamrick::fast
