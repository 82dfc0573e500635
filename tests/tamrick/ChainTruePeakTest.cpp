// The output's true peak on programme that keeps its top octave (cymbals and hats up to Nyquist)
// and on the same programme below 20 kHz, measured by an exact band-limited reconstruction of the
// whole output.

#include "ChainTesting.h"
#include "support/SpectralPeak.h"

#include <gtest/gtest.h>

#include <complex>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace
{
using namespace tamrick::test;
using velto::test::spectralPeak;

constexpr double rate = 48000.0;
constexpr float ceilingDb = -1.0f;

/** Drums with hats and a crash left at full bandwidth, a bass line and a chord pad, peaking at 1. */
Signal programmeWithCymbals (int length, juce::int64 seed = 5)
{
    Signal s = drums (rate, length, seed);
    juce::Random random (seed + 1);
    const double bassNotes[] = { 55.0, 65.41, 49.0, 73.42 };
    const double chord[] = { 220.0, 277.18, 329.63, 440.0 };

    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        const double inBar = std::fmod (t, 1.0);
        const double bass = 0.3 * std::sin (2.0 * pi * bassNotes[(int) t % 4] * t);
        const double crash = 0.25 * (2.0 * random.nextDouble() - 1.0) * std::exp (-inBar * 3.0);
        double pad = 0.0;

        for (double hz : chord)
            pad += 0.04 * std::sin (2.0 * pi * hz * t + hz);

        s[0][(size_t) i] += (float) (bass + crash + pad);
        s[1][(size_t) i] += (float) (bass - 0.7 * crash + 0.9 * pad);
    }

    const float peak = samplePeak (s);

    for (auto& channel : s)
        for (auto& x : channel)
            x /= peak;

    return s;
}

TEST (SpectralPeak, ReadsTheAnalyticPeakUpToNyquist)
{
    // Sines whose samples miss the crest, up to 23.9 kHz at 48 kHz, and a tone pair beating near
    // Nyquist; whole periods in the signal's length, so that they repeat without a seam.
    struct Case
    {
        double hz, phase;
        float amplitude;
    };

    constexpr int length = 1 << 15;
    auto sine = [] (double hz, float amplitude, double phase) {
        const double periods = std::round (hz * length / rate);
        return tamrick::test::sine (rate, periods * rate / length, amplitude, length, phase);
    };

    for (const auto& c : { Case { rate / 4, pi / 4, 1.0f }, Case { 19000.0, 0.3, 0.5f }, Case { 23000.0, 1.1, 0.8f },
                           Case { 23900.0, 0.7, 1.0f }, Case { 997.0, 0.0, 0.25f } })
    {
        const auto s = sine (c.hz, c.amplitude, c.phase);
        EXPECT_NEAR (toDb (spectralPeak (s)), toDb (c.amplitude), 0.001) << c.hz << " Hz";
    }

    // Two tones beating near Nyquist: their crests add up between the samples.
    auto pair = sine (22500.0, 0.5f, 0.2);
    const auto other = sine (23700.0, 0.5f, 1.3);

    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < pair[0].size(); ++i)
            pair[(size_t) c][i] += other[(size_t) c][i];

    EXPECT_NEAR (toDb (spectralPeak (pair)), 0.0, 0.001);
}

const char* const styleNames[] = { "Transparent", "Punchy", "Loud", "Safe" };
const char* const stageNames[] = { "Off", "2x", "4x", "8x", "16x" };

class ChainTruePeak : public testing::TestWithParam<int>
{
};

