#pragma once

#include <juce_core/juce_core.h>

namespace tamrick
{
/**
    The output stage of the chain: the delayed ceiling and the duck applied, the result held
    within the ceiling, and optional triangular dither of one 24-bit or 16-bit step. The 16-bit
    form can be noise-shaped (a 9-tap error feedback that moves the noise up in frequency);
    it then writes exact 16-bit values.
*/
class Dither
{
public:
    enum Mode
    {
        off = 0,
        bits24 = 1,
        bits16 = 2
    };

    static constexpr int maxChannels = 2;

    /** Clears the shaping error and restarts the noise from a fixed seed, so it repeats after every reset. */
    void reset() noexcept;

    /**
        Writes n output samples of one channel in place: each sample times ceiling[i] and
        duckGains[i], limited to +-ceiling[i], dithered by mode; shaped selects the noise-shaped
        16-bit form. The noise is drawn channel after channel.
    */
    void process (float* samples, int channel, int n, const float* ceiling, const float* duckGains, Mode mode,
                  bool shaped) noexcept;

private:
    float triangular() noexcept
    {
        const float r1 = random.nextFloat();
        const float r2 = random.nextFloat();
        return r1 - r2;
    }

    void processShaped (float* samples, int channel, int n, const float* ceiling, const float* duckGains) noexcept;

    juce::Random random; // seeded from the system until the first reset
    double shapingError[maxChannels][16] {};
    int shapingIndex[maxChannels] {};
};
} // namespace tamrick
