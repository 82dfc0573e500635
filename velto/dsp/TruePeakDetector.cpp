#include "TruePeakDetector.h"

#include "InstructionSet.h"

namespace velto::detail
{
// The 32-byte vectors stay inside the kernel, so GCC's note that their calling convention
// depends on AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

// Built for AVX2 as well and chosen by the instruction-set level; without fused multiply-adds
// the arithmetic is the same in both builds and in process().
namespace
{
    constexpr int P = 4, T = 16;

    inline __attribute__ ((always_inline)) float peakOf (const float (&coefficients)[P][T], const float* window,
                                                         int count) noexcept
    {
        using Lanes = float __attribute__ ((vector_size (4 * peakLanes)));
        using LaneBits = std::int32_t __attribute__ ((vector_size (4 * peakLanes)));
        Lanes largest {};

        for (int i = 0; i < count; i += peakLanes)
        {
            Lanes sums[P] {};

            for (int k = 0; k < T; ++k)
            {
                Lanes w;
                std::memcpy (&w, window + i + k, sizeof (w));

                for (int p = 0; p < P; ++p)
                    sums[p] += coefficients[p][k] * w;
            }

            // Magnitudes by their sign bits; lanes past the end are zeroed.
            const LaneBits valid = LaneBits { 0, 1, 2, 3, 4, 5, 6, 7 } < (count - i);

            for (int p = 0; p < P; ++p)
            {
                const Lanes magnitude = (Lanes) ((LaneBits) sums[p] & 0x7fffffff & valid);
                largest = magnitude > largest ? magnitude : largest;
            }
        }

        float peak = 0.0f;

        for (int lane = 0; lane < peakLanes; ++lane)
            peak = std::max (peak, largest[lane]);

        return peak;
    }

#if VELTO_X86
    __attribute__ ((target ("avx2"))) float peakOfAvx2 (const float (&coefficients)[P][T], const float* window,
                                                        int count) noexcept
    {
        return peakOf (coefficients, window, count);
    }
#endif
} // namespace

template <> float interpolatedPeak<4, 16> (const float (&coefficients)[4][16], const float* window, int count) noexcept
{
#if VELTO_X86
    if (isa::chosen() >= isa::Level::avx2)
        return peakOfAvx2 (coefficients, window, count);
#endif
    return peakOf (coefficients, window, count);
}
} // namespace velto::detail
