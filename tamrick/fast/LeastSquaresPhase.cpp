#include "LeastSquaresPhase.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace tamrick::fast
{
namespace
{
    constexpr double pi = 3.141592653589793238;

    /** Weighted bands of the normalised frequency (0 to 0.5): the error in band b weighs weights[b]. */
    struct Bands
    {
        std::vector<double> edges, weights;

        /** 2 pi times the weighted integral of cos (2 pi f a) over the bands. */
        double integral (double a) const
        {
            auto upTo = [a] (double f) {
                return std::abs (a) < 1e-12 ? 2.0 * pi * f : std::sin (2.0 * pi * f * a) / a;
            };
            double sum = 0.0;

            for (size_t band = 0; band < weights.size(); ++band)
                sum += weights[band] * (upTo (edges[band + 1]) - upTo (edges[band]));

            return sum;
        }
    };

    /** Solves q x = b in place for a symmetric positive definite q of size n (Cholesky). */
    void solveSymmetric (std::vector<double>& q, std::vector<double>& b, int n)
    {
        for (int c = 0; c < n; ++c) // q = L L^T, L in the lower triangle
        {
            for (int k = 0; k < c; ++k)
                q[(size_t) (c * n + c)] -= q[(size_t) (c * n + k)] * q[(size_t) (c * n + k)];

            q[(size_t) (c * n + c)] = std::sqrt (q[(size_t) (c * n + c)]);

            for (int r = c + 1; r < n; ++r)
            {
                for (int k = 0; k < c; ++k)
                    q[(size_t) (r * n + c)] -= q[(size_t) (r * n + k)] * q[(size_t) (c * n + k)];

                q[(size_t) (r * n + c)] /= q[(size_t) (c * n + c)];
            }
        }

        for (int r = 0; r < n; ++r) // L y = b
        {
            for (int k = 0; k < r; ++k)
                b[(size_t) r] -= q[(size_t) (r * n + k)] * b[(size_t) k];

            b[(size_t) r] /= q[(size_t) (r * n + r)];
        }

        for (int r = n - 1; r >= 0; --r) // L^T x = y
        {
            for (int k = r + 1; k < n; ++k)
                b[(size_t) r] -= q[(size_t) (k * n + r)] * b[(size_t) k];

            b[(size_t) r] /= q[(size_t) (r * n + r)];
        }
    }

    /** Scales the taps to unity gain at DC. */
    template <typename T> void normalise (const std::vector<double>& taps, T* out)
    {
        double sum = 0.0;

        for (double v : taps)
            sum += v;

        for (size_t r = 0; r < taps.size(); ++r)
            out[r] = (T) (taps[r] / sum);
    }
} // namespace

void designLeastSquaresPhase (int taps, double position, float* out, const double* lowPass, int lowPassHalf)
{
    // Reading the signal itself, the error up to 0.45 of the rate weighs most and above 0.49
    // not at all. Reading a low pass's output, the error counts up to Nyquist, where the low
    // pass leaves nothing to read.
    const Bands bands = lowPass == nullptr ? Bands { { 0.0, 0.45, 0.48, 0.49 }, { 1000.0, 100.0, 1.0 } }
                                           : Bands { { 0.0, 0.44, 0.5 }, { 1000.0, 100.0 } };

    // The weighted integral of the target (the low pass's response, or 1, at the position)
    // against cos (2 pi f (r - position)): the response is a sum of cosines, one per tap pair.
    auto target = [&] (double a) {
        if (lowPass == nullptr)
            return bands.integral (a);

        double sum = lowPass[0] * bands.integral (a);

        for (int k = 1; k <= lowPassHalf; ++k)
            sum += lowPass[k] * (bands.integral (a + k) + bands.integral (a - k));

        return sum;
    };

    // The matrix depends on the distance between taps only (the integral is even in a).
    std::vector<double> q ((size_t) (taps * taps)), b ((size_t) taps), byDistance ((size_t) taps);

    for (int d = 0; d < taps; ++d)
        byDistance[(size_t) d] = bands.integral ((double) d);

    for (int r = 0; r < taps; ++r)
    {
        for (int c = 0; c < taps; ++c)
            q[(size_t) (r * taps + c)] = byDistance[(size_t) std::abs (r - c)];

        q[(size_t) (r * taps + r)] += 1.0e-6; // keeps the system well conditioned
        b[(size_t) r] = target (r - position);
    }

    solveSymmetric (q, b, taps);
    normalise (b, out); // unity gain at DC, as the Kaiser phases have
}

void designBandLimit (int half, double passEdge, double* out)
{
    // Flat up to the passband's edge, nothing from 0.49 on; the transition is left free. The
    // response is taps[0] + 2 sum taps[k] cos (2 pi f k): one unknown per tap pair. Up to 0.42
    // the passband weighs a thousand times as much as the stopband. Further on the transition is
    // too narrow for that: below 0.40 it weighs ten thousand times (as flat as before there), from
    // there to the edge ten times (within 0.14 dB). Weighed more, it would stay flatter but leave
    // more just below 0.49, which the estimates read less well: programme with tones there came
    // out over the ceiling.
    const bool narrow = passEdge <= 0.42;
    const Bands pass =
        narrow ? Bands { { 0.0, passEdge }, { 1000.0 } } : Bands { { 0.0, 0.40, passEdge }, { 10000.0, 10.0 } };
    const Bands both = narrow ? Bands { { 0.0, passEdge, 0.49, 0.5 }, { 1000.0, 0.0, 1.0 } }
                              : Bands { { 0.0, 0.40, passEdge, 0.49, 0.5 }, { 10000.0, 10.0, 0.0, 1.0 } };
    const int n = half + 1;
    std::vector<double> q ((size_t) (n * n)), b ((size_t) n);

    for (int r = 0; r < n; ++r)
    {
        for (int c = 0; c < n; ++c)
        {
            // The weighted integral of the two tap pairs' cosines.
            const double product = r == 0 && c == 0 ? both.integral (0.0)
                : r == 0 || c == 0                  ? 2.0 * both.integral (r + c)
                                                    : 2.0 * (both.integral (r - c) + both.integral (r + c));
            q[(size_t) (r * n + c)] = product;
        }

        q[(size_t) (r * n + r)] += 1.0e-6;
        b[(size_t) r] = (r == 0 ? 1.0 : 2.0) * pass.integral (r);
    }

    solveSymmetric (q, b, n);

    // Unity gain at DC: taps[0] + 2 sum taps[k] = 1.
    double sum = b[0];

    for (int k = 1; k < n; ++k)
        sum += 2.0 * b[(size_t) k];

    for (int k = 0; k < n; ++k)
        out[k] = b[(size_t) k] / sum;
}
} // namespace tamrick::fast
