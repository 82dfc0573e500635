#include "TruePeakMeasure.h"

#include "tamrick/fast/LinkBlend.h"
#include "tamrick/fast/TruePeakGuard.h"

#include "support/AllocationCounter.h"
#include "support/EachLevel.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
struct GuardEstimatesAtEachLevel : velto::test::AtEachLevel
{
};
VELTO_AT_EACH_LEVEL (GuardEstimatesAtEachLevel);

struct TruePeakGuardAtEachLevel : velto::test::AtEachLevel
{
};
VELTO_AT_EACH_LEVEL (TruePeakGuardAtEachLevel);

using tamrick::fast::GuardDetectors;
using tamrick::fast::TruePeakGuard;
constexpr double pi = 3.14159265358979323846;
const float transparentThreshold = std::pow (10.0f, -0.008f); // 0.16 dB under the ceiling

// Runs two channels through a guard in blocks; returns the outputs and the guard's gain in dB.
struct Guarded
{
    std::vector<float> left, right, gainDb;
};

Guarded guard (TruePeakGuard& g, std::vector<float> left, std::vector<float> right, int block, float link = 1.0f,
               int channels = 2)
{
    std::vector<float> gains (left.size(), 1.0f), db;
    for (size_t pos = 0; pos < left.size(); pos += (size_t) block)
    {
        float* ch[] = { left.data() + pos, right.data() + pos };
        g.process (ch, channels, (int) std::min ((size_t) block, left.size() - pos), link, gains.data() + pos);
    }
    for (float gain : gains)
        db.push_back (20.0f * std::log10 (gain));
    return { left, right, db };
}

TruePeakGuard makeGuard (double fs, int block, float threshold = transparentThreshold)
{
    TruePeakGuard g;
    g.prepare ({ fs, (juce::uint32) block, 2 });
    g.setThreshold (threshold);
    return g;
}

std::vector<float> sine (size_t n, double cyclesPerSample, double phase, double amplitude)
{
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (float) (amplitude * std::sin (2.0 * pi * cyclesPerSample * (double) i + phase));
    return x;
}

TEST (GuardDetectors, CoefficientSets)
{
    const auto& c = GuardDetectors::Coefficients::get();

    // Every phase has unity gain at DC; phase 0 of the Kaiser sets is the centre sample itself.
    for (int p = 0; p < 8; ++p)
    {
        double sum = 0.0;
        for (int r = 0; r < 64; ++r)
            sum += c.kaiser8x64[r][p];
        EXPECT_NEAR (sum, 1.0, 1e-6) << p;
    }
    for (int p = 0; p < 4; ++p)
    {
        double sum = 0.0;
        for (int r = 0; r < 16; ++r)
            sum += c.kaiser4x16[r][p];
        EXPECT_NEAR (sum, 1.0, 1e-6) << p;
    }
    EXPECT_NEAR (c.kaiser8x64[31][0], 1.0f, 1e-6f);
    EXPECT_NEAR (c.kaiser4x16[7][0], 1.0f, 1e-6f);
    EXPECT_NEAR (c.kaiser8x64[30][0], 0.0f, 1e-6f);

    // The BS.1770-4 filter: published values (all exact in binary), symmetric between phases.
    EXPECT_EQ (c.bs1770[0][0], 0.0017089843750f);
    EXPECT_EQ (c.bs1770[6][0], 0.9721679687500f);
    EXPECT_EQ (c.bs1770[0][1], -0.0291748046875f);
    EXPECT_EQ (c.bs1770[6][1], 0.7797851562500f);
    EXPECT_EQ (c.bs1770[11][3], 0.0017089843750f);
    for (int m = 0; m < 12; ++m)
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ (c.bs1770[m][p], c.bs1770[11 - m][3 - p]) << m << " " << p;

    // A detector copies the shared set.
    GuardDetectors d;
    EXPECT_EQ (d.maxGain, c.maxGain);
    EXPECT_EQ (d.bs1770[5][2], c.bs1770[5][2]);
}

TEST_P (GuardEstimatesAtEachLevel, EstimatesFollowTheTruePeakOfSines)
{
    // Estimate for input sample i refers to the interval after sample i - 32.
    for (double f : { 0.01, 0.1, 0.25, 0.33, 0.4 })
    {
        for (double phase : { 0.0, 0.3, pi / 4.0, 1.0 })
        {
            SCOPED_TRACE (testing::Message() << f << " " << phase);
            GuardDetectors d;
            d.prepare ({ 48000.0, 512, 2 });
            const auto x = sine (512, f, phase, 0.9);
            d.process (0, x.data(), 512, 0.1f);

            float estimate = 0.0f;
            for (int i = 200; i < 400; ++i)
                estimate = std::max (estimate, d.peaks[(size_t) (2 * i)]);

            // The Kaiser sets sample the peak 8 or 4 times per sample and may miss a little of it;
            // the BS.1770 filter over-reads some sines by up to about 2.6 %.
            const double reference = tamrick::test::truePeak (x, 200 - 32, 400 - 32);
            EXPECT_GT (estimate / reference, 0.985);
            EXPECT_LT (estimate / reference, 1.03);
        }
    }
}

