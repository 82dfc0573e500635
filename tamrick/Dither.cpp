/*
 * Turns limited samples into output samples: each is multiplied by its ceiling and duck gain, then
 * held within that ceiling. process() branches into noise shaping, a bare clamp, or a clamp plus
 * triangular noise. Shaping needs prepare() before setMode(), because the rate decides whether it
 * may be switched on. Each channel keeps its own error ring and write index across calls, while
 * both draw from one random generator, so the order of channels affects the noise.
 */
#include "Dither.h"

#include <algorithm>
#include <cmath>

namespace tamrick
{
namespace
{
    constexpr juce::int64 resetSeed = 111649253;

    // Error feedback of the noise shaper, taps 1 to 9.
    constexpr double shapingTaps[9] = { 2.412, -3.37, 3.937, -4.174, 3.353, -2.205, 1.281, -0.569, 0.0847 };
} // namespace

void Dither::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    shapingAllowed = spec.sampleRate < 50000.0;
    // A rate that forbids shaping ends it at once; going back to a lower rate does not revive it
    // until setMode() is called again.
    shaped = shaped && shapingAllowed;
}

void Dither::reset() noexcept
{
    for (auto& ring : shapingError)
        std::fill (std::begin (ring), std::end (ring), 0.0);

    std::fill (std::begin (shapingIndex), std::end (shapingIndex), 0);
    random.setSeed (resetSeed);
}

void Dither::process (float* samples, int channel, int n, const float* ceiling, const float* duckGains) noexcept
{
    if (shaped)
    {
        processShaped (samples, channel, n, ceiling, duckGains);
        return;
    }

    if (mode == off)
    {
        for (int i = 0; i < n; ++i)
        {
            const float cd = ceiling[i];
            const float x = (cd * samples[i]) * duckGains[i];
            samples[i] = std::clamp (x, -cd, cd);
        }
        return;
    }

    // One step of triangular noise on a signal held a step inside the ceiling never passes it.
    const float q = mode == bits24 ? 1.0f / 8388608.0f : 1.0f / 32768.0f;

    for (int i = 0; i < n; ++i)
    {
        const float cd = ceiling[i];
        const float x = (cd * samples[i]) * duckGains[i];
        // With a ceiling of 1.0 and 16-bit steps, y stops at 32767/32768; the noise stays under
        // one step, so the sum stays below 1.0.
        const float y = std::clamp (x, -(cd - q), cd - q);
        samples[i] = y + triangular() * q;
    }
}

void Dither::processShaped (float* samples, int channel, int n, const float* ceiling, const float* duckGains) noexcept
{
    constexpr float headroom = 1.0f / 4096.0f;
    constexpr double errorLimit = 1.0 / 8192.0;

    double* error = shapingError[channel];
    int p = shapingIndex[channel];

    for (int i = 0; i < n; ++i)
    {
        const float cd = ceiling[i];
        const float x = (cd * samples[i]) * duckGains[i];
        const float y = std::clamp (x, -(cd - headroom), cd - headroom);

        double e = 0.0;
        // Tap k reads the error from k samples ago. The mask wraps the index: at p = 0, tap 1
        // reads slot 15.
        for (int k = 1; k <= 9; ++k)
            e += shapingTaps[k - 1] * error[(p - k) & 15];

        const double v = (double) y - e;
        const double d = (double) (triangular() * (1.0f / 32768.0f));

        // Whole 16-bit steps, halves away from zero, never past the ceiling.
        const double code = std::round ((v + d) * 32768.0);
        // A ceiling of 1.0 gives 32767, the largest positive 16-bit code; 0.5 gives 16384.
        // Flooring keeps the limit at or under the ceiling.
        const double limit = std::min (32767.0, std::floor ((double) cd * 32768.0));
        const float out = (float) (std::clamp (code, -limit, limit) / 32768.0);

        samples[i] = out;
        // The error is taken against v, before the dither, so the noise is shaped too. Its bound
        // of four 16-bit steps keeps a clamped output from feeding a large error back.
        error[p] = std::clamp ((double) out - v, -errorLimit, errorLimit);
        p = (p + 1) & 15;
    }

    shapingIndex[channel] = p;
}
} // namespace tamrick
