#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace tamrick::test
{
/**
    Independent true-peak measure for tests: band-limited interpolation of x at 32 points per
    sample with a 129-tap Kaiser-windowed sinc (beta 12), over samples [first, last). Samples
    outside x count as zero.
*/
inline double truePeak (const std::vector<float>& x, size_t first, size_t last)
{
    constexpr int half = 64, points = 32;
    constexpr double pi = 3.14159265358979323846, beta = 12.0;

    auto i0 = [] (double v) {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 60; ++k)
        {
            term *= (v / 2.0) / k;
            sum += term * term;
        }
        return sum;
    };

    // Kernel value at distance d (in samples) from the interpolated point.
    auto kernel = [&] (double d) {
        if (std::abs (d) >= half)
            return 0.0;
        const double sinc = d == 0.0 ? 1.0 : std::sin (pi * d) / (pi * d);
        const double r = d / half;
        return sinc * i0 (beta * std::sqrt (1.0 - r * r)) / i0 (beta);
    };

    std::vector<double> taps ((size_t) points * (2 * half + 1));
    for (int p = 0; p < points; ++p)
        for (int m = -half; m <= half; ++m)
            taps[(size_t) (p * (2 * half + 1) + m + half)] = kernel ((double) p / points - m);

    double peak = 0.0;
    for (size_t n = first; n < last; ++n)
    {
        for (int p = 0; p < points; ++p)
        {
            double y = 0.0;
            for (int m = -half; m <= half; ++m)
            {
                const auto index = (std::ptrdiff_t) n + m;
                if (index >= 0 && index < (std::ptrdiff_t) x.size())
                    y += x[(size_t) index] * taps[(size_t) (p * (2 * half + 1) + m + half)];
            }
            peak = std::max (peak, std::abs (y));
        }
    }

    return peak;
}
} // namespace tamrick::test