TEST_P (GuardEstimatesAtEachLevel, EstimatesReachIntoTheTopOctave)
{
    // Sines up to 0.48 of the rate (23 kHz at 48 kHz), where the Kaiser sets read 13 % low and a
    // window of 64 samples still tells a tone from its mirror image: the peak is read within 1 %.
    // The sines run long enough for a crest to fall anywhere between two samples.
    struct Case
    {
        double frequency, lowest, highest;
    };

    for (const auto& c : { Case { 0.44, 0.995, 1.005 }, Case { 0.46, 0.99, 1.01 }, Case { 0.47, 0.99, 1.01 },
                           Case { 0.48, 0.98, 1.01 } })
    {
        for (double phase : { 0.0, 0.3, pi / 4.0, 1.0, 2.0 })
        {
            SCOPED_TRACE (testing::Message() << c.frequency << " " << phase);
            GuardDetectors d;
            d.prepare ({ 48000.0, 512, 2 });
            const auto x = sine (512, c.frequency, phase, 0.9);
            d.process (0, x.data(), 512, 0.1f);

            float estimate = 0.0f;
            for (int i = 200; i < 400; ++i)
                estimate = std::max (estimate, d.peaks[(size_t) (2 * i)]);

            EXPECT_GT (estimate / 0.9, c.lowest);
            EXPECT_LT (estimate / 0.9, c.highest);
        }
    }
}

TEST_P (GuardEstimatesAtEachLevel, NoEstimateExceedsTheBoundAndQuietBlocksAreSkipped)
{
    juce::Random random (4);
    GuardDetectors d;
    d.prepare ({ 48000.0, 256, 2 });

    // The bound holds for the sets of the path as it is and for the band-limited ones, and for
    // the band limit itself.
    for (bool bandLimited : { false, true })
    {
        d.setBandLimited (bandLimited);
        std::vector<float> limited (256);

        for (int block = 0; block < 40; ++block)
        {
            std::vector<float> x (256);
            for (auto& s : x)
                s = (random.nextFloat() * 2.0f - 1.0f) * (random.nextFloat() < 0.1f ? 1.0f : 0.2f);

            d.process (0, x.data(), 256, 0.0f); // threshold 0: always estimate
            d.limitBand (0, 256, limited.data());

            for (int i = 0; i < 256; ++i)
            {
                float windowPeak = 0.0f;
                for (int j = i; j < i + GuardDetectors::topTaps; ++j)
                    windowPeak = std::max (windowPeak, std::abs (d.window (0)[j]));
                ASSERT_LE (d.peaks[(size_t) (2 * i)], windowPeak * d.maxGain) << block << " " << i;
                ASSERT_LE (std::abs (limited[(size_t) i]), windowPeak * d.maxGain) << block << " " << i;
            }
            d.shiftHistory (0, 256);
        }
    }

    d.setBandLimited (false);

    // A block whose every sample stays under threshold / maxGain gives zeros without looking.
    d.reset();
    const auto quiet = sine (256, 0.23, 0.0, 0.98 * transparentThreshold / d.maxGain);
    d.process (0, quiet.data(), 256, transparentThreshold);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (d.peaks[(size_t) (2 * i)], 0.0f);

    d.shiftHistory (0, 256);
    const auto louder = sine (256, 0.23, 0.0, 1.02 * transparentThreshold / d.maxGain);
    d.process (0, louder.data(), 256, transparentThreshold);
    EXPECT_GT (d.peaks[2 * 255], 0.0f);
}

TEST (TruePeakGuard, QuarterRateSineAtHalfPowerSamplesComesOutUnderTheThreshold)
{
    // Samples at +-0.707 of a sine whose true peak is the normalised ceiling: the sample peak
    // alone would pass, the inter-sample peak would not.
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (fs);
        auto g = makeGuard (fs, 512);
        const auto x = sine (8192, 0.25, pi / 4.0, 1.0);
        ASSERT_NEAR (tamrick::test::truePeak (x, 1000, 1100), 1.0, 1e-4);

        const auto out = guard (g, x, x, 512);
        const double peak = tamrick::test::truePeak (out.left, 4000, 8000);
        EXPECT_LE (peak, transparentThreshold);
        EXPECT_GT (peak, 0.99 * transparentThreshold); // and not much lower
        EXPECT_NEAR (out.gainDb.back(), 20.0 * std::log10 (peak), 0.01);
    }
}

