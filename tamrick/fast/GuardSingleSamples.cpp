#include "GuardSingleSamples.h"

#include "GuardSixteenLanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tamrick::fast
{
namespace
{
// The 64-byte vectors pass between the helpers below only inside inlined code, so GCC's note
// that their calling convention depends on AVX-512 does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

    using Sixteen = float __attribute__ ((vector_size (64)));
    using SixteenBits = std::int32_t __attribute__ ((vector_size (64)));
    using Eight = float __attribute__ ((vector_size (32)));
    using EightBits = std::int32_t __attribute__ ((vector_size (32)));
    using Four = float __attribute__ ((vector_size (16)));

    template <typename V> inline __attribute__ ((always_inline)) V loadRow (const float* p) noexcept
    {
        V v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    template <typename V> inline __attribute__ ((always_inline)) void storeRow (float* p, V v) noexcept
    {
        std::memcpy (p, &v, sizeof (v));
    }

    // The estimate from one window's sums: wide (lanes 0 to 7) and top (8 to 15) in both,
    // narrow and standard in their own, and the sample itself, which phase 0 of the Kaiser sets
    // is (so their lane 0 is left out). The largest of finite magnitudes is the same in any
    // order, so it is taken across the lanes.
    __attribute__ ((target ("arch=x86-64-v4"))) inline __attribute__ ((always_inline)) float largestOf (
        Sixteen both, Four narrow, Four standard, float sample) noexcept
    {
        const SixteenBits notPhaseZero { 0, -1, -1, -1, -1, -1, -1, -1, 0, -1, -1, -1, -1, -1, -1, -1 };
        const EightBits narrowNotPhaseZero { 0, -1, -1, -1, -1, -1, -1, -1 };
        const Sixteen wideAndTop = (Sixteen) ((SixteenBits) both & notPhaseZero & 0x7fffffff);
        const Eight others = (Eight) ((EightBits) __builtin_shufflevector (narrow, standard, 0, 1, 2, 3, 4, 5, 6, 7)
                                      & narrowNotPhaseZero & 0x7fffffff);

        Eight largest = __builtin_shufflevector (wideAndTop, wideAndTop, 0, 1, 2, 3, 4, 5, 6, 7);
        const Eight upper = __builtin_shufflevector (wideAndTop, wideAndTop, 8, 9, 10, 11, 12, 13, 14, 15);
        largest = largest > upper ? largest : upper;
        largest = largest > others ? largest : others;

        float best = std::abs (sample);

        for (int lane = 0; lane < 8; ++lane)
            best = std::max (best, largest[lane]);

        return best;
    }

    // One sample's estimate with the phases side by side. Row r of the wide Kaiser set and row
    // 32 + r of the top set multiply the same sample, so one sixteen-lane product serves both;
    // the narrow and BS.1770 sets share eight lanes where their rows meet. Every lane runs
    // through its rows in the order of the eight-lane build's one-sample path, fused as there,
    // so each phase's sum comes out the same.
    __attribute__ ((target ("arch=x86-64-v4"))) float estimateOne (const GuardDetectors& d, const float* h) noexcept
    {
        const auto& rows = d.getSampleRows();
        const float* past = h - GuardDetectors::pastLength;

        // The top set's first 32 rows come before the Kaiser window.
        Eight top {};

#pragma GCC unroll 32
        for (int r = 0; r < GuardDetectors::pastLength; ++r)
            top += loadRow<Eight> (d.top8x96[r]) * past[r];

        Sixteen both = __builtin_shufflevector (Eight {}, top, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        Four narrow {}, standard {};
        Eight narrowAndStandard {};

#pragma GCC unroll 64
        for (int r = 0; r < 64; ++r)
        {
            both += loadRow<Sixteen> (rows.wideAndTop[r]) * h[r];

            if (r == 24 || r == 25 || r == 38 || r == 39)
                narrow += loadRow<Four> (d.kaiser4x16[r - 24]) * h[r];

            if (r == 26)
                narrowAndStandard = __builtin_shufflevector (narrow, Four {}, 0, 1, 2, 3, 4, 5, 6, 7);

            if (r >= 26 && r < 38)
                narrowAndStandard += loadRow<Eight> (rows.narrowAndStandard[r - 26]) * h[r];

            if (r == 37)
            {
                narrow = __builtin_shufflevector (narrowAndStandard, narrowAndStandard, 0, 1, 2, 3);
                standard = __builtin_shufflevector (narrowAndStandard, narrowAndStandard, 4, 5, 6, 7);
            }
        }

        return largestOf (both, narrow, standard, h[31]);
    }

    using PartialSums = GuardDetectors::PartialSums;
    constexpr int run = PartialSums::run;
    constexpr int mask = PartialSums::slots - 1;

    // One sample, the newest of the window w = sums.next that it completes: h is that window
    // (h[63] the sample). The four runs all take the samples h[40] to h[63]: rows 40 to 63 of
    // window w, rows 16 to 39 of window w + 24 (with the narrow and BS.1770 sets' rows), rows
    // -8 to 15 of window w + 48 (the top set's alone before row 0) and rows -32 to -9 of window
    // w + 72 (the top set's alone, from zero). Each lane meets its rows in the order of the
    // one-sample path. Writes the estimate to out unless out is null.
    __attribute__ ((target ("arch=x86-64-v4"))) inline __attribute__ ((always_inline)) void advance (
        const GuardDetectors& d, PartialSums& sums, const float* h, float* out, bool quiet) noexcept
    {
        const auto& rows = d.getSampleRows();
        const int w = sums.next;
        float* last = sums.wideAndTop[w & mask];
        float* third = sums.wideAndTop[(w + run) & mask];
        float* second = sums.wideAndTop[(w + 2 * run) & mask];
        float* first = sums.wideAndTop[(w + 3 * run) & mask];
        const float* x = h + 40;

        Sixteen a3 = loadRow<Sixteen> (last), a2 = loadRow<Sixteen> (third), a1 {};
        Eight t1 = loadRow<Eight> (second + 8), t0 {}, narrowAndStandard {};
        Four narrow {};

#pragma GCC unroll 24
        for (int k = 0; k < run; ++k)
        {
            const float v = x[k];
            a3 += loadRow<Sixteen> (rows.wideAndTop[40 + k]) * v;
            a2 += loadRow<Sixteen> (rows.wideAndTop[16 + k]) * v;

            const int r = 16 + k; // row of window w + 24

            if (r == 24 || r == 25 || r == 38 || r == 39)
                narrow += loadRow<Four> (d.kaiser4x16[r - 24]) * v;

            if (r == 26)
                narrowAndStandard = __builtin_shufflevector (narrow, Four {}, 0, 1, 2, 3, 4, 5, 6, 7);

            if (r >= 26 && r < 38)
                narrowAndStandard += loadRow<Eight> (rows.narrowAndStandard[r - 26]) * v;

            if (r == 37)
                narrow = __builtin_shufflevector (narrowAndStandard, narrowAndStandard, 0, 1, 2, 3);

            if (k < 8)
                t1 += loadRow<Eight> (d.top8x96[24 + k]) * v;

            if (k == 8)
                a1 = __builtin_shufflevector (Eight {}, t1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);

            if (k >= 8)
                a1 += loadRow<Sixteen> (rows.wideAndTop[k - 8]) * v;

            t0 += loadRow<Eight> (d.top8x96[k]) * v;
        }

        if (out != nullptr)
        {
            const float* done = sums.narrowAndStandard[w & mask];
            *out = quiet ? 0.0f : largestOf (a3, loadRow<Four> (done), loadRow<Four> (done + 4), h[31]);
        }

        const Four standard = __builtin_shufflevector (narrowAndStandard, narrowAndStandard, 4, 5, 6, 7);
        storeRow (sums.narrowAndStandard[(w + run) & mask],
                  __builtin_shufflevector (narrow, standard, 0, 1, 2, 3, 4, 5, 6, 7));
        storeRow (third, a2);
        storeRow (second, a1);
        storeRow (first, Eight {});
        storeRow (first + 8, t0);
        sums.next = (w + 1) & mask;
    }

    // Builds the sums in progress from the history, h being the window of the next sample: the
    // 72 samples before it go through as they would have one at a time (from zeroed slots, so
    // that the runs of windows already complete take zeros and are never read).
    __attribute__ ((target ("arch=x86-64-v4"))) void resume (const GuardDetectors& d, PartialSums& sums,
                                                             const float* h) noexcept
    {
        std::fill (&sums.wideAndTop[0][0], &sums.wideAndTop[0][0] + 16 * PartialSums::slots, 0.0f);
        std::fill (&sums.narrowAndStandard[0][0], &sums.narrowAndStandard[0][0] + 8 * PartialSums::slots, 0.0f);
        sums.next = 0;

        for (int i = -3 * run; i < 0; ++i)
            advance (d, sums, h + i, nullptr, false);

        sums.current = true;
    }

    __attribute__ ((target ("arch=x86-64-v4"))) void estimateFromSums (const GuardDetectors& d, PartialSums& sums,
                                                                       const float* h, float* out, int n,
                                                                       bool quiet) noexcept
    {
        if (! sums.current)
            resume (d, sums, h);

        for (int i = 0; i < n; ++i)
            advance (d, sums, h + i, out + 2 * i, quiet);
    }
} // namespace

bool estimateSinglesSixteenLanes (const GuardDetectors& d, const float* h, float* out, int n) noexcept
{
    if (! hasSixteenLanes())
        return false;

    for (int i = 0; i < n; ++i)
        out[2 * i] = estimateOne (d, h + i);

    return true;
}

bool estimateFromPartialSums (GuardDetectors& d, int channel, const float* h, float* out, int n, bool quiet) noexcept
{
    if (! hasSixteenLanes())
        return false;

    estimateFromSums (d, d.partialSums[channel], h, out, n, quiet);
    return true;
}
} // namespace tamrick::fast
