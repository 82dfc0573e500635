#pragma once

#include "FirStage.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace tamrick::fast
{
/**
    Raises up to two channels by 2, 4, 8 or 16 through cascades of half-band stages and brings
    them back down. Each factor has a cascade of its own, so switching never mixes histories,
    and a short alignment delay makes every up-and-down path a whole number of base-rate samples.
*/
class Oversampler
{
public:
    static constexpr int maxStage = 4;
    static constexpr int maxChannels = FirStage::maxChannels;

    /**
        Designs the kernels (first call only) and sizes every cascade for base-rate blocks of up
        to the given block size, for up to two channels. Allocates.
    */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Zeroes every cascade and the alignment delay. */
    void reset() noexcept;

    /** Selects the factor 2^stage (clamped to 0 .. 4); a new cascade starts from silence. */
    void setStage (int newStage) noexcept;

    /**
        The block raised by the current factor: at most two channels of n x factor samples that
        the caller may process in place. With no oversampling it is the block itself.
    */
    juce::dsp::AudioBlock<float> processUp (juce::dsp::AudioBlock<float> block) noexcept;

    /** Brings the raised signal back down into the same base-rate block that went up. */
    void processDown (juce::dsp::AudioBlock<float> block) noexcept;

    int getStage() const noexcept { return stage; }
    int getFactor() const noexcept { return 1 << stage; }
    int getMaxBlockSize() const noexcept { return maxBlock; }

    /** Up-and-down latency of a stage (1 .. 4) in base-rate samples, before alignment. */
    float getFractionalLatency (int forStage) const noexcept;

    /** The whole latency a stage reports once aligned; 0 for Off or before preparation. */
    int getWholeLatency (int forStage) const noexcept;

    /** The up-and-down latency of the current stage in base-rate samples, aligned to a whole number. */
    int getLatency() const noexcept { return getWholeLatency (stage); }

    /** The alignment delay of a stage (1 .. 4) in oversampled samples. */
    int getAlignDelay (int forStage) const noexcept;

    /** The designed stage j (0 .. 3); valid once prepared. */
    const FirStage& getDesign (int j) const noexcept { return designs[(size_t) j]; }

private:
    void clearCascade (int index) noexcept;
    void clearAlignment() noexcept;

    std::vector<FirStage> designs;
    std::vector<std::array<FirStage, maxStage>> cascades; // cascade i serves factor 2^(i + 1)
    float latency[maxStage] {};
    int alignDelay[maxStage] {};
    /** One channel's oversampled block delayed by p samples through its alignment ring (alignWrite not advanced). */
    void delayAligned (float* ring, float* y, int length, int p) noexcept;

    float alignRing[maxChannels][16] {};
    int alignWrite = 0;
    float* upPointers[maxChannels] {}; // channel pointers of the block processUp returns
    int stage = 0;
    bool designed = false;
    bool prepared = false;
    int maxBlock = 0;
};
} // namespace tamrick::fast
