#pragma once

#include <algorithm>
#include <cmath>

namespace velto
{
/** The modified Bessel function of the first kind, order 0, summed as its power series (30 terms). */
inline double besselI0 (double x) noexcept
{
    double sum = 0.0, term = 1.0;

    for (int k = 0; k < 30; ++k)
    {
        if (k > 0)
            term *= (x / 2.0) / k;

        sum += term * term;
    }

    return sum;
}

/**
    Designs the P phases of a T-tap interpolator: a Kaiser-windowed sinc (beta 8) of P x T
    taps, split into its phases, each phase normalised to unity gain at DC. Phase 0 is the
    sample itself; phase p lies p / P of a sample after it. The taps are handed over reversed,
    so that they line up with a history whose oldest sample comes first:
    store (phase, reversedTap, coefficient) with reversedTap = T - 1 - t.
*/
template <int P, int T, typename Store> void designKaiserPhases (Store&& store)
{
    constexpr int n = P * T;
    constexpr double beta = 8.0;
    constexpr double pi = 3.141592653589793238;
    const double i0Beta = besselI0 (beta);
    double h[n];

    for (int i = 0; i < n; ++i)
    {
        const double a = i - n / 2;
        const double sinc = std::abs (a / P) < 1e-12 ? 1.0 : std::sin (pi * a / P) / (pi * a / P);
        const double x = a / (n / 2);
        h[i] = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - x * x))) / i0Beta * sinc;
    }

    for (int p = 0; p < P; ++p)
    {
        double sum = 0.0;

        for (int t = 0; t < T; ++t)
            sum += h[p + P * t];

        for (int t = 0; t < T; ++t)
            store (p, T - 1 - t, (float) (h[p + P * t] / sum));
    }
}
} // namespace velto
