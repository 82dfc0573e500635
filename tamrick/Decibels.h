#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tamrick
{
/** The linear gain of a level in dB. */
inline float linearFromDb (float db) noexcept
{
    return std::pow (10.0f, 0.05f * db);
}

/**
    20 log10 (g) for the gain readouts and display frames, floored at -120 dB: the exponent of g
    plus log2 of its mantissa (centred on 1) from the atanh series. Good to about 1e-5 dB, exactly
    0 at unity gain, and without a library call, so a chunk's worth costs little.
*/
inline float decibels (float g) noexcept
{
    if (! (g > 1.0e-6f))
        return -120.0f;

    std::uint32_t bits;
    std::memcpy (&bits, &g, sizeof (bits));
    int exponent = (int) ((bits >> 23) & 0xff) - 127;
    bits = (bits & 0x7fffffu) | 0x3f800000u;
    float m;
    std::memcpy (&m, &bits, sizeof (m));

    if (m > 1.41421356f)
    {
        m *= 0.5f;
        ++exponent;
    }

    const float t = (m - 1.0f) / (m + 1.0f), t2 = t * t;
    const float series = t * (1.0f + t2 * (1.0f / 3.0f + t2 * (1.0f / 5.0f + t2 * (1.0f / 7.0f))));
    return 6.02059991f * (float) exponent + 17.3717793f * series; // 20 log10 (2), 40 / ln 10
}
} // namespace tamrick
