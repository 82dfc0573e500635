// The true-peak guard's band-limited path (True Peak 2x and above): what it lets through, and
// that its estimates read the peaks of that, up to Nyquist, against the exact band-limited
// reconstruction of the output.

#include "TruePeakMeasure.h"

#include "tamrick/fast/TruePeakGuard.h"
#include "velto/dsp/TruePeakDetector.h"

#include "support/EachLevel.h"
#include "support/SpectralPeak.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace
{
using tamrick::fast::GuardDetectors;
using tamrick::fast::TruePeakGuard;
constexpr double pi = 3.14159265358979323846;

TruePeakGuard makeGuard (int stage, float threshold, int block = 512, double rate = 48000.0)
{
    TruePeakGuard g;
    g.prepare ({ rate, (juce::uint32) block, 2 });
    g.setOversampling (stage);
    g.setThreshold (threshold);
    return g;
}

/** Both channels through the guard in blocks (beforeBlock gets each block's start); returns them. */
std::vector<std::vector<float>> guard (TruePeakGuard& g, std::vector<std::vector<float>> s, int block,
                                       const std::function<void (size_t)>& beforeBlock = {})
{
    std::vector<float> gains (s[0].size(), 1.0f);

    for (size_t pos = 0; pos < s[0].size(); pos += (size_t) block)
    {
        if (beforeBlock)
            beforeBlock (pos);

        float* ch[] = { s[0].data() + pos, s[1].data() + pos };
        g.process (ch, 2, (int) std::min ((size_t) block, s[0].size() - pos), 1.0f, gains.data() + pos);
    }

    return s;
}

std::vector<std::vector<float>> sine (size_t n, double hz, double amplitude, double rate, double phase = 0.3)
{
    std::vector<std::vector<float>> s (2, std::vector<float> (n));

    for (size_t i = 0; i < n; ++i)
        s[0][i] = s[1][i] = (float) (amplitude * std::sin (2.0 * pi * hz * (double) i / rate + phase));

    return s;
}

/** White noise in -amplitude .. amplitude, the channels different. */
std::vector<std::vector<float>> noise (size_t n, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<std::vector<float>> s (2, std::vector<float> (n));

    for (auto& channel : s)
        for (auto& x : channel)
            x = amplitude * (2.0f * random.nextFloat() - 1.0f);

    return s;
}

/** The level of a sine at hz in x[first, last), by correlation with the tone. */
double level (const std::vector<float>& x, double hz, double rate, size_t first, size_t last)
{
    std::complex<double> sum;

    for (size_t i = first; i < last; ++i)
        sum += (double) x[i] * std::polar (1.0, -2.0 * pi * hz * (double) i / rate);

    return 2.0 * std::abs (sum) / (double) (last - first);
}

TEST (GuardBandLimit, PassesTheAudioBandUntouchedAndNothingAtNyquist)
{
    // Quiet sines (nothing to limit), whole periods in the measured stretch. At 48 kHz up to
    // 20 kHz they come out at their level within 0.0002 dB; from 0.49 of the rate on, 50 dB down
    // or more, and so at 96 kHz up to 0.42 of the rate. At 44.1 kHz the passband reaches 20 kHz as
    // well, leaving a narrower transition: as flat up to 17.5 kHz, within 0.15 dB up to 20 kHz,
    // 23 dB down from 0.49 of the rate on; at 32 kHz the same design, up to 0.45 of the rate.
    struct Case
    {
        double rate, hz, lowestDb, highestDb;
    };

    for (const auto& c : { Case { 48000.0, 60.0, -0.0002, 0.0002 }, Case { 48000.0, 1000.0, -0.0002, 0.0002 },
                           Case { 48000.0, 15000.0, -0.0002, 0.0002 }, Case { 48000.0, 20000.0, -0.0002, 0.0002 },
                           Case { 48000.0, 23520.0, -200.0, -50.0 }, Case { 48000.0, 23900.0, -200.0, -50.0 },
                           Case { 44100.0, 55.125, -0.0002, 0.0002 }, Case { 44100.0, 1001.4375, -0.0002, 0.0002 },
                           Case { 44100.0, 17502.1875, -0.001, 0.001 }, Case { 44100.0, 18503.625, -0.15, 0.15 },
                           Case { 44100.0, 19495.875, -0.15, 0.15 }, Case { 44100.0, 20001.1875, -0.15, 0.15 },
                           Case { 44100.0, 21609.0, -200.0, -23.0 }, Case { 44100.0, 21994.875, -200.0, -23.0 },
                           Case { 96000.0, 20000.0, -0.0002, 0.0002 }, Case { 96000.0, 40000.0, -0.0002, 0.0002 },
                           Case { 96000.0, 47040.0, -200.0, -50.0 }, Case { 32000.0, 14000.0, -0.15, 0.15 },
                           Case { 32000.0, 15680.0, -200.0, -23.0 } })
    {
        SCOPED_TRACE (testing::Message() << c.hz << " Hz at " << c.rate);
        auto g = makeGuard (2, 1.0f, 512, c.rate);
        const auto out = guard (g, sine (9600, c.hz, 0.5, c.rate), 512);
        const double db = 20.0 * std::log10 (level (out[0], c.hz, c.rate, 2400, 7200) / 0.5);
        EXPECT_GE (db, c.lowestDb);
        EXPECT_LE (db, c.highestDb);
    }
}

TEST (GuardBandLimit, AnImpulseComesOutCentred88SamplesLaterWithUnityGainAtDc)
{
    // Linear phase: the output is symmetric about the impulse's place 88 samples later; the
    // path neither adds latency nor changes the level at DC.
    auto g = makeGuard (1, 1.0f, 300);
    std::vector<std::vector<float>> s (2, std::vector<float> (1200, 0.0f));
    s[0][300] = s[1][300] = 0.5f;
    const auto out = guard (g, s, 7);

    for (int k = 1; k <= 40; ++k)
        ASSERT_EQ (out[0][388 + (size_t) k], out[0][388 - (size_t) k]) << k;

    EXPECT_EQ (std::max_element (out[0].begin(), out[0].end()) - out[0].begin(), 388);
    double sum = 0.0;

    for (float x : out[0])
        sum += x;

    EXPECT_NEAR (sum, 0.5, 1e-6);
}

TEST (GuardBandLimit, PreparedAgainAtAnotherRateTakesThatRatesBandLimit)
{
    // A host that changes the sample rate prepares again while True Peak stays on: the guard
    // then gives the same bits as one prepared at the new rate in the first place.
    const auto s = noise (6000, 1.5f, 3);
    const float threshold = std::pow (10.0f, -0.008f);

    for (auto [first, second] : { std::pair { 48000.0, 44100.0 }, std::pair { 44100.0, 48000.0 } })
    {
        SCOPED_TRACE (testing::Message() << first << " Hz, then " << second << " Hz");
        auto fresh = makeGuard (2, threshold, 512, second);
        auto again = makeGuard (2, threshold, 512, first);
        guard (again, s, 512);
        again.prepare ({ second, 512, 2 });

        EXPECT_TRUE (guard (fresh, s, 512) == guard (again, s, 512));
    }
}

TEST (GuardBandLimit, OffLeavesThePathAsItWas)
{
    // Switching the band limit in and out again leaves the guard as a new one at True Peak Off:
    // the same bits out.
    const auto s = noise (6000, 1.5f, 5);
    const float threshold = std::pow (10.0f, -0.008f);
    auto plain = makeGuard (0, threshold);
    auto switched = makeGuard (3, threshold);
    switched.setOversampling (0);

    EXPECT_TRUE (guard (plain, s, 512) == guard (switched, s, 512));
}

struct GuardBandLimitAtEachLevel : velto::test::AtEachLevel
{
};

VELTO_AT_EACH_LEVEL (GuardBandLimitAtEachLevel);

TEST_P (GuardBandLimitAtEachLevel, SwitchingMidwayGivesTheSameBitsAtEveryBlockSize)
{
    // The band limit goes in and out while signal runs (as the True Peak setting changes): short
    // blocks, which carry sums in progress from block to block, must start again from the sets
    // now in use, as long blocks do.
    const auto s = noise (3000, 1.3f, 9);

    auto run = [&] (int block) {
        auto g = makeGuard (0, 0.97f);
        return guard (g, s, block, [&g] (size_t pos) { g.setOversampling ((pos / 1000) % 2 == 1 ? 2 : 0); });
    };

    const auto reference = run (500);

    for (int block : { 1, 5, 8 })
    {
        SCOPED_TRACE (block);
        EXPECT_TRUE (run (block) == reference);
    }
}

/**
    Full-band programme of several kinds, driven over the threshold and switched on and off
    abruptly: 0 noise with its top octave boosted, 1 a square wave, 2 a bass clipped hard over
    noise, 3 a clipped tone beside a 19 kHz one (where the BS.1770 filter reads high), 4 three
    sines from 0.45 of the rate (21.7 kHz at 48 kHz) up to Nyquist that beat.
*/
constexpr int kinds = 5, nyquistSines = 4;

std::vector<std::vector<float>> fullBand (int kind, juce::int64 seed, double rate = 48000.0)
{
    juce::Random random (seed);
    constexpr size_t n = 1 << 14;
    std::vector<std::vector<float>> s (2, std::vector<float> (n, 0.0f));

    for (size_t i = 2048; i < n - 4096; ++i)
    {
        const double t = (double) i / rate, tAt48k = (double) i / 48000.0;

        for (size_t c = 0; c < 2; ++c)
        {
            const double offset = (double) c + (double) seed;
            double x = 0.0;

            if (kind == 0) // noise differenced: +6 dB per octave
                x = 1.5 * (random.nextDouble() - random.nextDouble());
            else if (kind == 1)
                x = std::fmod (1500.0 * t + 0.25 * offset, 1.0) < 0.5 ? 1.4 : -1.4;
            else if (kind == 2)
                x = std::clamp (4.0 * std::sin (2.0 * pi * 55.0 * t + offset)
                                    + 0.5 * (random.nextDouble() - random.nextDouble()),
                                -1.4, 1.4);
            else if (kind == 3)
                x = std::clamp (3.0 * std::sin (2.0 * pi * 440.0 * t + offset), -1.2, 1.2)
                    + 0.3 * std::sin (2.0 * pi * 19000.0 * t);
            else
                x = std::sin (2.0 * pi * 21700.0 * tAt48k + offset) + std::sin (2.0 * pi * 22900.0 * tAt48k)
                    + std::sin (2.0 * pi * 23850.0 * tAt48k + 0.5);

            s[c][i] = (float) x;
        }
    }

    return s;
}

TEST (GuardBandLimit, FullBandProgrammeComesOutUnderTheCeiling)
{
    // The guard alone, driven 2 to 9 dB over: the exact band-limited reconstruction of its output
    // stays under the normalised ceiling (within 0.01 dB) with each style's margin, and near the
    // threshold: the estimates read what goes out, not far more. (The sines close to Nyquist are
    // held lower: the samples as they came in count as well, and most of their level lies where
    // the band limit takes it away.) At 48 kHz and at 44.1 kHz, where the band limit reaches
    // closer to Nyquist.
    for (double rate : { 48000.0, 44100.0 })
    {
        for (float threshold : { 0.98175f, 0.97163f, 0.98855f })
        {
            for (int kind = 0; kind < kinds; ++kind)
            {
                for (juce::int64 seed : { 1, 2 })
                {
                    SCOPED_TRACE (testing::Message()
                                  << rate << " Hz, " << threshold << " kind " << kind << " seed " << seed);
                    auto g = makeGuard (2, threshold, 512, rate);
                    const auto out = guard (g, fullBand (kind, seed, rate), 512);
                    const double peak = velto::test::spectralPeak (out);
                    EXPECT_LE (20.0 * std::log10 (peak), 0.01);

                    if (kind != nyquistSines)
                    {
                        EXPECT_GE (20.0 * std::log10 (peak / threshold), -0.3);
                    }
                }
            }
        }
    }
}

TEST (GuardBandLimit, MetersOnTheOutputReadTheThresholdOrLess)
{
    // The BS.1770-4 filter over-reads crests between 15 and 20 kHz by up to 0.17 dB, and both it
    // and the product's own 16-tap meter read a hard-clipped signal above its exact peak; read on
    // the guarded output (not on what went in), they stay at the threshold, at 48 kHz and 44.1 kHz.
    const float threshold = std::pow (10.0f, -0.005f);
    const auto& standard = GuardDetectors::Coefficients::get().bs1770; // the published values

    for (double rate : { 48000.0, 44100.0 })
    {
        for (int kind = 0; kind < kinds; ++kind)
        {
            for (juce::int64 seed = 1; seed <= 11; ++seed)
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, kind " << kind << " seed " << seed);
                auto g = makeGuard (2, threshold, 512, rate);
                const auto out = guard (g, fullBand (kind, seed, rate), 512);
                velto::TruePeakDetectorT<4, 16> own;
                float reading = 0.0f;

                for (size_t i = 0; i < out[0].size(); ++i)
                {
                    for (size_t c = 0; c < 2; ++c)
                    {
                        reading = std::max (reading, own.process ((int) c, out[c][i]));

                        for (int p = 0; p < 4 && i >= 11; ++p)
                        {
                            float y = 0.0f;

                            for (int m = 0; m < 12; ++m)
                                y += standard[m][p] * out[c][i - (size_t) m];

                            reading = std::max (reading, std::abs (y));
                        }
                    }
                }

                EXPECT_LE (20.0 * std::log10 (reading / threshold), 0.005);
            }
        }
    }
}
} // namespace
