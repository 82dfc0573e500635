#pragma once

#include "KaiserPhases.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace velto
{
/**
    Polyphase interpolator for true-peak readings on up to two channels. Every input sample
    gives P points of the band-limited signal, T / 2 samples back: phase 0 is that sample
    itself and phase p lies p / P of a sample after it. process() returns the largest of
    their magnitudes. The filter is a Kaiser-windowed sinc (beta 8) of P x T taps, each
    phase normalised to unit gain at DC.
*/
template <int P, int T> class TruePeakDetectorT
{
public:
    static_assert (P >= 1 && T >= 2 && T % 2 == 0, "the interpolator needs an even number of taps per phase");

    static constexpr int numChannels = 2;

    /** Samples from an input to the time of the reading it completes (phase 0). */
    static constexpr int delay = T / 2;

    TruePeakDetectorT() { design(); }

    /** Computes the interpolation filter. */
    void design()
    {
        designKaiserPhases<P, T> (
            [this] (int phase, int reversedTap, float c) { coefficients[phase][reversedTap] = c; });
    }

    /** Forgets the signal of both channels. */
    void reset() noexcept
    {
        for (auto& h : history)
            h = {};
    }

    /** Pushes one sample of a channel (0 or 1); returns the largest magnitude of its P points. */
    float process (int channel, float x) noexcept
    {
        jassert (channel >= 0 && channel < numChannels);
        auto& h = history[channel];

        // The ring is stored twice so that the last T samples are always contiguous.
        h.samples[h.write] = x;
        h.samples[h.write + T] = x;
        h.write = (h.write + 1) % T;

        const float* w = h.samples + h.write;
        float peak = 0.0f;

        for (int p = 0; p < P; ++p)
        {
            float sum = 0.0f;
            for (int k = 0; k < T; ++k)
                sum += coefficients[p][k] * w[k];

            peak = std::max (peak, std::abs (sum));
        }

        return peak;
    }

    /**
        Pushes n samples of a channel and returns the largest magnitude of all their points,
        exactly what process() would give sample by sample. Neighbouring samples are computed
        side by side, with every sum taken in the same order.
    */
    float processBlock (int channel, const float* input, int n) noexcept
    {
        jassert (channel >= 0 && channel < numChannels);
        using Lanes = float __attribute__ ((vector_size (4 * lanes)));
        using LaneBits = std::int32_t __attribute__ ((vector_size (4 * lanes)));

        // Fewer samples than lanes: one at a time is cheaper than a padded group, and the same.
        if (n < lanes)
        {
            float peak = 0.0f;

            for (int i = 0; i < n; ++i)
                peak = std::max (peak, process (channel, input[i]));

            return peak;
        }

        auto& h = history[channel];
        Lanes largest {};

        // The window of the first new sample starts with the T - 1 newest samples held; the
        // lanes past a piece's end read zeros and are not counted.
        float window[piece + T + lanes];
        const float* held = h.samples + h.write;
        std::copy (held + 1, held + T, window);

        for (int start = 0; start < n; start += piece)
        {
            const int count = std::min (piece, n - start);
            std::copy (input + start, input + start + count, window + T - 1);
            std::fill (window + T - 1 + count, window + T - 1 + count + lanes, 0.0f);

            for (int i = 0; i < count; i += lanes)
            {
                Lanes sums[P] {};

                for (int k = 0; k < T; ++k)
                {
                    Lanes w;
                    std::memcpy (&w, window + i + k, sizeof (w));

                    for (int p = 0; p < P; ++p)
                        sums[p] += coefficients[p][k] * w;
                }

                // Magnitudes by their sign bits; lanes past the piece are zeroed.
                const LaneBits valid = LaneBits { 0, 1, 2, 3, 4, 5, 6, 7 } < (count - i);

                for (int p = 0; p < P; ++p)
                {
                    const Lanes magnitude = (Lanes) ((LaneBits) sums[p] & 0x7fffffff & valid);
                    largest = magnitude > largest ? magnitude : largest;
                }
            }

            // The last T - 1 samples start the next piece's windows.
            std::copy (window + count, window + count + T - 1, window);
        }

        float peak = 0.0f;

        for (int lane = 0; lane < lanes; ++lane)
            peak = std::max (peak, largest[lane]);

        for (int i = std::max (0, n - T); i < n; ++i)
        {
            h.samples[h.write] = input[i];
            h.samples[h.write + T] = input[i];
            h.write = (h.write + 1) % T;
        }

        return peak;
    }

    /** Phase-major taps, each phase in reversed order. */
    float coefficients[P][T] {};

private:
    static constexpr int lanes = 8;
    static constexpr int piece = 256;

    struct History
    {
        float samples[2 * T] {};
        int write = 0;
    };

    History history[numChannels];
};
} // namespace velto
