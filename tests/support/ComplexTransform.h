/*
 * Computes a discrete Fourier transform in place by reordering the samples and then merging ever
 * longer blocks; a forward and an inverse pass together multiply the values by their number.
 */
#pragma once

#include <cmath>
#include <complex>
#include <utility>
#include <vector>

namespace velto::test
{
/** Complex samples in double precision, for exact reference spectra. */
using Spectrum = std::vector<std::complex<double>>;

/** In-place radix-2 transform of a power-of-two length (forward, or inverse without scaling). */
inline void transform (Spectrum& a, bool inverse)
{
    const size_t n = a.size();

    // j counts in bit-reversed order, carrying from the top bit down: for n = 8 it goes 4, 2, 6,
    // 1, 5, 3, 7.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;

        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;

        j ^= bit;

        // Swapping only when i is smaller keeps a pair from being swapped back.
        if (i < j)
            std::swap (a[i], a[j]);
    }

    Spectrum twiddles;

    for (size_t length = 2; length <= n; length <<= 1)
    {
        const double angle = (inverse ? 2.0 : -2.0) * 3.14159265358979323846 / (double) length;
        twiddles.resize (length / 2);

        for (size_t k = 0; k < length / 2; ++k)
            twiddles[k] = std::polar (1.0, angle * (double) k);

        for (size_t i = 0; i < n; i += length)
        {
            for (size_t k = 0; k < length / 2; ++k)
            {
                const auto u = a[i + k], v = a[i + k + length / 2] * twiddles[k];
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
            }
        }
    }
}
} // namespace velto::test
