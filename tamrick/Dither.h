#pragma once

#include <juce_dsp/juce_dsp.h>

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

    /** Takes the given rate: noise shaping is available below 50 kHz only. */
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;

    /** Clears the shaping error and restarts the noise from a fixed seed, so it repeats after every reset. */
    void reset() noexcept;

    /** The dither for the next chunk; noise shaping applies to 16-bit dither at the rates that allow it. */
    void setMode (Mode newMode, bool noiseShaping) noexcept
    {
        mode = newMode;
        shaped = newMode == bits16 && noiseShaping && shapingAllowed;
    }

    /**
        Writes n output samples of one channel in place: each sample times ceiling[i] and
        duckGains[i], limited to +-ceiling[i], dithered by the mode. The noise is drawn channel
        after channel.
    */
    void process (float* samples, int channel, int n, const float* ceiling, const float* duckGains) noexcept;

    /** The output stage adds no delay. */
    static constexpr int getLatency() noexcept { return 0; }

private:
    float triangular() noexcept
    {
        const float r1 = random.nextFloat();
        const float r2 = random.nextFloat();
        return r1 - r2;
    }

    void processShaped (float* samples, int channel, int n, const float* ceiling, const float* duckGains) noexcept;

    Mode mode = off;
    bool shaped = false;
    bool shapingAllowed = true;
    juce::Random random; // seeded from the system until the first reset
    double shapingError[maxChannels][16] {};
    int shapingIndex[maxChannels] {};
};
} // namespace tamrick
