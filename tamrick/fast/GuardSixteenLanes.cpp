#include "GuardSixteenLanes.h"

#include "velto/dsp/InstructionSet.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tamrick::fast
{
#if VELTO_X86
namespace
{
// The 64-byte vectors pass between the helpers below only inside inlined code, so GCC's note
// that their calling convention depends on AVX-512 does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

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

    // Built for AVX-512 as their caller is: clang takes 64-byte vectors as arguments only there.
    inline __attribute__ ((always_inline, target ("arch=x86-64-v4"))) Sixteen largerSixteen (Sixteen a,
                                                                                             Sixteen b) noexcept
    {
        const SixteenBits aIsLarger = a > b;
        return (Sixteen) (((SixteenBits) a & aIsLarger) | ((SixteenBits) b & ~aIsLarger));
    }

    inline __attribute__ ((always_inline, target ("arch=x86-64-v4"))) Sixteen magnitudeSixteen (Sixteen v) noexcept
    {
        return (Sixteen) ((SixteenBits) v & 0x7fffffff);
    }

    __attribute__ ((target ("arch=x86-64-v4"))) int estimateSixteen (const GuardDetectors& d, const float* h,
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

        return i;
    }
} // namespace
#endif

bool hasSixteenLanes() noexcept
{
    return velto::isa::chosen() >= velto::isa::Level::avx512;
}

int estimateSixteenLanes (const GuardDetectors& d, const float* h, float* out, int n, double threshold) noexcept
{
#if VELTO_X86
    if (hasSixteenLanes())
        return estimateSixteen (d, h, out, n, threshold);
#endif
    return 0;
}
} // namespace tamrick::fast
