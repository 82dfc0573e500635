#include "GuardDetectors.h"

#include "velto/dsp/KaiserPhases.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tamrick::fast
{
namespace
{
    // ITU-R BS.1770-4, Annex 2: the interpolation filter for 4x oversampled true-peak
    // measurement, one row per phase, taps in the Recommendation's order.
    constexpr double bs1770Published[4][12] = {
        { 0.0017089843750, 0.0109863281250, -0.0196533203125, 0.0332031250000, -0.0594482421875, 0.1373291015625,
          0.9721679687500, -0.1022949218750, 0.0476074218750, -0.0266113281250, 0.0148925781250, -0.0083007812500 },
        { -0.0291748046875, 0.0292968750000, -0.0517578125000, 0.0891113281250, -0.1665039062500, 0.4650878906250,
          0.7797851562500, -0.2003173828125, 0.1015625000000, -0.0582275390625, 0.0330810546875, -0.0189208984375 },
        { -0.0189208984375, 0.0330810546875, -0.0582275390625, 0.1015625000000, -0.2003173828125, 0.7797851562500,
          0.4650878906250, -0.1665039062500, 0.0891113281250, -0.0517578125000, 0.0292968750000, -0.0291748046875 },
        { -0.0083007812500, 0.0148925781250, -0.0266113281250, 0.0476074218750, -0.1022949218750, 0.9721679687500,
          0.1373291015625, -0.0594482421875, 0.0332031250000, -0.0196533203125, 0.0109863281250, 0.0017089843750 },
    };

    // Phase p of the top-octave interpolator for the position 31 + p / 8 of the Kaiser set's
    // window, by weighted least squares: the error up to 0.45 of the rate weighs a thousand times,
    // up to 0.48 a hundred times as much as up to 0.49, so the passband stays as flat as the Kaiser
    // set's below 21.6 kHz at 48 kHz, over-reads nothing by more than half a percent and reaches
    // on towards Nyquist. Each phase's window ends where the Kaiser set's does (32 samples ahead)
    // and starts up to 32 samples earlier, as far back as that phase needs to tell a tone close to
    // Nyquist from its mirror image: looking back adds no latency. Solved once per process
    // (Cholesky, in double); rows before a phase's window stay zero.
    void designTopPhase (int phase, float (&out)[GuardDetectors::topTaps][8])
    {
        const int taps = GuardDetectors::topTapsOf (phase), first = GuardDetectors::topTaps - taps;
        constexpr double pi = 3.141592653589793238;
        constexpr double edges[] = { 0.0, 0.45, 0.48, 0.49 }, weights[] = { 1000.0, 100.0, 1.0 };

        // The weighted integral of cos (2 pi f a) over the bands.
        auto weighted = [&] (double a) {
            auto upTo = [a] (double f) {
                return std::abs (a) < 1e-12 ? 2.0 * pi * f : std::sin (2.0 * pi * f * a) / a;
            };
            double sum = 0.0;

            for (int band = 0; band < 3; ++band)
                sum += weights[band] * (upTo (edges[band + 1]) - upTo (edges[band]));

            return sum;
        };

        const double position = taps - 33 + phase / 8.0;
        std::vector<double> q ((size_t) (taps * taps)), b ((size_t) taps);

        for (int r = 0; r < taps; ++r)
        {
            for (int c = 0; c < taps; ++c)
                q[(size_t) (r * taps + c)] = weighted ((double) (r - c));

            q[(size_t) (r * taps + r)] += 1.0e-6; // keeps the system well conditioned
            b[(size_t) r] = weighted (r - position);
        }

        for (int c = 0; c < taps; ++c) // q = L L^T, L in the lower triangle
        {
            for (int k = 0; k < c; ++k)
                q[(size_t) (c * taps + c)] -= q[(size_t) (c * taps + k)] * q[(size_t) (c * taps + k)];

            q[(size_t) (c * taps + c)] = std::sqrt (q[(size_t) (c * taps + c)]);

            for (int r = c + 1; r < taps; ++r)
            {
                for (int k = 0; k < c; ++k)
                    q[(size_t) (r * taps + c)] -= q[(size_t) (r * taps + k)] * q[(size_t) (c * taps + k)];

                q[(size_t) (r * taps + c)] /= q[(size_t) (c * taps + c)];
            }
        }

        for (int r = 0; r < taps; ++r) // L y = b
        {
            for (int k = 0; k < r; ++k)
                b[(size_t) r] -= q[(size_t) (r * taps + k)] * b[(size_t) k];

            b[(size_t) r] /= q[(size_t) (r * taps + r)];
        }

        for (int r = taps - 1; r >= 0; --r) // L^T x = y
        {
            for (int k = r + 1; k < taps; ++k)
                b[(size_t) r] -= q[(size_t) (k * taps + r)] * b[(size_t) k];

            b[(size_t) r] /= q[(size_t) (r * taps + r)];
        }

        // Unity gain at DC, as the Kaiser phases have.
        double sum = 0.0;

        for (double v : b)
            sum += v;

        for (int r = 0; r < taps; ++r)
            out[first + r][phase] = (float) (b[(size_t) r] / sum);
    }

    template <int P, int T> double largestAbsoluteSum (const float (&coefficients)[T][P])
    {
        double largest = 0.0;

        for (int p = 0; p < P; ++p)
        {
            double sum = 0.0;
            for (int t = 0; t < T; ++t)
                sum += std::abs ((double) coefficients[t][p]);
            largest = std::max (largest, sum);
        }

        return largest;
    }

// The 32-byte vectors pass between the helpers below only inside inlined code, so GCC's
// note that their calling convention depends on AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

    // Eight neighbouring samples side by side: every estimate is a plain sum of products per
    // lane, so the lanes give exactly what one sample at a time would.
    using Lanes = GuardDetectors::Lanes;
    using LaneBits = std::int32_t __attribute__ ((vector_size (32)));
    constexpr int lanes = GuardDetectors::lanes;

    Lanes load (const float* p) noexcept
    {
        Lanes v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    Lanes splat (float x) noexcept
    {
        return Lanes { x, x, x, x, x, x, x, x };
    }

    Lanes magnitude (Lanes v) noexcept
    {
        return (Lanes) ((LaneBits) v & 0x7fffffff);
    }

    Lanes larger (Lanes a, Lanes b) noexcept
    {
        const LaneBits aIsLarger = a > b;
        return (Lanes) (((LaneBits) a & aIsLarger) | ((LaneBits) b & ~aIsLarger));
    }

    // The largest magnitude of P phases of a T-tap interpolator over the window starting at h.
    template <int T, int P>
    inline __attribute__ ((always_inline)) Lanes largestEstimate (const Lanes (&taps)[T][P], const float* h,
                                                                  Lanes best) noexcept
    {
        Lanes acc[P] {};

        for (int r = 0; r < T; ++r)
        {
            const Lanes x = load (h + r);
            for (int p = 0; p < P; ++p)
                acc[p] += taps[r][p] * x;
        }

        for (int p = 0; p < P; ++p)
            best = larger (best, magnitude (acc[p]));

        return best;
    }

    // Rows [begin, end) of the top-octave set for its phases [from, to) (indices p - 1).
    template <int from, int to>
    inline __attribute__ ((always_inline)) void accumulateTop (const GuardDetectors::LaneTaps& taps, const float* h,
                                                               int begin, int end, Lanes (&acc)[7]) noexcept
    {
        for (int r = begin; r < end; ++r)
        {
            const Lanes x = load (h + r);
            for (int p = from; p < to; ++p)
                acc[p] += taps.top[r][p] * x;
        }
    }

    // The phases of the wide Kaiser set (window at h) and of the top-octave set (window at
    // h - 32), each over its own rows only: the rows before a top phase's window hold zeros, so
    // leaving them out changes no sum. The two sets share the loads of their common rows; each
    // sum runs in the order of its rows. Folded into best in the order wide, then top, after
    // between, which takes the sets in between.
    template <typename Between>
    inline __attribute__ ((always_inline)) Lanes largestWideAndTop (const GuardDetectors::LaneTaps& taps,
                                                                    const float* h, Lanes best,
                                                                    Between&& between) noexcept
    {
        static_assert (GuardDetectors::topTapsOf (4) == 96 && GuardDetectors::topTapsOf (6) == 96
                       && GuardDetectors::topTapsOf (3) == 88 && GuardDetectors::topTapsOf (2) == 80
                       && GuardDetectors::topTapsOf (1) == 72 && GuardDetectors::topTapsOf (7) == 64);
        Lanes acc[7] {}, wide[7] {};
        const float* past = h - GuardDetectors::pastLength;
        accumulateTop<3, 6> (taps, past, 0, 8, acc);   // phases 4 to 6
        accumulateTop<2, 6> (taps, past, 8, 16, acc);  // and 3
        accumulateTop<1, 6> (taps, past, 16, 24, acc); // and 2
        accumulateTop<0, 6> (taps, past, 24, 32, acc); // and 1

        for (int r = 0; r < 64; ++r)
        {
            const Lanes x = load (h + r);
            for (int p = 0; p < 7; ++p)
            {
                wide[p] += taps.wide[r][p] * x;
                acc[p] += taps.top[GuardDetectors::pastLength + r][p] * x;
            }
        }

        for (int p = 0; p < 7; ++p)
            best = larger (best, magnitude (wide[p]));

        best = between (best);

        for (int p = 0; p < 7; ++p)
            best = larger (best, magnitude (acc[p]));

        return best;
    }

    using Quad = float __attribute__ ((vector_size (16)));

    // The estimate of one sample with the phases side by side instead of the samples: each
    // phase's sum runs over the same taps in the same order as in the lanes above (the top set's
    // zero rows add nothing), so both give the same value. Blocks shorter than the lanes, and
    // the samples after the last full group of a block, cost one sample's work instead of eight.
    inline __attribute__ ((always_inline)) float estimateOne (const GuardDetectors& d, const float* h) noexcept
    {
        Lanes wide {}, top {};

        for (int r = 0; r < 64; ++r)
            wide += load (d.kaiser8x64[r]) * h[r]; // the scalar operand is broadcast to every lane

        for (int r = 0; r < GuardDetectors::topTaps; ++r)
            top += load (d.top8x96[r]) * h[r - GuardDetectors::pastLength];

        Quad narrow {}, standard {};

        for (int r = 0; r < 16; ++r)
        {
            Quad row;
            std::memcpy (&row, d.kaiser4x16[r], sizeof (row));
            narrow += row * h[24 + r];
        }

        for (int r = 0; r < 12; ++r)
        {
            Quad row;
            std::memcpy (&row, d.bs1770[11 - r], sizeof (row));
            standard += row * h[26 + r];
        }

        // Phase 0 of the Kaiser sets is the sample itself.
        float best = std::abs (h[31]);

        for (int p = 1; p < 8; ++p)
            best = std::max ({ best, std::abs (wide[p]), std::abs (top[p]) });

        for (int p = 1; p < 4; ++p)
            best = std::max (best, std::abs (narrow[p]));

        for (int p = 0; p < 4; ++p)
            best = std::max (best, std::abs (standard[p]));

        return best;
    }

    // The largest magnitude of h[0] to h[count - 1], eight at a time: the maximum does not
    // depend on the order, so this is exactly what one sample at a time gives, and the scan
    // over the held history costs little for short blocks too. Built for AVX2 as well.
    __attribute__ ((target_clones ("avx2", "default"))) float largestMagnitude (const float* h, int count) noexcept
    {
        Lanes reach {};
        int j = 0;

        for (; j + lanes <= count; j += lanes)
            reach = larger (reach, magnitude (load (h + j)));

        float peak = 0.0f;

        for (int lane = 0; lane < lanes; ++lane)
            peak = std::max (peak, reach[lane]);

        for (; j < count; ++j)
            peak = std::max (peak, std::abs (h[j]));

        return peak;
    }

    // The estimates of n samples (out[2i]) over the history h. Built for AVX2 with FMA as well,
    // chosen at load time where the processor has them; there each product fuses with its sum,
    // in the lanes and in the one-sample path alike, so the two builds differ in the last bits
    // but each gives every sample the same arithmetic wherever it falls in a block.
    // A group of eight whose windows cannot reach the threshold gets zeros: its estimates would
    // ask the limiters for no reduction either.
    __attribute__ ((target_clones ("arch=x86-64-v3", "default"))) void estimate (const GuardDetectors& d,
                                                                                 const float* h, float* out, int n,
                                                                                 double threshold) noexcept
    {
        const auto& taps = d.getLaneTaps();
        int i = 0;

        for (; i + lanes <= n; i += lanes)
        {
            // The group's windows span h[i - 32] to h[i + 70]; thirteen loads cover them (and one
            // more sample).
            Lanes reach = magnitude (load (h + i));

            for (int k = -GuardDetectors::pastLength / lanes; k < 9; ++k)
                reach = larger (reach, magnitude (load (h + i + lanes * k)));

            float groupPeak = 0.0f;

            for (int lane = 0; lane < lanes; ++lane)
                groupPeak = std::max (groupPeak, reach[lane]);

            if (threshold > (double) groupPeak * d.maxGain)
            {
                for (int lane = 0; lane < lanes; ++lane)
                    out[2 * (i + lane)] = 0.0f;

                continue;
            }

            // Phase 0 of the Kaiser sets is the sample itself.
            Lanes best = magnitude (load (h + i + 31));
            // Positions i + 31 + p/8 (wide and top), i + 31 + p/4 (narrow), between i + 31 and i + 32 (standard).
            best = largestWideAndTop (taps, h + i, best, [&] (Lanes b) {
                b = largestEstimate (taps.narrow, h + i + 24, b);
                return largestEstimate (taps.standard, h + i + 26, b);
            });

            for (int lane = 0; lane < lanes; ++lane)
                out[2 * (i + lane)] = best[lane];
        }

        for (; i < n; ++i)
            out[2 * i] = estimateOne (d, h + i);
    }

    // Sixteen samples side by side, for processors with AVX-512: each product takes its
    // coefficient straight from the compact tables (a broadcast operand), so the taps stay in
    // the first-level cache, and all four sets run in one pass over the rows. Each sum runs over
    // the same rows in the same order, fused as in the AVX2 build, so the estimates are the same.
    using Sixteen = float __attribute__ ((vector_size (64)));
    using SixteenBits = std::int32_t __attribute__ ((vector_size (64)));

    template <bool narrowRow, bool standardRow, int firstTop>
    inline __attribute__ ((always_inline)) void sixteenRow (const GuardDetectors& d, const float* past, int r,
                                                            Sixteen (&top)[7], Sixteen (&wide)[7], Sixteen (&narrow)[3],
                                                            Sixteen (&standard)[4]) noexcept
    {
        Sixteen x;
        std::memcpy (&x, past + r, sizeof (x));

        for (int p = firstTop; p < 7; ++p)
            top[p] += x * d.top8x96[r][p + 1];

        const int w = r - GuardDetectors::pastLength; // row of the Kaiser window

        if (w < 0)
            return;

        for (int p = 0; p < 7; ++p)
            wide[p] += x * d.kaiser8x64[w][p + 1];

        if constexpr (narrowRow)
            for (int p = 0; p < 3; ++p)
                narrow[p] += x * d.kaiser4x16[w - 24][p + 1];

        if constexpr (standardRow)
            for (int p = 0; p < 4; ++p)
                standard[p] += x * d.bs1770[37 - w][p];
    }

    inline __attribute__ ((always_inline)) Sixteen largerSixteen (Sixteen a, Sixteen b) noexcept
    {
        const SixteenBits aIsLarger = a > b;
        return (Sixteen) (((SixteenBits) a & aIsLarger) | ((SixteenBits) b & ~aIsLarger));
    }

    inline __attribute__ ((always_inline)) Sixteen magnitudeSixteen (Sixteen v) noexcept
    {
        return (Sixteen) ((SixteenBits) v & 0x7fffffff);
    }

    __attribute__ ((target ("arch=x86-64-v4"))) void estimateSixteen (const GuardDetectors& d, const float* h,
                                                                      float* out, int n, double threshold) noexcept
    {
        constexpr int width = 16;
        int i = 0;

        for (; i + width <= n; i += width)
        {
            // The group's windows span h[i - 32] to h[i + 78]: seven loads.
            Sixteen reach {};

            for (int k = -GuardDetectors::pastLength; k < 80; k += width)
            {
                Sixteen x;
                std::memcpy (&x, h + i + k, sizeof (x));
                reach = largerSixteen (reach, magnitudeSixteen (x));
            }

            float groupPeak = 0.0f;

            for (int lane = 0; lane < width; ++lane)
                groupPeak = std::max (groupPeak, reach[lane]);

            if (threshold > (double) groupPeak * d.maxGain)
            {
                for (int lane = 0; lane < width; ++lane)
                    out[2 * (i + lane)] = 0.0f;

                continue;
            }

            Sixteen top[7] {}, wide[7] {}, narrow[3] {}, standard[4] {};
            const float* past = h + i - GuardDetectors::pastLength;

            // The top set's phases start at rows 0 (4 to 6), 8 (3), 16 (2), 24 (1) and 32 (7);
            // the Kaiser window starts at row 32, its narrow rows at 56, the standard ones at 58.
            int r = 0;
            for (; r < 8; ++r)
                sixteenRow<false, false, 3> (d, past, r, top, wide, narrow, standard);
            for (; r < 16; ++r)
                sixteenRow<false, false, 2> (d, past, r, top, wide, narrow, standard);
            for (; r < 24; ++r)
                sixteenRow<false, false, 1> (d, past, r, top, wide, narrow, standard);
            for (; r < 56; ++r)
                sixteenRow<false, false, 0> (d, past, r, top, wide, narrow, standard);
            for (; r < 58; ++r)
                sixteenRow<true, false, 0> (d, past, r, top, wide, narrow, standard);
            for (; r < 70; ++r)
                sixteenRow<true, true, 0> (d, past, r, top, wide, narrow, standard);
            for (; r < 72; ++r)
                sixteenRow<true, false, 0> (d, past, r, top, wide, narrow, standard);
            for (; r < 96; ++r)
                sixteenRow<false, false, 0> (d, past, r, top, wide, narrow, standard);

            // Folded in the order of the AVX2 build: the sample, wide, narrow, standard, top.
            Sixteen best;
            std::memcpy (&best, h + i + 31, sizeof (best));
            best = magnitudeSixteen (best);

            for (int p = 0; p < 7; ++p)
                best = largerSixteen (best, magnitudeSixteen (wide[p]));
            for (int p = 0; p < 3; ++p)
                best = largerSixteen (best, magnitudeSixteen (narrow[p]));
            for (int p = 0; p < 4; ++p)
                best = largerSixteen (best, magnitudeSixteen (standard[p]));
            for (int p = 0; p < 7; ++p)
                best = largerSixteen (best, magnitudeSixteen (top[p]));

            for (int lane = 0; lane < width; ++lane)
                out[2 * (i + lane)] = best[lane];
        }

        if (i < n)
            estimate (d, h + i, out + 2 * i, n - i, threshold);
    }

    // Read once when the library loads, so that the audio thread never waits on a first use.
    const bool hasSixteenLanes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl")
            && __builtin_cpu_supports ("avx512bw") && __builtin_cpu_supports ("avx512dq");
    }();
} // namespace

const GuardDetectors::Coefficients& GuardDetectors::Coefficients::get()
{
    static const Coefficients shared = [] {
        Coefficients c {};
        velto::designKaiserPhases<8, 64> (
            [&] (int phase, int reversedTap, float v) { c.kaiser8x64[reversedTap][phase] = v; });
        velto::designKaiserPhases<4, 16> (
            [&] (int phase, int reversedTap, float v) { c.kaiser4x16[reversedTap][phase] = v; });

        for (int m = 0; m < 12; ++m)
            for (int p = 0; p < 4; ++p)
                c.bs1770[m][p] = (float) bs1770Published[p][m];

        c.top8x96[pastLength + 31][0] = 1.0f; // phase 0 is the sample itself

        for (int p = 1; p < 8; ++p)
            designTopPhase (p, c.top8x96);

        c.maxGain = 1.001
            * std::max ({ largestAbsoluteSum (c.kaiser8x64), largestAbsoluteSum (c.kaiser4x16),
                          largestAbsoluteSum (c.bs1770), largestAbsoluteSum (c.top8x96) });
        return c;
    }();

    return shared;
}

GuardDetectors::GuardDetectors()
{
    const auto& c = Coefficients::get();
    std::memcpy (kaiser8x64, c.kaiser8x64, sizeof (kaiser8x64));
    std::memcpy (kaiser4x16, c.kaiser4x16, sizeof (kaiser4x16));
    std::memcpy (bs1770, c.bs1770, sizeof (bs1770));
    std::memcpy (top8x96, c.top8x96, sizeof (top8x96));
    maxGain = c.maxGain;

    // The same coefficients once per lane; phase 0 of the Kaiser sets is left out (the sample
    // itself), and the BS.1770 taps are turned round (tap m multiplies h[i + 37 - m]).
    for (int r = 0; r < 64; ++r)
        for (int p = 1; p < 8; ++p)
            laneTaps.wide[r][p - 1] = splat (kaiser8x64[r][p]);

    for (int r = 0; r < 16; ++r)
        for (int p = 1; p < 4; ++p)
            laneTaps.narrow[r][p - 1] = splat (kaiser4x16[r][p]);

    for (int r = 0; r < topTaps; ++r)
        for (int p = 1; p < 8; ++p)
            laneTaps.top[r][p - 1] = splat (top8x96[r][p]);

    for (int m = 0; m < 12; ++m)
        for (int p = 0; p < 4; ++p)
            laneTaps.standard[11 - m][p] = splat (bs1770[m][p]);
}

void GuardDetectors::prepare (const juce::dsp::ProcessSpec& spec)
{
    maxBlock = std::max (1, (int) spec.maximumBlockSize);

    // Padding for the lanes past the block: the estimates run eight samples at a time.
    for (auto& h : history)
        h.assign ((size_t) (maxBlock + pastLength + historyLength + lanes - 1), 0.0f);

    peaks.assign ((size_t) (2 * maxBlock), 0.0f);
}

void GuardDetectors::reset() noexcept
{
    for (auto& h : history)
        std::fill (h.begin(), h.end(), 0.0f);
}

void GuardDetectors::process (int channel, const float* input, int n, float threshold) noexcept
{
    // Longer blocks would overrun the history: the guard splits its blocks.
    jassert (n <= maxBlock);
    n = std::min (n, maxBlock);

    float* h = history[channel].data();
    std::copy (input, input + n, h + pastLength + historyLength);

    const float blockPeak = largestMagnitude (h, n + pastLength + historyLength);

    float* out = peaks.data() + channel;

    // No estimate can exceed maxGain times the largest sample in its window.
    if ((double) threshold > (double) blockPeak * maxGain)
    {
        for (int i = 0; i < n; ++i)
            out[2 * i] = 0.0f;
        return;
    }

    if (hasSixteenLanes)
        estimateSixteen (*this, h + pastLength, out, n, (double) threshold);
    else
        estimate (*this, h + pastLength, out, n, (double) threshold);
}

void GuardDetectors::shiftHistory (int channel, int n) noexcept
{
    float* h = history[channel].data();
    std::memmove (h, h + n, sizeof (float) * (pastLength + historyLength));
}
} // namespace tamrick::fast
