#include "LeastSquaresPhase.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace tamrick::fast
{
void designLeastSquaresPhase (int taps, double position, float* out)
{
    constexpr double pi = 3.141592653589793238;
    constexpr double edges[] = { 0.0, 0.45, 0.48, 0.49 }, weights[] = { 1000.0, 100.0, 1.0 };

    // The weighted integral of cos (2 pi f a) over the bands.
    auto weighted = [&] (double a) {
        auto upTo = [a] (double f) { return std::abs (a) < 1e-12 ? 2.0 * pi * f : std::sin (2.0 * pi * f * a) / a; };
        double sum = 0.0;

        for (int band = 0; band < 3; ++band)
            sum += weights[band] * (upTo (edges[band + 1]) - upTo (edges[band]));

        return sum;
    };

    // The matrix depends on the distance between taps only (the integral is even in a).
    std::vector<double> q ((size_t) (taps * taps)), b ((size_t) taps), byDistance ((size_t) taps);

    for (int d = 0; d < taps; ++d)
        byDistance[(size_t) d] = weighted ((double) d);

    for (int r = 0; r < taps; ++r)
    {
        for (int c = 0; c < taps; ++c)
            q[(size_t) (r * taps + c)] = byDistance[(size_t) std::abs (r - c)];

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
        out[r] = (float) (b[(size_t) r] / sum);
}
} // namespace tamrick::fast