TEST (TruePeakGuard, LoudBandLimitedSignalsStayUnderTheCeiling)
{
    // Sums of random sines below 0.45 of the rate, driven well over the ceiling: the guard's
    // margin (0.1 to 0.25 dB) covers what its estimates miss between their phases.
    for (float threshold : { 0.98175f, 0.97163f, 0.98855f })
    {
        for (int seed = 1; seed <= 4; ++seed)
        {
            SCOPED_TRACE (testing::Message() << threshold << " seed " << seed);
            juce::Random random (seed);
            std::vector<float> x (6000, 0.0f);
            for (int k = 0; k < 12; ++k)
            {
                const double f = 0.45 * random.nextDouble(), phase = 2.0 * pi * random.nextDouble();
                const double amplitude = 0.4 * random.nextDouble();
                for (size_t i = 0; i < x.size(); ++i)
                    x[i] += (float) (amplitude * std::sin (2.0 * pi * f * (double) i + phase));
            }

            auto g = makeGuard (48000.0, 256, threshold);
            const auto out = guard (g, x, x, 256);
            EXPECT_LE (tamrick::test::truePeak (out.left, 200, 5800), 1.0);
        }
    }
}

TEST (TruePeakGuard, OutputIsTheInput88SamplesLater)
{
    EXPECT_EQ (TruePeakGuard::latency, 88);

    for (int block : { 1, 7, 64, 300, 1000 }) // 1000 is more than prepared: guarded piece by piece
    {
        auto g = makeGuard (44100.0, 300);
        std::vector<float> x (1200, 0.0f);
        x[100] = 0.25f;
        x[500] = -0.5f;
        const auto out = guard (g, x, x, block);

        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ (out.left[i], i >= 88 ? x[i - 88] : 0.0f) << block << " " << i;
        for (float db : out.gainDb)
            ASSERT_EQ (db, 0.0f);
    }
}

TEST_P (TruePeakGuardAtEachLevel, BlockSizeDoesNotChangeTheResult)
{
    // Blocks of 512 and 33 take the widest estimation the processor has, 8 the eight-lane one
    // and 1 the single-sample one: all must give the same bits, with the path as it is (True Peak
    // Off) and band-limited.
    const auto x = sine (5000, 0.21, 0.4, 1.6);

    for (int stage : { 0, 2 })
    {
        auto a = makeGuard (48000.0, 512);
        a.setOversampling (stage);
        const auto one = guard (a, x, x, 512);

        for (int block : { 33, 8, 1 })
        {
            SCOPED_TRACE (testing::Message() << "stage " << stage << ", block " << block);
            auto b = makeGuard (48000.0, 512);
            b.setOversampling (stage);
            const auto other = guard (b, x, x, block);
            EXPECT_EQ (one.left, other.left);
            EXPECT_EQ (one.gainDb, other.gainDb);
        }
    }
}

TEST (TruePeakGuard, StereoLinkBlendsTheChannelGains)
{
    // Left needs about 6 dB of reduction, right none.
    const auto left = sine (6000, 0.1, 0.0, 2.0), right = sine (6000, 0.07, 0.0, 0.3);
    const size_t at = 5000; // settled

    for (float link : { 1.0f, 0.0f, 0.5f })
    {
        SCOPED_TRACE (link);
        auto g = makeGuard (48000.0, 512);
        const auto out = guard (g, left, right, 512, link);
        const float linked = g.limiter.getGain();
        const float expectedRight = link >= 1.0f ? linked : std::pow (linked, link);

        EXPECT_LT (linked, 0.55f);
        EXPECT_NEAR (out.right[at], right[at - 88] * expectedRight, 1e-5f);
        EXPECT_NEAR (out.left[at], left[at - 88] * linked, 1e-5f);
        // The readout carries the deeper of the two gains.
        EXPECT_NEAR (out.gainDb[at], 20.0f * std::log10 (linked), 1e-3f);
    }
}

