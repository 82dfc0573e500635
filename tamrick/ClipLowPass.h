#pragma once

#include <array>

namespace tamrick
{
/**
    The clip stage's post-clip low pass: an 8th-order Butterworth (20 kHz up to 50 kHz base rates,
    23.5 kHz above) in four biquad sections, run in double on one or two channels at once. Its
    design also gives the delays that keep the clip stage's clipped and unclipped paths aligned.
*/
class ClipLowPass
{
public:
    static constexpr int maxChannels = 2;
    static constexpr int numSections = 4;

    /** One biquad section: b0, b1, b2, a1, a2 (a0 = 1). */
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    /** The low pass for one rate and the delays that keep the paths aligned. */
    struct Design
    {
        bool enabled = false;
        std::array<Section, numSections> sections {};
        double delay = 0.0; // the sections' delay at DC, oversampled samples (Z)
        int wholeDelay = 0; // the clip path's delay with the allpass (N), oversampled samples
        float allpassCoefficient = 0.0f;
        int delayBase = 0; // N in base-rate samples, rounded up
    };

    /** The low pass for a base rate at oversampling stage k (factor 2^k); off below 40 kHz. No allocation. */
    static Design design (double baseRate, int stage) noexcept;

    /** Takes a design's sections and clears the filter state. */
    void setSections (const std::array<Section, numSections>& newSections) noexcept;

    /** Clears the filter state. */
    void reset() noexcept;

    /** Filters n samples of one channel (left) or two in place; each section's output is rounded to float. */
    void process (float* left, float* right, int numChannels, int numSamples) noexcept;

private:
    std::array<Section, numSections> sections {};
    double state[maxChannels][numSections][2] {};
};
} // namespace tamrick
