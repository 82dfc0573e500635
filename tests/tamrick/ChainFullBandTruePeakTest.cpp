// The output's true peak on programme with energy up to Nyquist that is not the project's own
// mix: noise bursts, square waves, clipped drums, cymbal-like noise with its top octave boosted
// and sines close to Nyquist, several seeds each, at three ceilings, measured by the exact
// band-limited reconstruction of the whole output.

#include "ChainTesting.h"
#include "support/SpectralPeak.h"

#include <gtest/gtest.h>

#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>

namespace
{
using namespace tamrick::test;

constexpr int length = 1 << 15; // 0.68 s
constexpr int tail = 4800;      // silence at the end, so that the output ends in silence too

float uniform (juce::Random& random)
{
    return 2.0f * random.nextFloat() - 1.0f;
}

/** Peaks at 1, ends in silence. */
Signal finished (Signal s)
{
    for (auto& channel : s)
        std::fill (channel.end() - tail, channel.end(), 0.0f);

    const float peak = samplePeak (s);

    for (auto& channel : s)
        for (auto& x : channel)
            x /= peak;

    return s;
}

/**
    The signal in stretches of shortest to shortest + spread samples, each followed by up to gap
    samples of silence: fill (s, first, end, random) writes one stretch.
*/
template <typename Fill> Signal inStretches (juce::int64 seed, int shortest, int spread, int gap, Fill&& fill)
{
    juce::Random random (seed);
    Signal s = silence (length);

    for (int i = 0; i < length;)
    {
        const int end = std::min (length, i + shortest + random.nextInt (spread));
        fill (s, i, end, random);
        i = end + (gap > 0 ? random.nextInt (gap) : 0);
    }

    return finished (std::move (s));
}

/** White noise switched on and off abruptly, in bursts of 240 to 3840 samples at levels from 0.2 to 1. */
Signal noiseBursts (juce::int64 seed, double)
{
    return inStretches (seed, 240, 3600, 2400, [] (Signal& s, int first, int end, juce::Random& random) {
        const float level = 0.2f + 0.8f * random.nextFloat();

        for (int j = first; j < end; ++j)
            for (auto& channel : s)
                channel[(size_t) j] = level * uniform (random);
    });
}

/** Square waves without a band limit (each edge a single step), a new pitch and level every 1920 to 9600 samples. */
Signal squareWaves (juce::int64 seed, double rate)
{
    return inStretches (seed, 1920, 7680, 0, [rate] (Signal& s, int first, int end, juce::Random& random) {
        const double hz = 60.0 + 3000.0 * random.nextDouble();
        const float level = 0.3f + 0.7f * random.nextFloat();

        for (int j = first; j < end; ++j)
        {
            const double phase = std::fmod (hz * (j - first) / rate, 1.0);
            s[0][(size_t) j] = phase < 0.5 ? level : -level;
            s[1][(size_t) j] = std::fmod (phase + 0.25, 1.0) < 0.5 ? level : -0.7f * level;
        }
    });
}

/** Drums driven 12 dB into a hard clip at full scale: flat tops and corners up to Nyquist. */
Signal clippedDrums (juce::int64 seed, double rate)
{
    Signal s = drums (rate, length, seed);

    for (auto& channel : s)
        for (auto& x : channel)
            x = std::clamp (4.0f * x, -1.0f, 1.0f);

    return finished (std::move (s));
}

/** Hats and crashes: noise differenced twice (+12 dB per octave, most of it in the top octave) in decaying hits. */
Signal cymbals (juce::int64 seed, double)
{
    juce::Random random (seed);
    Signal s = silence (length);
    float previous[2] {}, difference[2] {};
    double envelope = 0.0;

    for (int i = 0; i < length; ++i)
    {
        if (i % 3000 == 0 || random.nextInt (4000) == 0)
            envelope = 0.3 + 0.7 * random.nextDouble();

        envelope *= 0.9995;

        for (int c = 0; c < 2; ++c)
        {
            const float x = uniform (random);
            const float d = x - previous[c];
            s[(size_t) c][(size_t) i] = (float) (envelope * (d - difference[c]));
            previous[c] = x;
            difference[c] = d;
        }
    }

    return finished (std::move (s));
}

/** Two or three sines from 0.448 of the rate to Nyquist (21.5 to 23.95 kHz at 48 kHz) that beat, gated on and off
 * abruptly. */
Signal sinesNearNyquist (juce::int64 seed, double rate)
{
    return inStretches (seed, 2400, 9600, 2400, [rate] (Signal& s, int first, int end, juce::Random& random) {
        const int count = 2 + random.nextInt (2);
        double hz[3], phase[3];

        for (int k = 0; k < count; ++k)
        {
            hz[k] = (21500.0 + 2450.0 * random.nextDouble()) * rate / 48000.0;
            phase[k] = 2.0 * pi * random.nextDouble();
        }

        for (int j = first; j < end; ++j)
        {
            double sum = 0.0;

            for (int k = 0; k < count; ++k)
                sum += std::sin (2.0 * pi * hz[k] * j / rate + phase[k]) / count;

            s[0][(size_t) j] = (float) sum;
            s[1][(size_t) j] = (float) (0.8 * sum);
        }
    });
}

/** What a meter built on the BS.1770-4 filter (4x, 48 taps) reads: the largest magnitude of its four phases. */
double standardMeterReading (const Signal& s)
{
    const auto& taps = tamrick::fast::GuardDetectors::Coefficients::get().bs1770; // the published values
    double reading = 0.0;

    for (const auto& channel : s)
    {
        for (size_t i = 11; i < channel.size(); ++i)
        {
            for (int p = 0; p < 4; ++p)
            {
                double y = 0.0;

                for (int m = 0; m < 12; ++m)
                    y += taps[m][p] * channel[i - (size_t) m];

                reading = std::max (reading, std::abs (y));
            }
        }
    }

    return reading;
}

struct Kind
{
    const char* name;
    std::function<Signal (juce::int64, double)> make;
};

const Kind kinds[] = { { "noise bursts", noiseBursts },
                       { "square waves", squareWaves },
                       { "clipped drums", clippedDrums },
                       { "cymbals", cymbals },
                       { "sines near Nyquist", sinesNearNyquist } };

const char* const styleNames[] = { "Transparent", "Punchy", "Loud", "Safe" };
const char* const stageNames[] = { "Off", "2x", "4x", "8x", "16x" };

/** A style at a sample rate: 48 kHz, and 44.1 kHz where the band limit reaches closer to Nyquist. */
class ChainFullBandTruePeak : public testing::TestWithParam<std::tuple<int, double>>
{
};

TEST_P (ChainFullBandTruePeak, StaysUnderTheCeilingOnceOversampled)
{
    // Driven +12 dB into ceilings of -0.1, -1 and -6 dB. Once oversampled the band-limited output
    // stays under the ceiling (within 0.01 dB); at Off the guard alone holds the peaks, and what
    // lies close to Nyquist passes by more. Samples never pass the ceiling, and meters built on
    // the BS.1770-4 filter or on the product's own 16-tap one read the ceiling or less.
    constexpr double boundOversampled = 0.01, boundOff = 1.1;
    const auto [style, rate] = GetParam();
    std::map<std::string, double> worst; // by kind and stage, over seeds and ceilings

    for (const auto& kind : kinds)
    {
        for (juce::int64 seed : { 3, 8 })
        {
            const Signal input = kind.make (seed, rate);

            for (float ceilingDb : { -0.1f, -1.0f, -6.0f })
            {
                for (int stage = 0; stage <= 4; ++stage)
                {
                    SCOPED_TRACE (testing::Message() << kind.name << ", seed " << seed << ", ceiling " << ceilingDb
                                                     << " dB, True Peak " << stageNames[stage]);
                    Rig rig (rate, 512,
                             { { "style", (float) style },
                               { "oversampling", (float) stage },
                               { "gain", 12.0f },
                               { "ceiling", ceilingDb } });
                    const auto output = rig.run (input, 512);
                    const double overshootDb = toDb (velto::test::spectralPeak (output)) - ceilingDb;
                    const float ownMeterDb = rig.processor.loudnessMeter.truePeakMax.load();

                    EXPECT_LE (samplePeak (output), linearCeiling (ceilingDb));
                    EXPECT_LE (overshootDb, stage >= 1 ? boundOversampled : boundOff);
                    EXPECT_LE (ownMeterDb, ceilingDb + 0.005f);
                    EXPECT_LE (toDb (standardMeterReading (output)), ceilingDb + 0.005);

                    auto& w =
                        worst.try_emplace (std::string (kind.name) + ", " + stageNames[stage], -120.0).first->second;
                    w = std::max (w, overshootDb);
                }
            }
        }
    }

    std::ostringstream report;
    report << "highest band-limited overshoot, " << styleNames[style] << ", " << rate << " Hz:\n";

    for (const auto& [where, db] : worst)
        report << "  " << where << ": " << std::fixed << std::setprecision (3) << db << " dB\n";

    std::cout << report.str();
}

INSTANTIATE_TEST_SUITE_P (Styles, ChainFullBandTruePeak,
                          testing::Combine (testing::Range (0, 4), testing::Values (48000.0, 44100.0)),
                          [] (const auto& info) {
                              return std::string (styleNames[std::get<0> (info.param)]) + "_"
                                  + std::to_string ((int) std::get<1> (info.param)) + "Hz";
                          });
} // namespace