TEST_P (TruePeakGuardAtEachLevel, PartialLinkMatchesThreeLimitersRunEverySample)
{
    // Reference: the linked limiter and both channel limiters each take their target every
    // sample, and each channel's gain is the blend. The guard skips a channel limiter while its
    // targets equal the linked ones; the gains must come out the same to the bit. The channels
    // take turns being the louder one, with quiet and silent stretches between.
    constexpr int length = 12000, block = 160;
    std::vector<float> left (length), right (length);

    for (int i = 0; i < length; ++i)
    {
        const double swell = 1.8 * std::max (0.0, std::sin (2.0 * pi * i / 4000.0));
        const double other = 1.6 * std::max (0.0, std::sin (2.0 * pi * i / 4000.0 + 2.5));
        left[(size_t) i] = (float) (swell * std::sin (0.37 * i));
        right[(size_t) i] = (float) (other * std::sin (0.29 * i + 1.0) + (i % 997 == 0 ? 1.5 : 0.0));
    }

    for (float link : { 0.5f, 0.0f })
    {
        SCOPED_TRACE (link);
        auto g = makeGuard (48000.0, block);
        const auto out = guard (g, left, right, block, link);

        auto reference = makeGuard (48000.0, block);
        std::vector<float> gainLeft (length), gainRight (length);

        for (int pos = 0; pos < length; pos += block)
        {
            reference.detectors.process (0, left.data() + pos, block, transparentThreshold);
            reference.detectors.process (1, right.data() + pos, block, transparentThreshold);
            std::vector<float> linked (block), own[2] { std::vector<float> (block), std::vector<float> (block) };
            const std::vector<float> links (block, link);

            for (int i = 0; i < block; ++i)
            {
                const float* p = reference.detectors.peaks.data() + 2 * i;
                linked[(size_t) i] = reference.limiter.gainFor (std::max ({ p[0], p[1], 0.0f }));

                for (int c = 0; c < 2; ++c)
                    own[c][(size_t) i] = reference.channelLimiters[(size_t) c].gainFor (p[c]);
            }

            for (int c = 0; c < 2; ++c)
                tamrick::fast::blendLinkedGains (linked.data(), own[c].data(), links.data(), own[c].data(), block);

            std::copy (own[0].begin(), own[0].end(), gainLeft.begin() + pos);
            std::copy (own[1].begin(), own[1].end(), gainRight.begin() + pos);
            reference.detectors.shiftHistory (0, block);
            reference.detectors.shiftHistory (1, block);
        }

        int differing = 0;

        for (int i = 0; i < length; ++i)
        {
            ASSERT_EQ (out.gainDb[(size_t) i],
                       20.0f * std::log10 (std::min (gainLeft[(size_t) i], gainRight[(size_t) i])))
                << i;
            differing += gainLeft[(size_t) i] != gainRight[(size_t) i];

            if (i >= 88)
            {
                ASSERT_EQ (out.left[(size_t) i], left[(size_t) i - 88] * gainLeft[(size_t) i]) << i;
                ASSERT_EQ (out.right[(size_t) i], right[(size_t) i - 88] * gainRight[(size_t) i]) << i;
            }
        }

        EXPECT_GT (differing, 2000); // the channels' own limiters at work
    }
}

TEST (TruePeakGuard, MonoAndSilentChannelCounts)
{
    auto g = makeGuard (48000.0, 128);
    const auto x = sine (2000, 0.25, pi / 4.0, 1.0);
    const auto out = guard (g, x, x, 128, 1.0f, 1);
    EXPECT_LE (tamrick::test::truePeak (out.left, 1000, 1900), transparentThreshold);
    EXPECT_EQ (out.right, x); // the second channel was not handed over

    auto silent = makeGuard (48000.0, 128);
    const auto none = guard (silent, x, x, 128, 1.0f, 0);
    EXPECT_EQ (none.left, x);
    for (float db : none.gainDb)
        ASSERT_EQ (db, 0.0f);
}

TEST (TruePeakGuard, ResetForgetsTheHistory)
{
    auto g = makeGuard (48000.0, 256);
    guard (g, sine (1000, 0.1, 0.0, 3.0), sine (1000, 0.1, 0.0, 3.0), 256);
    g.reset();
    const auto out = guard (g, std::vector<float> (300, 0.0f), std::vector<float> (300, 0.0f), 256);
    for (float y : out.left)
        ASSERT_EQ (y, 0.0f);
    EXPECT_EQ (g.limiter.getGain(), 1.0f);
}

TEST (TruePeakGuard, ProcessingDoesNotAllocate)
{
    auto g = makeGuard (48000.0, 256);
    auto l = sine (256, 0.25, 0.7, 1.5), r = sine (256, 0.1, 0.0, 0.5);
    std::vector<float> gains (256, 1.0f);
    float* ch[] = { l.data(), r.data() };

    velto::test::ScopedAllocationCounter counter;
    for (int i = 0; i < 10; ++i)
    {
        g.setOversampling (i % 3); // band-limited and not, switched on the audio thread
        g.process (ch, 2, 256, 0.3f, gains.data());
    }
    g.setThreshold (0.9f);
    g.reset();
    EXPECT_EQ (counter.count(), 0);
}
} // namespace
