// The output's true peak on programme that keeps its top octave (cymbals and hats up to Nyquist)
// and on the same programme below 20 kHz, measured by an exact band-limited reconstruction: the
// whole output's spectrum, widened and transformed back at 16 points per sample. Short windowed
// sincs lose level near Nyquist; this one does not.

#include "ChainTesting.h"
#include "support/ComplexTransform.h"

#include <gtest/gtest.h>

#include <array>
#include <complex>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace
{
using namespace tamrick::test;

constexpr double rate = 48000.0;
constexpr float ceilingDb = -1.0f;

using velto::test::Spectrum;
using velto::test::transform;

/**
    The band-limited peak of each channel of a stereo signal whose length is a power of two: the
    spectrum of the whole signal moved into one 16 times wider and transformed back evaluates the
    one band-limited signal through the samples (repeating with the signal's length) at 16 points
    per sample, and a parabola through the points around each maximum finds the crest between
    them. A signal that starts and ends in silence, or repeats whole periods, is measured without
    edge effects. Both channels share one complex transform (left real, right imaginary).
*/
std::array<double, 2> spectralPeaks (const Signal& s)
{
    constexpr size_t points = 16;
    const size_t n = s[0].size();
    jassert (juce::isPowerOfTwo (n) && s.size() == 2);

    Spectrum spectrum (n);

    for (size_t i = 0; i < n; ++i)
        spectrum[i] = { (double) s[0][i], (double) s[1][i] };

    transform (spectrum, false);

    // The Nyquist bin is shared between the positive and the negative half of the wider spectrum.
    Spectrum wide (n * points);

    for (size_t k = 0; k < n / 2; ++k)
    {
        wide[k] = spectrum[k];
        wide[wide.size() - n / 2 + k] = spectrum[n / 2 + k];
    }

    wide[n / 2] = 0.5 * spectrum[n / 2];
    wide[wide.size() - n / 2] = 0.5 * spectrum[n / 2];
    transform (wide, true);

    std::array<double, 2> peaks {};
    const double scale = 1.0 / (double) n;

    for (int c = 0; c < 2; ++c)
    {
        auto at = [&] (size_t i) { return std::abs (c == 0 ? wide[i].real() : wide[i].imag()) * scale; };

        for (size_t i = 0; i < wide.size(); ++i)
        {
            const double y0 = at ((i + wide.size() - 1) % wide.size()), y1 = at (i), y2 = at ((i + 1) % wide.size());

            if (y1 >= y0 && y1 >= y2 && y1 > peaks[(size_t) c] * 0.99)
            {
                const double curve = y0 - 2.0 * y1 + y2;
                const double crest = curve < 0.0 ? y1 - 0.125 * (y2 - y0) * (y2 - y0) / curve : y1;
                peaks[(size_t) c] = std::max (peaks[(size_t) c], crest);
            }
        }
    }

    return peaks;
}

double spectralPeak (const Signal& s)
{
    const auto peaks = spectralPeaks (s);
    return std::max (peaks[0], peaks[1]);
}

/** The signal with everything above hz removed (bins zeroed in the spectrum of the whole signal). */
Signal bandLimited (const Signal& s, double hz)
{
    const size_t n = s[0].size();
    Spectrum spectrum (n);

    for (size_t i = 0; i < n; ++i)
        spectrum[i] = { (double) s[0][i], (double) s[1][i] };

    transform (spectrum, false);
    const auto cut = (size_t) std::ceil (hz * (double) n / rate);

    for (size_t k = cut; k <= n - cut; ++k)
        spectrum[k] = 0.0;

    transform (spectrum, true);
    Signal out = s;

    for (size_t i = 0; i < n; ++i)
    {
        out[0][i] = (float) (spectrum[i].real() / (double) n);
        out[1][i] = (float) (spectrum[i].imag() / (double) n);
    }

    return out;
}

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
    // under the ceiling at every True Peak setting; with it, under the ceiling or within 0.05 dB
    // of it once oversampled. At Off the guard alone holds the peaks, and what lies close to
    // Nyquist passes by more. The product's own meter (4x) reads the ceiling or lower throughout.
    constexpr double boundOversampled = 0.05, boundOff = 0.3, boundBandLimited = 0.0;
    const int style = GetParam();

    // 2.7 s ending in silence, so that the output starts and ends in silence too.
    constexpr int length = 1 << 17;
    Signal full = programmeWithCymbals (length);

    for (auto& channel : full)
        std::fill (channel.end() - 4800, channel.end(), 0.0f);

    const Signal limited = bandLimited (full, 20000.0);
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
} // namespace
