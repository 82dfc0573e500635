#pragma once

#include <vector>

namespace tamrick::fast
{
/**
    One 2x half-band stage of the oversampler: an interpolating kernel for the way up and a
    decimating kernel for the way down, both evaluated in polyphase form (only the symmetric
    even taps and the centre tap of a half-band kernel are non-zero). Up to two channels.
*/
struct FirStage
{
    static constexpr int maxChannels = 2;

    int upOrder = 0, downOrder = 0; // taps - 1, of the form 4h + 2
    int upHalf = 0, downHalf = 0;   // h
    std::vector<float> upKernel, downKernel;
    std::vector<float> upSideTaps, downSideTaps; // taps 0, 2, ..., 2h
    float upCentre = 0.5f, downCentre = 0.5f;    // tap 2h + 1

    std::vector<float> upHistory[maxChannels];       // 2h + 1 earlier inputs (times 2), then the block
    std::vector<float> downEvenHistory[maxChannels]; // 2h + 1 earlier even-phase samples, then the block
    std::vector<float> downOddHistory[maxChannels];  // h + 1 earlier odd-phase samples, then the block
    std::vector<float> output[maxChannels];          // the stage's oversampled signal
    std::vector<float> evenScratch;                  // even outputs of the way up, before interleaving

    /** Designs both kernels for stage j of a cascade (j = 0 is the first, narrowest one). Allocates. */
    void design (int j);

    /** Sizes the buffers for inputs of up to maxInputLength samples and clears them. Allocates. */
    void prepare (int maxInputLength);

    /** Zeroes histories and outputs. */
    void reset() noexcept;

    /** Interpolates n input samples of the channel into 2n samples of output[channel]. */
    void up (int channel, const float* input, int n) noexcept;

    /** Decimates 2n samples of output[channel] into n samples at destination. */
    void down (int channel, float* destination, int n) noexcept;

    /** The largest input length the buffers hold. */
    int getMaxInputLength() const noexcept { return maxInput; }

private:
    int maxInput = 0;
};
} // namespace tamrick::fast
