#pragma once

#include "KaiserPhases.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace velto
{
namespace detail
{
    /** Samples computed side by side by interpolatedPeak. */
    constexpr int peakLanes = 8;

    /**
        The largest magnitude of the P interpolated points of each of count samples, with
        window holding the T - 1 samples before them, then the samples, then peakLanes zeros;
        every sum is taken tap by tap from the oldest sample. Defined for 4 x 16 only.
    */
    template <int P, int T>
    float interpolatedPeak (const float (&coefficients)[P][T], const float* window, int count) noexcept;

    template <> float interpolatedPeak<4, 16> (const float (&)[4][16], const float*, int) noexcept;
} // namespace detail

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
        designKaiserPhases<P, T> ([this] (int phase, int reversedTap, float c) {
            coefficients[phase][reversedTap] = c;
            byTap[reversedTap][phase] = c;
            byTap[reversedTap][P + phase] = c;
        });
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
        const float* w = push (history[channel], x);
        float peak = 0.0f;

        // Four phases side by side, each lane summing its taps in the same order as processBlock.
        for (int group = 0; group < P; group += 4)
        {
            Quad sums {};

            for (int k = 0; k < T; ++k)
            {
                Quad c;
                std::memcpy (&c, byTap[k] + group, sizeof (c));
                sums += c * w[k];
            }

            for (int p = 0; p < 4; ++p)
                peak = std::max (peak, std::abs (sums[p]));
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

        // Fewer samples than lanes: one at a time is cheaper than a padded group, and the same.
        if (n < lanes)
        {
            float peak = 0.0f;

            for (int i = 0; i < n; ++i)
                peak = std::max (peak, process (channel, input[i]));

            return peak;
        }

        auto& h = history[channel];
        float peak = 0.0f;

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
            peak = std::max (peak, detail::interpolatedPeak<P, T> (coefficients, window, count));

            // The last T - 1 samples start the next piece's windows.
            std::copy (window + count, window + count + T - 1, window);
        }

        // The history keeps the last T samples: a block that long replaces it whole, laid out
        // from the ring's start, which holds the same samples in the same order.
        if (n >= T)
        {
            std::copy (input + n - T, input + n, h.samples);
            std::copy (input + n - T, input + n, h.samples + T);
            h.write = 0;
            return peak;
        }

        for (int i = 0; i < n; ++i)
        {
            h.samples[h.write] = input[i];
            h.samples[h.write + T] = input[i];
            h.write = (h.write + 1) % T;
        }

        return peak;
    }

    /**
        Pushes n samples of each channel and returns the largest magnitude of all their points:
        the larger of processBlock on each. Short blocks compute both channels side by side.
    */
    float processPair (const float* left, const float* right, int n) noexcept
    {
        if (P != 4 || n >= lanes)
            return std::max (processBlock (0, left, n), processBlock (1, right, n));

        using Octet = float __attribute__ ((vector_size (32)));
        float peak = 0.0f;

        for (int i = 0; i < n; ++i)
        {
            const float* w[numChannels] { push (history[0], left[i]), push (history[1], right[i]) };
            Octet sums {};

            // Lanes 0-3 hold the left channel's phases, 4-7 the right's; each sums its taps in order.
            for (int k = 0; k < T; ++k)
            {
                Octet c;
                std::memcpy (&c, byTap[k], sizeof (c));
                const Octet x { w[0][k], w[0][k], w[0][k], w[0][k], w[1][k], w[1][k], w[1][k], w[1][k] };
                sums += c * x;
            }

            for (int lane = 0; lane < 8; ++lane)
                peak = std::max (peak, std::abs (sums[lane]));
        }

        return peak;
    }

    /** Phase-major taps, each phase in reversed order. */
    float coefficients[P][T] {};

private:
    static_assert (P % 4 == 0, "phases are computed four at a time");
    using Quad = float __attribute__ ((vector_size (16)));

    static constexpr int lanes = detail::peakLanes;
    static constexpr int piece = 256;

    float byTap[T][2 * P] {}; // the same taps, tap-major, each tap's phases twice

    struct History
    {
        float samples[2 * T] {};
        int write = 0;
    };

    /** Writes x into a history and returns its last T samples, oldest first. */
    static const float* push (History& h, float x) noexcept
    {
        // The ring is stored twice so that the last T samples are always contiguous.
        h.samples[h.write] = x;
        h.samples[h.write + T] = x;
        h.write = (h.write + 1) % T;
        return h.samples + h.write;
    }

    History history[numChannels];
};
} // namespace velto
