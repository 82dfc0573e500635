#include "tamrick/SoftClipResidual.h"

#include "velto/dsp/Adaa2Shaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
using tamrick::SoftClipResidual;
constexpr double T = SoftClipResidual::T, A = SoftClipResidual::A;
constexpr double pi = 3.14159265358979323846;

TEST (SoftClipResidual, StaticCurve)
{
    // Identity up to the knee, then bending towards +2 dB above the ceiling.
    struct Case
    {
        double x, expected, tolerance;
    };
    const Case cases[] = {
        { 0.0, 0.0, 0.0 },  { 0.5, 0.5, 0.0 },    { 0.8812478, 0.8812478, 0.0 }, { -0.8812477, -0.8812477, 0.0 },
        { 10.0, A, 1e-12 }, { -10.0, -A, 1e-12 }, { 1000.0, A, 1e-15 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (SoftClipResidual::clip (c.x), c.expected, c.tolerance) << c.x;

    // Continuous in value and slope at the knee, odd, rising and always below A.
    const double h = 1e-7;
    EXPECT_NEAR ((SoftClipResidual::clip (T + h) - SoftClipResidual::clip (T)) / h, 1.0, 1e-6);
    double previous = 0.0;
    for (double x = 0.01; x < 6.0; x += 0.01)
    {
        const double y = SoftClipResidual::clip (x);
        ASSERT_GT (y, previous) << x;
        ASSERT_LT (y, A) << x;
        ASSERT_EQ (SoftClipResidual::clip (-x), -y) << x;
        ASSERT_NEAR (SoftClipResidual::clip ((float) x), (float) y, 1e-6f) << x;
        ASSERT_NEAR (SoftClipResidual::r (x), y - x, 1e-15) << x;
        previous = y;
    }
}

// Simpson's rule of f over [a, b].
template <typename F> double integrate (F f, double a, double b, int steps = 2000)
{
    const double h = (b - a) / steps;
    double sum = f (a) + f (b);
    for (int i = 1; i < steps; ++i)
        sum += f (a + i * h) * (i % 2 == 1 ? 4.0 : 2.0);
    return sum * h / 3.0;
}

TEST (SoftClipResidual, AntiderivativesIntegrateTheResidual)
{
    // F1 and F2 vanish inside the knee, so each is the integral of the one below from 0.
    for (double x : { 0.5, 0.9, 1.0, 1.3, 2.0, 4.0, 12.0, -0.95, -3.0, -20.0 })
    {
        SCOPED_TRACE (x);
        const double f1 = integrate ([] (double t) { return SoftClipResidual::r (t); }, 0.0, x);
        const double f2 = integrate ([] (double t) { return SoftClipResidual::F1 (t); }, 0.0, x);
        EXPECT_NEAR (SoftClipResidual::F1 (x), f1, 1e-9 * std::max (1.0, std::abs (f1)));
        EXPECT_NEAR (SoftClipResidual::F2 (x), f2, 1e-9 * std::max (1.0, std::abs (f2)));

        const double h = 1e-5;
        EXPECT_NEAR ((SoftClipResidual::r (x + h) - SoftClipResidual::r (x - h)) / (2 * h),
                     SoftClipResidual::rPrime (x), 1e-7);
    }

    EXPECT_EQ (SoftClipResidual::F1 (0.8), 0.0);
    EXPECT_EQ (SoftClipResidual::F2 (-0.8), 0.0);
    EXPECT_NEAR (SoftClipResidual::F2 (T + 1e-9), 0.0, 1e-20);
}

TEST (SoftClipResidual, Dilogarithm)
{
    // Li2(-1) = -pi^2 / 12; Li2(-1/2) from tables; Li2(z) ~ z for small z.
    EXPECT_NEAR (SoftClipResidual::dilogOfNegativeExp (0.0), -pi * pi / 12.0, 1e-15);
    EXPECT_NEAR (SoftClipResidual::dilogOfNegativeExp (0.5 * std::log (2.0)), -0.4484142069236462, 1e-15);
    EXPECT_NEAR (SoftClipResidual::dilogOfNegativeExp (20.0), -std::exp (-40.0), 1e-30);
}

TEST (SoftClipResidual, AntiAliasedClipEqualsThePlainCurveOnSteadyInput)
{
    for (double x : { 0.5, 0.9, 1.2, 2.0, 4.0, -3.0, 30.0, -250.0 })
    {
        velto::Adaa2Shaper<SoftClipResidual> shaper;
        float y = 0.0f;
        for (int i = 0; i < 4; ++i)
            y = shaper.process (0, (float) x) + (float) x; // the residual plus the (delayed) input

        EXPECT_NEAR (y, SoftClipResidual::clip ((double) (float) x), 2e-6 * std::max (1.0, std::abs (x))) << x;
    }
}

// Energy of the DFT bins of one steady stretch that no harmonic below Nyquist can occupy.
double aliasEnergy (const std::vector<double>& y, const std::vector<int>& harmonicBins)
{
    const int n = (int) y.size();
    double energy = 0.0;

    for (int k = 1; k < n / 2; ++k)
    {
        if (std::find (harmonicBins.begin(), harmonicBins.end(), k) != harmonicBins.end())
            continue;

        std::complex<double> sum;
        for (int i = 0; i < n; ++i)
            sum += y[(size_t) i] * std::polar (1.0, -2.0 * pi * k * i / n);
        energy += std::norm (sum);
    }

    return energy;
}

TEST (SoftClipResidual, AntiAliasingLowersTheAliasesOfALoudSine)
{
    // 7 kHz at 44.1 kHz and +12 dB: 63 samples hold exactly 10 periods, so every harmonic, folded
    // or not, lands on a bin of a 504-point DFT (8 x 63). The reference is the clipped sine
    // band-limited to the base band, computed from its Fourier series on a 64x finer grid: only
    // the 1st and 3rd harmonics (7 and 21 kHz) lie below Nyquist.
    const double fs = 44100.0, f = 7000.0, amplitude = 4.0;
    const int length = 504;
    const int bin1 = 80, bin3 = 240; // 7000 and 21000 Hz

    auto input = [&] (int n) { return amplitude * std::sin (2.0 * pi * f * n / fs); };

    // Fourier sine coefficients of clip(4 sin) from 64 x 63 points per 10 periods.
    const int fine = 64 * 63;
    double b1 = 0.0, b3 = 0.0;
    for (int i = 0; i < fine; ++i)
    {
        const double theta = 2.0 * pi * 10.0 * i / fine;
        const double y = SoftClipResidual::clip (amplitude * std::sin (theta));
        b1 += 2.0 * y * std::sin (theta) / fine;
        b3 += 2.0 * y * std::sin (3.0 * theta) / fine;
    }

    std::vector<double> reference ((size_t) length), plain ((size_t) length), antiAliased ((size_t) length);
    velto::Adaa2Shaper<SoftClipResidual> shaper;
    const int settle = 630;

    for (int n = 0; n < settle + length; ++n)
    {
        const auto x = (float) input (n);
        const float previous = (float) input (n - 1);
        const float a = shaper.process (0, x) + previous;

        if (n >= settle)
        {
            const auto i = (size_t) (n - settle);
            const double phase = 2.0 * pi * f * n / fs;
            reference[i] = b1 * std::sin (phase) + b3 * std::sin (3.0 * phase);
            plain[i] = SoftClipResidual::clip (x);
            antiAliased[i] = a;
        }
    }

    const std::vector<int> harmonics { bin1, bin3 };
    auto minusReference = [&] (std::vector<double> y) {
        for (size_t i = 0; i < y.size(); ++i)
            y[i] -= reference[i];
        return y;
    };

    EXPECT_LT (aliasEnergy (reference, harmonics), 1e-18);

    const double plainDb = 10.0 * std::log10 (aliasEnergy (minusReference (plain), harmonics));
    const double adaaDb = 10.0 * std::log10 (aliasEnergy (minusReference (antiAliased), harmonics));
    const double signalDb = 10.0 * std::log10 (b1 * b1 * length * length / 4.0);
    RecordProperty ("plainAliasDb", std::to_string (plainDb - signalDb));
    RecordProperty ("antiAliasedAliasDb", std::to_string (adaaDb - signalDb));

    EXPECT_LT (adaaDb, plainDb - 20.0); // measured: about -17.5 and -46 dB below the fundamental
}
} // namespace
