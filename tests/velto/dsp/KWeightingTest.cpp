#include "velto/dsp/KWeighting.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>

namespace
{
using velto::KWeighting;

// Magnitude response in dB of the whole K-weighting at frequency f.
double responseDb (const KWeighting& k, double f, double fs)
{
    const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * f / fs); // z^-1
    const auto stage = [&] (const velto::Biquad& b) {
        return (b.b0 + b.b1 * z + b.b2 * z * z) / (1.0 + b.a1 * z + b.a2 * z * z);
    };
    return 20.0 * std::log10 (std::abs (stage (k.shelf) * stage (k.highPass)));
}

TEST (KWeighting, CoefficientsAt48kHzAreThePublishedOnes)
{
    // ITU-R BS.1770-4, Tables 1 and 2.
    const auto k = KWeighting::design (48000.0);

    EXPECT_NEAR (k.shelf.b0, 1.53512485958697, 1e-12);
    EXPECT_NEAR (k.shelf.b1, -2.69169618940638, 1e-12);
    EXPECT_NEAR (k.shelf.b2, 1.19839281085285, 1e-12);
    EXPECT_NEAR (k.shelf.a1, -1.69065929318241, 1e-12);
    EXPECT_NEAR (k.shelf.a2, 0.73248077421585, 1e-12);

    EXPECT_EQ (k.highPass.b0, 1.0);
    EXPECT_EQ (k.highPass.b1, -2.0);
    EXPECT_EQ (k.highPass.b2, 1.0);
    EXPECT_NEAR (k.highPass.a1, -1.99004745483398, 1e-12);
    EXPECT_NEAR (k.highPass.a2, 0.99007225036621, 1e-12);
}

TEST (KWeighting, ResponseIsTheSameShapeAtEveryRate)
{
    // At 997 Hz the weighting adds about 0.69 dB (why BS.1770 subtracts 0.691); it
    // rises about 4 dB towards high frequencies and falls away below 40 Hz. The high pass
    // keeps its published unnormalised numerator, which costs a few hundredths of a dB
    // away from 48 kHz.
    for (double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const auto k = KWeighting::design (fs);
        SCOPED_TRACE (fs);
        EXPECT_NEAR (responseDb (k, 997.0, fs), 0.691, 0.03);
        EXPECT_NEAR (responseDb (k, 10000.0, fs), 4.0, 0.2);
        EXPECT_LT (responseDb (k, 20.0, fs), -5.0);
    }
}

TEST (KWeighting, FilteringASineMatchesTheResponse)
{
    const double fs = 44100.0, f = 997.0;
    const auto k = KWeighting::design (fs);
    KWeighting::State state;

    double sum = 0.0;
    const int settle = 44100, length = 44100;
    for (int i = 0; i < settle + length; ++i)
    {
        const double y = k.process (std::sin (2.0 * juce::MathConstants<double>::pi * f * i / fs), state);
        if (i >= settle)
            sum += y * y;
    }

    EXPECT_NEAR (10.0 * std::log10 (2.0 * sum / length), responseDb (k, f, fs), 0.01);
}
} // namespace
