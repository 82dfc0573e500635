#include "GuardSingleSamples.h"

#include "GuardSixteenLanes.h"

#include "velto/dsp/InstructionSet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tamrick::fast
{
namespace
{
// The 32- and 64-byte vectors pass between the helpers below only inside inlined code, so GCC's
// note that their calling convention depends on AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

    // Eight phases side by side (eight floats), or four.
    using Eight = float __attribute__ ((vector_size (32)));
    using EightBits = std::int32_t __attribute__ ((vector_size (32)));
    using Four = float __attribute__ ((vector_size (16)));

    // The wide set's eight phases beside the top set's: one vector where the processor has
    // AVX-512, two elsewhere (where GCC would split a wide vector less well).
    using Sixteen = float __attribute__ ((vector_size (64)));

    struct EightPair
    {
        Eight wide, top;
    };

    using PartialSums = GuardDetectors::PartialSums;
    constexpr int run = PartialSums::run;
    constexpr int mask = PartialSums::slots - 1;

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

    template <typename Both> inline __attribute__ ((always_inline)) Both loadBoth (const float* p) noexcept
    {
        if constexpr (std::is_same_v<Both, Sixteen>)
            return loadRow<Sixteen> (p);
        else
            return { loadRow<Eight> (p), loadRow<Eight> (p + 8) };
    }

    inline __attribute__ ((always_inline)) void storeBoth (float* p, Sixteen v) noexcept
    {
        storeRow (p, v);
    }

    inline __attribute__ ((always_inline)) void storeBoth (float* p, EightPair v) noexcept
    {
        storeRow (p, v.wide);
        storeRow (p + 8, v.top);
    }

    // Both sums plus a row of 16 coefficients times x.
    inline __attribute__ ((always_inline)) Sixteen addRow (Sixteen sums, const float* row, float x) noexcept
    {
        return sums + loadRow<Sixteen> (row) * x;
    }

    inline __attribute__ ((always_inline)) EightPair addRow (EightPair sums, const float* row, float x) noexcept
    {
        return { sums.wide + loadRow<Eight> (row) * x, sums.top + loadRow<Eight> (row + 8) * x };
    }

    template <typename Both> inline __attribute__ ((always_inline)) Both join (Eight wide, Eight top) noexcept
    {
        if constexpr (std::is_same_v<Both, Sixteen>)
            return __builtin_shufflevector (wide, top, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        else
            return { wide, top };
    }

    inline __attribute__ ((always_inline)) EightPair split (Sixteen v) noexcept
    {
        return { __builtin_shufflevector (v, v, 0, 1, 2, 3, 4, 5, 6, 7),
                 __builtin_shufflevector (v, v, 8, 9, 10, 11, 12, 13, 14, 15) };
    }

    inline __attribute__ ((always_inline)) EightPair split (EightPair v) noexcept
    {
        return v;
    }

    inline __attribute__ ((always_inline)) Eight larger (Eight a, Eight b) noexcept
    {
        return a > b ? a : b;
    }

    // The estimate from one window's sums of the wide and top sets, the narrow and BS.1770
    // sets, and the sample itself, which phase 0 of the Kaiser sets is (so their lane 0 is left
    // out). The largest of finite magnitudes is the same in any order, so it is taken across
    // the lanes.
    template <typename Both>
    inline __attribute__ ((always_inline)) float largestOf (Both both, Four narrow, Four standard,
                                                            float sample) noexcept
    {
        const auto [wide, top] = split (both);
        // Magnitudes, with lane 0 (phase 0 of wide, top and narrow) cleared.
        const EightBits notPhaseZero { 0,          0x7fffffff, 0x7fffffff, 0x7fffffff,
                                       0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff };
        const Eight others = __builtin_shufflevector (narrow, standard, 0, 1, 2, 3, 4, 5, 6, 7);
        const Eight largest =
            larger (larger ((Eight) ((EightBits) wide & notPhaseZero), (Eight) ((EightBits) top & notPhaseZero)),
                    (Eight) ((EightBits) others & notPhaseZero));

        float best = std::abs (sample);

        for (int lane = 0; lane < 8; ++lane)
            best = std::max (best, largest[lane]);

        return best;
    }

    // One sample's estimate with the phases side by side. Row r of the wide Kaiser set and row
    // 32 + r of the top set multiply the same sample, so both take it at once; the narrow and
    // BS.1770 sets share eight lanes where their rows meet. Every lane runs through its rows in
    // the order of the grouped estimates, fused as there, so each phase's sum comes out the same.
    template <typename Both>
    inline __attribute__ ((always_inline)) float estimateOne (const GuardDetectors& d, const float* h) noexcept
    {
        const auto& rows = d.getSampleRows();
        const float* past = h - GuardDetectors::pastLength;

        // The top set's first 32 rows come before the Kaiser window.
        Eight top {};

#pragma GCC unroll 32
        for (int r = 0; r < GuardDetectors::pastLength; ++r)
            top += loadRow<Eight> (d.top8x96[r]) * past[r];

        Both both = join<Both> (Eight {}, top);
        Four narrow {}, standard {};
        Eight narrowAndStandard {};

#pragma GCC unroll 64
        for (int r = 0; r < 64; ++r)
        {
            both = addRow (both, rows.wideAndTop[r], h[r]);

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

    // One sample, the newest of the window w = sums.next that it completes: h is that window
    // (h[63] the sample). The four runs all take the samples h[40] to h[63]: rows 40 to 63 of
    // window w, rows 16 to 39 of window w + 24 (with the narrow and BS.1770 sets' rows), rows
    // -8 to 15 of window w + 48 (the top set's alone before row 0) and rows -32 to -9 of window
    // w + 72 (the top set's alone, from zero). Each lane meets its rows in the order of the
    // one-sample path. Writes the estimate to out unless out is null.
    template <typename Both>
    inline __attribute__ ((always_inline)) void advance (const GuardDetectors& d, PartialSums& sums, const float* h,
                                                         float* out, bool quiet) noexcept
    {
        const auto& rows = d.getSampleRows();
        const int w = sums.next;
        float* last = sums.wideAndTop[w & mask];
        float* third = sums.wideAndTop[(w + run) & mask];
        float* second = sums.wideAndTop[(w + 2 * run) & mask];
        float* first = sums.wideAndTop[(w + 3 * run) & mask];
        const float* x = h + 40;

        Both sums3 = loadBoth<Both> (last), sums2 = loadBoth<Both> (third), sums1 {};
        Eight top1 = loadRow<Eight> (second + 8), top0 {}, narrowAndStandard {};
        Four narrow {};

#pragma GCC unroll 24
        for (int k = 0; k < run; ++k)
        {
            const float v = x[k];
            sums3 = addRow (sums3, rows.wideAndTop[40 + k], v);
            sums2 = addRow (sums2, rows.wideAndTop[16 + k], v);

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
                top1 += loadRow<Eight> (d.top8x96[24 + k]) * v;

            if (k == 8)
                sums1 = join<Both> (Eight {}, top1);

            if (k >= 8)
                sums1 = addRow (sums1, rows.wideAndTop[k - 8], v);

            top0 += loadRow<Eight> (d.top8x96[k]) * v;
        }

        if (out != nullptr)
        {
            const float* done = sums.narrowAndStandard[w & mask];
            *out = quiet ? 0.0f : largestOf (sums3, loadRow<Four> (done), loadRow<Four> (done + 4), h[31]);
        }

        const Four standard = __builtin_shufflevector (narrowAndStandard, narrowAndStandard, 4, 5, 6, 7);
        storeRow (sums.narrowAndStandard[(w + run) & mask],
                  __builtin_shufflevector (narrow, standard, 0, 1, 2, 3, 4, 5, 6, 7));
        storeBoth (third, sums2);
        storeBoth (second, sums1);
        storeBoth (first, join<Both> (Eight {}, top0));
        sums.next = (w + 1) & mask;
    }

    // Builds the sums in progress from the history, h being the window of the next sample: the
    // 72 samples before it go through as they would have one at a time (from zeroed slots, so
    // that the runs of windows already complete take zeros and are never read).
    template <typename Both>
    inline __attribute__ ((always_inline)) void resume (const GuardDetectors& d, PartialSums& sums,
                                                        const float* h) noexcept
    {
        std::fill (&sums.wideAndTop[0][0], &sums.wideAndTop[0][0] + 16 * PartialSums::slots, 0.0f);
        std::fill (&sums.narrowAndStandard[0][0], &sums.narrowAndStandard[0][0] + 8 * PartialSums::slots, 0.0f);
        sums.next = 0;

        for (int i = -3 * run; i < 0; ++i)
            advance<Both> (d, sums, h + i, nullptr, false);

        sums.current = true;
    }

    template <typename Both>
    inline __attribute__ ((always_inline)) void estimateFromSums (const GuardDetectors& d, PartialSums& sums,
                                                                  const float* h, float* out, int n,
                                                                  float threshold) noexcept
    {
        // No estimate can exceed maxGain times the largest sample in its window: a block whose
        // windows cannot reach the threshold gives zeros.
        const float blockPeak = largestMagnitudeOf (h - GuardDetectors::pastLength, n + GuardDetectors::topTaps - 1);
        const bool quiet = (double) threshold > (double) blockPeak * d.maxGain;

        if (! sums.current)
            resume<Both> (d, sums, h);

        for (int i = 0; i < n; ++i)
            advance<Both> (d, sums, h + i, out + 2 * i, quiet);
    }

    template <typename Both>
    inline __attribute__ ((always_inline)) void estimateEach (const GuardDetectors& d, const float* h, float* out,
                                                              int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[2 * i] = estimateOne<Both> (d, h + i);
    }

    // Each entry point is built for AVX-512, and for AVX2 and without either, chosen as
    // GuardDetectors' builds are: each product fuses with its sum exactly where theirs do.
#if VELTO_X86
    __attribute__ ((target ("arch=x86-64-v4"))) void sumsSixteen (const GuardDetectors& d, PartialSums& sums,
                                                                  const float* h, float* out, int n,
                                                                  float threshold) noexcept
    {
        estimateFromSums<Sixteen> (d, sums, h, out, n, threshold);
    }

    __attribute__ ((target ("arch=x86-64-v3"))) void sumsEightAvx2 (const GuardDetectors& d, PartialSums& sums,
                                                                    const float* h, float* out, int n,
                                                                    float threshold) noexcept
    {
        estimateFromSums<EightPair> (d, sums, h, out, n, threshold);
    }

    __attribute__ ((target ("arch=x86-64-v4"))) void eachSixteen (const GuardDetectors& d, const float* h, float* out,
                                                                  int n) noexcept
    {
        estimateEach<Sixteen> (d, h, out, n);
    }

    __attribute__ ((target ("arch=x86-64-v3"))) void eachEightAvx2 (const GuardDetectors& d, const float* h, float* out,
                                                                    int n) noexcept
    {
        estimateEach<EightPair> (d, h, out, n);
    }
#endif

    void sumsEight (const GuardDetectors& d, PartialSums& sums, const float* h, float* out, int n,
                    float threshold) noexcept
    {
        estimateFromSums<EightPair> (d, sums, h, out, n, threshold);
    }

    void eachEight (const GuardDetectors& d, const float* h, float* out, int n) noexcept
    {
        estimateEach<EightPair> (d, h, out, n);
    }
} // namespace

void estimateSingles (const GuardDetectors& d, const float* h, float* out, int n) noexcept
{
#if VELTO_X86
    if (hasSixteenLanes())
        return eachSixteen (d, h, out, n);

    if (velto::isa::chosen() >= velto::isa::Level::avx2)
        return eachEightAvx2 (d, h, out, n);
#endif
    eachEight (d, h, out, n);
}

void estimateFromPartialSums (GuardDetectors& d, int channel, const float* h, float* out, int n,
                              float threshold) noexcept
{
#if VELTO_X86
    if (hasSixteenLanes())
        return sumsSixteen (d, d.partialSums[channel], h, out, n, threshold);

    if (velto::isa::chosen() >= velto::isa::Level::avx2)
        return sumsEightAvx2 (d, d.partialSums[channel], h, out, n, threshold);
#endif
    sumsEight (d, d.partialSums[channel], h, out, n, threshold);
}
} // namespace tamrick::fast
