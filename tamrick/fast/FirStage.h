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

    // Histories hold both channels interleaved (frame j: channel 0, then 1): the kept frames,
    // then the newest. They slide along their buffers and move back to the front only when a
    // buffer fills, so a short call copies nothing but its own samples.
    std::vector<float> upHistory;           // 2h + 1 earlier inputs (times 2), then the block
    std::vector<float> downEvenHistory;     // 2h + 1 earlier even-phase samples, then the block
    std::vector<float> downOddHistory;      // h + 1 earlier odd-phase samples, then the block
    std::vector<float> output[maxChannels]; // the stage's oversampled signal, per channel
    std::vector<float> frameScratch;        // interleaved sums before they go out per channel

    /** Designs both kernels for stage j of a cascade (j = 0 is the first, narrowest one). Allocates. */
    void design (int j);

    /** Sizes the buffers for inputs of up to maxInputLength samples and clears them. Allocates. */
    void prepare (int maxInputLength);

    /** Zeroes histories and outputs. */
    void reset() noexcept;

    /** The longest lag up() takes, in input samples. */
    static constexpr int maxLag = 8;

    /**
        Interpolates n samples of each input channel (at most two) into 2n samples of
        output[channel], lag input samples late (0 .. maxLag): the output delayed by 2 x lag.
    */
    void up (const float* const* inputs, int channels, int n, int lag = 0) noexcept;

    /** Decimates 2n samples of output[channel] into n samples at destinations[channel], for at most two channels. */
    void down (float* const* destinations, int channels, int n) noexcept;

private:
    /** Frames of room after the kept ones; a buffer moves its history back once they are used up. */
    int room() const noexcept;

    int maxInput = 0;
    int upPos = 0;   // frame of upHistory where the next input goes
    int downPos = 0; // the same for both decimator histories, counted from the even one's kept frames
};
} // namespace tamrick::fast