TEST_P (ChainTruePeak, ProgrammeWithItsTopOctave)
{
    // Overshoot of the band-limited output above the ceiling, driven +12 dB, on the programme as
    // it is and with everything above 20 kHz removed. Without its top octave the output stays
    // under the ceiling at every True Peak setting; with it, under the ceiling (within 0.01 dB)
    // once oversampled. At Off the guard alone holds the peaks, and what lies close to Nyquist
    // passes by more. The product's own meter (4x) reads the ceiling or lower throughout.
    constexpr double boundOversampled = 0.01, boundOff = 0.3, boundBandLimited = 0.0;
    const int style = GetParam();

    // 2.7 s ending in silence, so that the output starts and ends in silence too.
    constexpr int length = 1 << 17;
    Signal full = programmeWithCymbals (length);

    for (auto& channel : full)
        std::fill (channel.end() - 4800, channel.end(), 0.0f);

    const Signal limited = velto::test::bandLimited (full, 20000.0, rate);
    const float ceiling = linearCeiling (ceilingDb);
    std::ostringstream report;

    for (int stage = 0; stage <= 4; ++stage)
    {
        SCOPED_TRACE (stageNames[stage]);
        report << "band-limited overshoot, " << styleNames[style] << ", True Peak " << stageNames[stage] << ":";

        for (const Signal* input : { (const Signal*) &full, &limited })
        {
            Rig rig (rate, 512,
                     { { "style", (float) style },
                       { "oversampling", (float) stage },
                       { "gain", 12.0f },
                       { "ceiling", ceilingDb } });
            const auto output = rig.run (*input, 512);
            const double overshootDb = toDb (spectralPeak (output)) - ceilingDb;
            const float meterDb = rig.processor.loudnessMeter.truePeakMax.load();

            EXPECT_LE (samplePeak (output), ceiling);
            EXPECT_LE (meterDb, ceilingDb + 0.005f);

            if (input == &full)
            {
                EXPECT_LE (overshootDb, stage >= 1 ? boundOversampled : boundOff);
            }
            else
            {
                EXPECT_LE (overshootDb, boundBandLimited);
            }

            report << (input == &full ? " full " : ", below 20 kHz ") << std::fixed << std::setprecision (3)
                   << overshootDb << " dB (own 4x meter " << std::setprecision (2) << meterDb << " dBTP)";
        }

        report << "\n";
    }

    std::cout << report.str();
}

INSTANTIATE_TEST_SUITE_P (Styles, ChainTruePeak, testing::Range (0, 4),
                          [] (const auto& info) { return std::string (styleNames[info.param]); });

TEST (ChainTruePeak, OversampledPathIsFlatTo20kHz)
{
    // Quiet sines (nothing to limit) through the whole chain at every oversampled setting, whole
    // periods in the measured stretch: flat to 20 kHz at 48 kHz (to 40 kHz at 96 kHz), and within
    // 0.2 dB up to 20 kHz at 44.1 kHz, where the band limit leaves a narrower transition below
    // Nyquist. Above it the band limit takes what the estimates could not tell from its mirror
    // image.
    struct Case
    {
        double rate, hz, lowestDb, highestDb;
    };

    for (const auto& c : { Case { 48000.0, 17500.0, -0.002, 0.002 }, Case { 48000.0, 20000.0, -0.002, 0.002 },
                           Case { 44100.0, 17502.1875, -0.01, 0.01 }, Case { 44100.0, 19495.875, -0.02, 0.06 },
                           Case { 44100.0, 20001.1875, -0.2, 0.02 }, Case { 44100.0, 21994.875, -200.0, -23.0 },
                           Case { 96000.0, 20000.0, -0.002, 0.002 }, Case { 96000.0, 40000.0, -0.002, 0.002 } })
    {
        for (int stage = 1; stage <= 4; ++stage)
        {
            SCOPED_TRACE (testing::Message() << c.hz << " Hz at " << c.rate << ", True Peak " << stageNames[stage]);
            Rig rig (c.rate, 512, { { "oversampling", (float) stage } });
            const auto output = rig.run (sine (c.rate, c.hz, 0.1f, 14400), 512);
            std::complex<double> sum;

            for (int i = 9600; i < 14400; ++i)
                sum += (double) output[0][(size_t) i] * std::polar (1.0, -2.0 * pi * c.hz * i / c.rate);

            const double db = toDb (2.0 * std::abs (sum) / 4800.0 / 0.1);
            EXPECT_GE (db, c.lowestDb);
            EXPECT_LE (db, c.highestDb);
        }
    }
}
} // namespace
