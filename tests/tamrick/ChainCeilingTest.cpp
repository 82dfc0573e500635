// The output against the ceiling on stress signals, in every style and True Peak setting: the
// sample peak never passes the ceiling, and the band-limited peak measured by an independent
// 32x interpolation stays within 0.1 dB of it.

#include "ChainTesting.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <iostream>
#include <sstream>

namespace
{
using namespace tamrick::test;

constexpr double rate = 48000.0;
constexpr int length = 48000;
constexpr float ceilingDb = -1.0f;

// One row of the stress table. make is a plain function pointer, so a lambda used for it cannot
// capture.
struct Stress
{
    const char* name;
    float gainDb;
    Signal (*make)();
};

// Each edge is a single step, so the band-limited waveform swings past the samples. At 997 Hz a
// period is about 48.14 samples, which makes the edges fall at shifting fractions of a sample.
Signal square()
{
    Signal s = silence (length);

    for (int i = 0; i < length; ++i)
    {
        s[0][(size_t) i] = std::fmod (i * 997.0 / rate, 1.0) < 0.5 ? 0.8f : -0.8f;
        s[1][(size_t) i] = std::fmod (i * 3001.0 / rate, 1.0) < 0.5 ? 0.8f : -0.8f;
    }

    return s;
}

// Single full-scale samples of alternating sign, the right channel opposite and 17 samples later,
// so the channels' peaks do not coincide. The last one starts at 1000 + 9 * 4801 = 44209, which
// keeps the offset write inside the 48000 samples.
Signal impulses()
{
    Signal s = silence (length);

    for (int i = 1000, sign = 1; i < length; i += 4801, sign = -sign)
    {
        s[0][(size_t) i] = (float) sign;
        s[1][(size_t) i + 17] = (float) -sign;
    }

    return s;
}

// The fs/4 sine shows why sample peaks are not enough: at 45 degrees its samples have magnitude
// 0.707 while the crest between them reaches 1, about 3 dB higher.
const Stress stresses[] = {
    { "noise +20 dB", 20.0f, [] { return noise (length, 0.5f); } },
    { "square", 12.0f, square },
    { "impulses", 12.0f, impulses },
    { "fs/4 sine at 45 deg", 6.0f, [] { return sine (rate, rate / 4, 1.0f, length, pi / 4); } },
    { "19 kHz sine", 6.0f, [] { return sine (rate, 19000.0, 1.0f, length); } },
    { "drums", 12.0f, [] { return drums (rate, length); } },
};

const char* const styleNames[] = { "Transparent", "Punchy", "Loud", "Safe" };
const char* const stageNames[] = { "Off", "2x", "4x", "8x", "16x" };

class CeilingGrid : public testing::TestWithParam<std::tuple<int, int>>
{
};

TEST_P (CeilingGrid, OutputStaysUnderTheCeiling)
{
    const auto [style, stage] = GetParam();
    const float ceiling = linearCeiling (ceilingDb);
    const ReferencePeakMeter meter;
    double worstDb = -100.0;
    std::string worstSignal;

    for (const auto& stress : stresses)
    {
        SCOPED_TRACE (stress.name);

        // A fresh rig per signal, so no gain reduction or delayed audio carries over from the
        // previous one.
        Rig rig (rate, 512,
                 { { "style", (float) style },
                   { "oversampling", (float) stage },
                   { "gain", stress.gainDb },
                   { "ceiling", ceilingDb } });
        const auto output = rig.run (stress.make(), 512);

        // Checked without tolerance and at each stage, unlike the band-limited bound below.
        EXPECT_LE (samplePeak (output), ceiling);

        double peak = 0.0;
        for (const auto& channel : output)
            peak = std::max (peak, meter.peak (channel));

        const double overshootDb = toDb (peak) - ceilingDb;

        // With True Peak at 4x and finer the band-limited peak holds the ceiling within 0.1 dB.
        if (stage >= 2)
        {
            EXPECT_LE (overshootDb, 0.1);
        }

        if (overshootDb > worstDb)
        {
            worstDb = overshootDb;
            worstSignal = stress.name;
        }
    }

    // Formatting in a separate stream keeps std::fixed and the precision from sticking to
    // std::cout.
    std::ostringstream line;
    line << "true-peak overshoot, " << styleNames[style] << ", True Peak " << stageNames[stage] << ": " << std::fixed
         << std::setprecision (3) << worstDb << " dB (" << worstSignal << ")\n";
    std::cout << line.str();
}

// 4 styles times 5 stages give 20 tests. The parameters double as indices into the name tables, so
// style 1 at stage 2 is "Punchy_4x".
INSTANTIATE_TEST_SUITE_P (StylesAndTruePeak, CeilingGrid,
                          testing::Combine (testing::Range (0, 4), testing::Range (0, 5)), [] (const auto& info) {
                              return std::string (styleNames[std::get<0> (info.param)]) + "_"
                                  + stageNames[std::get<1> (info.param)];
                          });

TEST (ReferencePeakMeter, ReadsTheAnalyticPeakOfSines)
{
    // The instrument itself: sines whose samples miss the crest by known amounts.
    const ReferencePeakMeter meter;

    struct Case
    {
        double hz;
        double phase;
        float amplitude;
    };

    for (const auto& c : { Case { rate / 4, pi / 4, 1.0f }, Case { 19000.0, 0.3, 0.5f }, Case { 997.0, 0.0, 0.25f },
                           Case { rate * 0.45, 1.0, 1.0f } })
    {
        const auto s = sine (rate, c.hz, c.amplitude, 4096, c.phase);
        // The tolerance of 0.2 percent is about 0.017 dB, small against the 0.1 dB the grid test
        // allows.
        EXPECT_NEAR (meter.peak (s[0]), c.amplitude, c.amplitude * 0.002) << c.hz << " Hz";
    }
}
} // namespace
