#include "LinkBlend.h"

#include "velto/dsp/InstructionSet.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tamrick::fast
{
namespace
{
// The 32-byte vectors pass between the helpers below only inside inlined code, so GCC's
// note that their calling convention depends on AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

    using Lanes = float __attribute__ ((vector_size (32)));
    using LaneBits = std::int32_t __attribute__ ((vector_size (32)));
    constexpr int lanes = 8;

    inline __attribute__ ((always_inline)) Lanes select (LaneBits mask, Lanes a, Lanes b) noexcept
    {
        return (Lanes) (((LaneBits) a & mask) | ((LaneBits) b & ~mask));
    }

    /** r^e in every lane, for r in 1e-30 .. 1e30 and e in 0 .. 1. */
    inline __attribute__ ((always_inline)) Lanes power (Lanes r, Lanes e) noexcept
    {
        // r = m 2^k with m in [sqrt(1/2), sqrt(2)).
        const LaneBits bits = (LaneBits) r;
        LaneBits k = ((bits >> 23) & 0xff) - 127;
        Lanes m = (Lanes) ((bits & 0x7fffff) | 0x3f800000);
        const LaneBits high = m > 1.41421356f;
        m = select (high, m * 0.5f, m);
        k -= high; // true lanes are -1

        // log2 m = 2 atanh (s) / ln 2 with s = (m - 1) / (m + 1), |s| < 0.172: the series to s^9.
        const Lanes s = (m - 1.0f) / (m + 1.0f), s2 = s * s;
        const Lanes series = s * (1.0f + s2 * (1.0f / 3 + s2 * (1.0f / 5 + s2 * (1.0f / 7 + s2 * (1.0f / 9)))));
        const Lanes y = e * (__builtin_convertvector(k, Lanes) + series * 2.88539008f); // 2 / ln 2

        // 2^y = 2^n e^(f ln 2) with n the nearest whole number and |f| <= 1/2: the series to x^7.
        constexpr float round = 12582912.0f; // 1.5 x 2^23
        const Lanes n = (y + round) - round;
        const Lanes x = (y - n) * 0.693147181f;
        const Lanes p = 1.0f
            + x
                * (1.0f
                   + x
                       * (1.0f / 2
                          + x
                              * (1.0f / 6
                                 + x * (1.0f / 24 + x * (1.0f / 120 + x * (1.0f / 720 + x * (1.0f / 5040)))))));
        const Lanes scale = (Lanes) ((__builtin_convertvector(n, LaneBits) + 127) << 23);
        return p * scale;
    }

    inline __attribute__ ((always_inline)) bool allSet (const LaneBits& mask) noexcept
    {
        bool all = true;

        for (int lane = 0; lane < lanes; ++lane)
            all = all && mask[lane] != 0;

        return all;
    }

    Lanes load (const float* p) noexcept
    {
        Lanes v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    // Built for AVX2 as well, chosen by the instruction-set level; the arithmetic is the same in
    // both.
    inline __attribute__ ((always_inline)) void blendFrames (const float* linked, const float* own, const float* link,
                                                             float* out, int n) noexcept
    {
        for (int j = 0; j < n; j += lanes)
        {
            const int count = std::min (lanes, n - j);
            Lanes l, o, k;

            if (count == lanes)
            {
                l = load (linked + j);
                o = load (own + j);
                k = load (link + j);
            }
            else
            {
                // The last group is padded with frames that need no power.
                l = o = k = Lanes { 1, 1, 1, 1, 1, 1, 1, 1 };

                for (int lane = 0; lane < count; ++lane)
                {
                    l[lane] = linked[j + lane];
                    o[lane] = own[j + lane];
                    k[lane] = link[j + lane];
                }
            }

            // Groups where every channel gain is the linked one (no limiting, or this channel
            // setting it) need no power.
            const LaneBits linkedOnly = (k >= 1.0f) | (o == l);

            if (count == lanes && allSet (linkedOnly))
            {
                std::memcpy (out + j, &l, sizeof (l));
                continue;
            }

            const Lanes ratio = o / l;
            const LaneBits inRange = (ratio > 1.0e-30f) & (ratio < 1.0e30f);
            const Lanes blended = l * power (select (inRange, ratio, Lanes {} + 1.0f), 1.0f - k);
            const Lanes result = select (linkedOnly, l, blended);
            const LaneBits byLibrary = ~(inRange | linkedOnly);
            bool anyByLibrary = false;

            for (int lane = 0; lane < lanes; ++lane)
                anyByLibrary = anyByLibrary || byLibrary[lane] != 0;

            if (count == lanes && ! anyByLibrary)
            {
                std::memcpy (out + j, &result, sizeof (result));
                continue;
            }

            // Zero, infinite or not-a-number ratios take the library's rules.
            for (int lane = 0; lane < count; ++lane)
                out[j + lane] = byLibrary[lane] == 0 ? result[lane] : blendLinkedGain (l[lane], o[lane], k[lane]);
        }
    }

#if VELTO_X86
    __attribute__ ((target ("avx2"))) void blendFramesAvx2 (const float* linked, const float* own, const float* link,
                                                            float* out, int n) noexcept
    {
        blendFrames (linked, own, link, out, n);
    }
#endif
} // namespace

void blendLinkedGains (const float* linked, const float* own, const float* link, float* out, int n) noexcept
{
#if VELTO_X86
    if (velto::isa::chosen() >= velto::isa::Level::avx2)
        return blendFramesAvx2 (linked, own, link, out, n);
#endif
    blendFrames (linked, own, link, out, n);
}
} // namespace tamrick::fast
