#include "tamrick/fast/Limiter.h"
#include "tamrick/ClipStage.h"

#include "support/AllocationCounter.h"
#include "support/EachLevel.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <climits>
#include <cmath>
#include <vector>

namespace
{
struct LimiterAtEachLevel : velto::test::AtEachLevel
{
};
VELTO_AT_EACH_LEVEL (LimiterAtEachLevel);

using tamrick::fast::Limiter;

struct Run
{
    std::vector<float> output, gain;
};

// Sizes the limiter for a longest lookahead and prepares it at a rate.
void prepare (Limiter& limiter, double rate, int maxLookahead, int numChannels)
{
    limiter.setMaxLookahead (maxLookahead);
    limiter.prepare ({ rate, 512, (juce::uint32) numChannels });
}

// One frame of up to two channels through the limiter as the chain runs it; returns the gain.
float processFrame (Limiter& limiter, float* frame, int numChannels)
{
    float* channels[2] = { frame, numChannels > 1 ? frame + 1 : nullptr };
    float gain = 1.0f;
    limiter.processLinked (channels, numChannels, 1, &gain);
    return gain;
}

// Runs a mono signal through the limiter and records output and gain per sample.
Run run (Limiter& limiter, const std::vector<float>& input)
{
    Run r;
    r.output.reserve (input.size());
    r.gain.reserve (input.size());

    for (float x : input)
    {
        float frame = x;
        r.gain.push_back (processFrame (limiter, &frame, 1));
        r.output.push_back (frame);
    }

    return r;
}

Limiter makeLimiter (double rate, int maxLookahead, int attack, int delay, float threshold = 1.0f,
                     float releaseMs = 50.0f, float adaptive = 0.0f)
{
    Limiter l;
    prepare (l, rate, maxLookahead, 1);
    l.setLookahead (attack, delay);
    l.threshold = threshold;
    l.setRelease (releaseMs, adaptive);
    return l;
}

double dB (double g)
{
    return 20.0 * std::log10 (g);
}

TEST (Limiter, ConstantLevelAtTwiceTheThresholdSettlesAtExactlyHalf)
{
    struct Case
    {
        double rate;
        int attack, delay;
        float threshold;
    };
    const Case cases[] = { { 44100.0, 66, 99, 1.0f },
                           { 48000.0, 72, 108, 0.8f },
                           { 192000.0, 432, 432, 1.0f },
                           { 768000.0, 2, 2, 0.5f },
                           { 48000.0, 3, 40, 0.9f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " " << c.attack << "/" << c.delay);
        auto l = makeLimiter (c.rate, 600, c.attack, c.delay, c.threshold);
        const auto r = run (l, std::vector<float> (20000, 2.0f * c.threshold));

        EXPECT_EQ (r.gain.back(), 0.5f);
        EXPECT_EQ (r.output.back(), c.threshold);

        for (float y : r.output)
            ASSERT_LE (y, c.threshold);
    }
}

TEST (Limiter, IsolatedPeakNeverPassesAndTheGainFallsOnlyWithinTheAttack)
{
    struct Case
    {
        int attack, delay;
    };
    const Case cases[] = { { 2, 2 }, { 3, 3 }, { 10, 15 }, { 64, 64 }, { 501, 700 }, { 37, 120 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.attack << "/" << c.delay);
        auto l = makeLimiter (48000.0, 1000, c.attack, c.delay, 1.0f, 5.0f);

        // A quiet tone with one sample at twice the threshold.
        const int t = 2000;
        std::vector<float> x (6000);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 0.3f * std::sin (0.05f * (float) i);
        x[(size_t) t] = -2.0f;

        const auto r = run (l, x);
        const int out = t + c.delay; // where the peak leaves the delay line

        EXPECT_FLOAT_EQ (r.output[(size_t) out], -2.0f * r.gain[(size_t) out]);
        EXPECT_LE (r.gain[(size_t) out], 0.5f);

        for (float y : r.output)
            ASSERT_LE (std::abs (y), 1.0f);

        // Untouched until attack samples before the peak, then falling smoothly.
        for (int i = 0; i < out - c.attack; ++i)
            ASSERT_EQ (r.gain[(size_t) i], 1.0f) << i;

        EXPECT_LT (r.gain[(size_t) (out - c.attack)], 1.0f);

        for (int i = out - c.attack + 1; i <= out; ++i)
            ASSERT_LE (r.gain[(size_t) i], r.gain[(size_t) i - 1]) << i;

        // Afterwards it releases back to unity.
        EXPECT_GT (r.gain[(size_t) out + 200], r.gain[(size_t) out]);
        EXPECT_GT (r.gain.back(), 0.999f);
    }
}

TEST (Limiter, PeaksAtOrBelowTheThresholdAndNaNAskForNoReduction)
{
    auto l = makeLimiter (48000.0, 100, 10, 10, 0.7f);

    for (float peak : { 0.0f, 0.3f, 0.7f, std::numeric_limits<float>::quiet_NaN(), -5.0f })
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ (l.gainFor (peak), 1.0f) << peak;
}

// Holds a level for a while, then silence; returns the gains of the silent part.
std::vector<float> releaseAfter (Limiter& l, float level, int holdSamples, int releaseSamples)
{
    for (int i = 0; i < holdSamples; ++i)
        l.gainFor (level);

    std::vector<float> gains ((size_t) releaseSamples);
    for (auto& g : gains)
        g = l.gainFor (0.0f);
    return gains;
}

TEST (Limiter, ReleaseFollowsItsTimeConstant)
{
    struct Case
    {
        double rate;
        float ms;
    };
    const Case cases[] = { { 44100.0, 5.0f }, { 48000.0, 100.0f }, { 192000.0, 1000.0f }, { 768000.0, 40.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " " << c.ms);
        auto l = makeLimiter (c.rate, 200, 100, 100, 1.0f, c.ms);
        const int tau = (int) std::lround (c.rate * c.ms * 0.001);
        const auto g = releaseAfter (l, 2.0f, 2000, 400 + 2 * tau);

        // Once the averages have let go (attack + 1 samples), 1 - g falls by e per time constant.
        const size_t start = 300;
        const double ratio = (1.0 - g[start + (size_t) tau]) / (1.0 - g[start]);
        EXPECT_NEAR (std::log (ratio), -tau / (c.rate * c.ms * 0.001), 1e-4);
    }
}

TEST (Limiter, DeepLimitingSlowsTheReleaseDown)
{
    // After a long hold at `depth` dB of reduction the release starts (1 + min(depth / 3, 3) x adaptive)
    // times slower than set.
    struct Case
    {
        float depthDb, adaptive, slowdown;
    };
    const Case cases[] = { { 12.0f, 0.0f, 1.0f }, { 12.0f, 1.0f, 4.0f }, { 12.0f, 0.5f, 2.5f },
                           { 9.0f, 1.0f, 4.0f },  { 4.5f, 1.0f, 2.5f },  { 4.5f, 0.3f, 1.45f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.depthDb << " dB, adaptive " << c.adaptive);
        const double rate = 48000.0;
        const float ms = 20.0f;
        auto l = makeLimiter (rate, 200, 100, 100, 1.0f, ms, c.adaptive);
        const auto level = (float) std::pow (10.0, c.depthDb / 20.0);
        const auto g = releaseAfter (l, level, (int) rate * 6, 400);

        // Per-sample decay of 1 - g right after the averages have let go.
        const double perSample = std::log ((1.0 - g[302]) / (1.0 - g[301]));
        const double measuredMs = -1.0 / (perSample * rate) * 1000.0;
        EXPECT_NEAR (measuredMs / ms, c.slowdown, 0.02 * c.slowdown);
    }
}

TEST (Limiter, ReleaseDecayMatchesTheExponential)
{
    // From 3 MHz with a 4 s release (x = 8e-8) down to 20-sample releases and beyond.
    for (double x = 8e-8; x < 2.0; x *= 1.07)
        ASSERT_NEAR (Limiter::decay (x), std::exp (-x), 4e-16) << x;
}

TEST (Limiter, ReleaseRecoversToUnityAtHighOversampledRates)
{
    // A single-precision release stalls short of unity here (0.1 dB low at 192 kHz, not at all at 3 MHz).
    const double rates[] = { 48000.0 * 4, 48000.0 * 16, 192000.0 * 16 };

    for (double rate : rates)
    {
        SCOPED_TRACE (rate);
        auto l = makeLimiter (rate, 4000, 1000, 1000, 1.0f, 1000.0f);

        for (int i = 0; i < (int) (0.1 * rate); ++i) // -6 dB
            l.gainFor (2.0f);
        EXPECT_FLOAT_EQ (l.getGain(), 0.5f);

        for (int i = 0; i < (int) (7.5 * rate); ++i)
            l.gainFor (0.0f);

        EXPECT_GT (dB (l.getGain()), -0.01);
    }
}

TEST (Limiter, CountersRunPastThe32BitLimit)
{
    // Two limiters fed alike, one with its counters just below 2^31: identical gains. Falling
    // peaks keep a long queue in the moving minimum while its counters cross the limit.
    std::vector<float> peaks (20000);
    for (size_t i = 0; i < peaks.size(); ++i)
        peaks[i] = 4.0f - 3.0f * (float) (i % 173) / 173.0f;

    auto a = makeLimiter (768000.0, 300, 120, 200);
    auto b = makeLimiter (768000.0, 300, 120, 200);
    a.reset (0);
    b.reset ((std::int64_t) INT_MAX - 5000);

    for (size_t i = 0; i < peaks.size(); ++i)
        ASSERT_EQ (a.gainFor (peaks[i]), b.gainFor (peaks[i])) << i;
}

// Peaky noise: a quiet bed with random bursts of up to 4 times the threshold.
std::vector<float> peakyNoise (int length, int seed)
{
    juce::Random random (seed);
    std::vector<float> x ((size_t) length);
    for (auto& s : x)
    {
        s = (random.nextFloat() * 2.0f - 1.0f) * 0.5f;
        if (random.nextFloat() < 0.02f)
            s *= 1.0f + 7.0f * random.nextFloat();
    }
    return x;
}

TEST (Limiter, ShorteningTheLookaheadWhileLimitingNeverLetsAPeakThrough)
{
    struct Case
    {
        int fromAttack, fromDelay, toAttack, toDelay;
    };
    const Case cases[] = {
        { 200, 300, 50, 75 },   // both shorter
        { 200, 300, 200, 200 }, // shorter wait only
        { 200, 300, 20, 300 },  // shorter attack only
        { 300, 300, 2, 2 },     // to the shortest
        { 64, 400, 63, 100 },   { 300, 450, 150, 450 },
    };

    for (const auto& c : cases)
    {
        for (int seed = 1; seed <= 20; ++seed)
        {
            SCOPED_TRACE (testing::Message() << c.fromAttack << "/" << c.fromDelay << " -> " << c.toAttack << "/"
                                             << c.toDelay << " seed " << seed);
            auto l = makeLimiter (48000.0, 500, c.fromAttack, c.fromDelay, 1.0f, 5.0f);
            const auto x = peakyNoise (3000, seed);
            const int change = 1000 + 37 * seed;

            for (int i = 0; i < (int) x.size(); ++i)
            {
                if (i == change)
                    l.setLookahead (c.toAttack, c.toDelay);

                float frame = x[(size_t) i];
                processFrame (l, &frame, 1);
                ASSERT_LE (std::abs (frame), 1.0f + 1e-6f) << i;
            }
        }
    }
}

TEST (Limiter, LengtheningTheAttackWhileLimitingKeepsTheReduction)
{
    auto l = makeLimiter (48000.0, 500, 20, 100);

    for (int i = 0; i < 2000; ++i)
        l.gainFor (4.0f);
    ASSERT_EQ (l.getGain(), 0.25f);

    l.setLookahead (200, 300);

    for (int i = 0; i < 400; ++i)
        ASSERT_LE (l.gainFor (4.0f), 0.25f) << i;
}

TEST (Limiter, LookaheadRequestsAreKeptInRange)
{
    struct Case
    {
        int attack, delay, expectedAttack, expectedDelay;
    };
    const Case cases[] = { { 0, 0, 2, 2 },     { 1, 50, 2, 50 },     { 30, 10, 30, 30 },
                           { 40, 90, 40, 90 }, { 80, 500, 80, 100 }, { 500, 500, 100, 100 } };

    auto l = makeLimiter (48000.0, 100, 10, 10);

    for (const auto& c : cases)
    {
        l.setLookahead (c.attack, c.delay);
        EXPECT_EQ (l.getAttack(), c.expectedAttack) << c.attack << "/" << c.delay;
        EXPECT_EQ (l.getLatency(), c.expectedDelay) << c.attack << "/" << c.delay;
    }

    // The delay is what an impulse takes to come out.
    l.setLookahead (7, 42);
    l.reset();
    std::vector<float> impulse (60, 0.0f);
    impulse[0] = 0.5f;
    const auto r = run (l, impulse);
    EXPECT_EQ (std::find (r.output.begin(), r.output.end(), 0.5f) - r.output.begin(), 42);
}

TEST (Limiter, CopiedGainStateContinuesIdentically)
{
    auto a = makeLimiter (96000.0, 300, 50, 80, 1.0f, 30.0f, 0.5f);
    auto b = makeLimiter (96000.0, 300, 50, 80, 1.0f, 30.0f, 0.5f);
    const auto x = peakyNoise (6000, 11);

    for (size_t i = 0; i < 3000; ++i)
        a.gainFor (std::abs (x[i]));

    b.copyGainStateFrom (a);

    for (size_t i = 3000; i < x.size(); ++i)
        ASSERT_EQ (a.gainFor (std::abs (x[i])), b.gainFor (std::abs (x[i]))) << i;
}

TEST (Limiter, ProcessingAndSettingsDoNotAllocate)
{
    auto l = makeLimiter (48000.0, 500, 100, 200);
    Limiter other;
    prepare (other, 48000.0, 500, 2);
    const auto x = peakyNoise (2000, 5);
    float gains[2] = { 0.9f, 0.8f };

    velto::test::ScopedAllocationCounter counter;
    for (size_t i = 0; i < x.size(); ++i)
    {
        float frame[2] = { x[i], -x[i] };
        processFrame (l, frame, 1);
        other.gainFor (std::abs (x[i]));
        other.applyDelayed (frame, 2, gains);
        if (i % 500 == 0)
            l.setLookahead (50 + (int) i / 20, 300 - (int) i / 10);
    }
    other.copyGainStateFrom (l);
    l.reset();
    l.setRate (96000.0);
    l.setRelease (100.0f, 0.5f);
    EXPECT_EQ (counter.count(), 0);
}

// The delay the main limiters get: the clip stage's delay plus theirs is a whole number of
// base-rate samples, (B + N in base samples) x factor.
int mainDelay (double fs, int stage, float lookaheadMs)
{
    const int factor = 1 << stage;
    const int b = std::max (2, (int) std::nearbyint ((float) fs * ((1.5f * lookaheadMs) * 0.001f)));
    const auto lowPass = tamrick::ClipLowPass::design (fs, stage);
    return (b + lowPass.delayBase) * factor - (factor < 3 ? 1 : 0) - lowPass.wholeDelay;
}

TEST (Limiter, MainStageSizeHoldsTheLongestDelayAtEveryRate)
{
    // At 44.1 kHz the 16x delay for 5 ms is 5298 samples, more than 7.5 ms at 16x plus 4 (5296).
    EXPECT_EQ (mainDelay (44100.0, 4, 5.0f), 5298);

    for (double fs : { 8000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 })
    {
        const int capacity = Limiter::mainStageLookahead (fs);

        for (int stage = 0; stage <= 4; ++stage)
        {
            const int delay = mainDelay (fs, stage, 5.0f);
            EXPECT_LE (delay, capacity) << fs << " stage " << stage;
        }
    }

    // And a limiter prepared with it takes that delay exactly.
    Limiter l;
    prepare (l, 16 * 44100.0, Limiter::mainStageLookahead (44100.0), 2);
    l.setLookahead (5298, 5298);
    EXPECT_EQ (l.getLatency(), 5298);
}
} // namespace

namespace
{
TEST (Limiter, LinkedBlocksMatchFrameByFrame)
{
    // processLinked on blocks of any length gives what it gives frame by frame.
    juce::Random random (17);
    const int length = 5000;
    std::vector<float> left (length), right (length);

    for (int i = 0; i < length; ++i)
    {
        left[(size_t) i] = (random.nextFloat() - 0.5f) * ((i / 500) % 2 == 0 ? 4.0f : 0.5f);
        right[(size_t) i] = (random.nextFloat() - 0.5f) * 2.0f;
    }

    Limiter byFrame, byBlock;
    for (auto* l : { &byFrame, &byBlock })
    {
        prepare (*l, 48000.0, 200, 2);
        l->setLookahead (40, 60);
        l->setRelease (30.0f, 0.8f);
    }

    std::vector<float> frameLeft (left), frameRight (right), frameGains;

    for (int i = 0; i < length; ++i)
    {
        float frame[2] = { frameLeft[(size_t) i], frameRight[(size_t) i] };
        frameGains.push_back (processFrame (byFrame, frame, 2));
        frameLeft[(size_t) i] = frame[0];
        frameRight[(size_t) i] = frame[1];
    }

    std::vector<float> blockGains (length);

    for (int start = 0, block = 3; start < length; start += block, block = block % 200 + 7)
    {
        float* channels[2] = { left.data() + start, right.data() + start };
        byBlock.processLinked (channels, 2, std::min (block, length - start), blockGains.data() + start);
    }

    EXPECT_EQ (left, frameLeft);
    EXPECT_EQ (right, frameRight);
    EXPECT_EQ (blockGains, frameGains);
}
} // namespace

namespace
{
TEST (Limiter, DepthFollowsTheOnePoleOfTheReleasingGains)
{
    // The depth is brought up to date once per group of releasing samples; it stays with the
    // one-pole taken sample by sample over the limiter's own gains: a releasing
    // sample (gain not falling) feeds the previous gain in dB, an attacking one nothing.
    for (double rate : { 48000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        auto l = makeLimiter (rate, 400, 100, 150, 1.0f, 40.0f, 0.8f);
        juce::Random random (23);
        const double k = (double) l.depthCoefficient;
        double depth = 0.0, previous = 1.0;

        for (int i = 0; i < (int) rate * 2; ++i)
        {
            // Bursts of 3 to 15 dB over the threshold with pauses between them.
            const float burst = (i / 4000) % 3 == 0 ? 0.0f : 1.4f + 4.0f * (float) ((i / 4000) % 5) / 4.0f;
            const float g = l.gainFor (burst * (0.5f + 0.5f * random.nextFloat()));

            if (g >= (float) previous)
                depth = k * depth - (1.0 - k) * std::max (-120.0, 20.0 * std::log10 ((double) (float) previous));

            previous = g;

            // Up to a group of releasing samples may still wait to be folded in.
            if (i % 9973 == 0 && i > 0)
            {
                EXPECT_NEAR (l.getDepthDb(), depth, 0.01) << i;
            }
        }

        EXPECT_GT (depth, 3.0);
    }
}
} // namespace

namespace
{
// Limiters run a block at a time against the same ones run sample by sample: every gain and
// the state after alike, and each limiter went below `limitedBelow` (it did limit).
void expectSameRuns (const Limiter* byBlock, const std::vector<float>* gains, const Limiter* bySample,
                     const std::vector<float>* expected, int count, float limitedBelow)
{
    for (int k = 0; k < count; ++k)
    {
        EXPECT_EQ (gains[k], expected[k]) << k;
        EXPECT_EQ (byBlock[k].getDepthDb(), bySample[k].getDepthDb()) << k;
        EXPECT_EQ (byBlock[k].getGain(), bySample[k].getGain()) << k;
        EXPECT_LT (*std::min_element (gains[k].begin(), gains[k].end()), limitedBelow) << k;
    }
}

TEST_P (LimiterAtEachLevel, BlocksOfGainsMatchSampleBySampleThroughLookaheadChanges)
{
    // gainsFor on random block lengths, alone and for three limiters side by side, against
    // gainFor sample by sample. Lookahead changes between blocks shorten and lengthen the
    // attack while limiting (the window then shrinks in the middle of a later block).
    const int length = 30000;
    const std::vector<float> peaks[3] = { peakyNoise (length, 31), peakyNoise (length, 32), peakyNoise (length, 33) };

    for (bool sideBySide : { false, true })
    {
        SCOPED_TRACE (sideBySide ? "side by side" : "alone");
        Limiter bySample[3], byBlock[3];

        for (int k = 0; k < 3; ++k)
            for (auto* l : { &bySample[k], &byBlock[k] })
            {
                prepare (*l, 96000.0, 700, 1);
                l->setLookahead (200, 300);
                l->threshold = 0.6f + 0.1f * (float) k;
                l->setRelease (20.0f + 30.0f * (float) k, k == 1 ? 0.0f : 0.7f);
            }

        std::vector<float> expected[3], gains[3];
        for (int k = 0; k < 3; ++k)
            gains[k].resize ((size_t) length);

        juce::Random random (5);
        int block = 0;

        for (int start = 0; start < length; start += block, block = 1 + random.nextInt (1500))
        {
            block = std::min (block, length - start);

            if (random.nextInt (4) == 0)
            {
                const int attack = 2 + random.nextInt (400), delay = attack + random.nextInt (300);

                for (int k = 0; k < 3; ++k)
                {
                    bySample[k].setLookahead (attack, delay);
                    byBlock[k].setLookahead (attack, delay);
                }
            }

            for (int k = 0; k < 3; ++k)
                for (int j = start; j < start + block; ++j)
                    expected[k].push_back (bySample[k].gainFor (peaks[k][(size_t) j]));

            if (sideBySide)
            {
                Limiter* limiters[3] = { &byBlock[0], &byBlock[1], &byBlock[2] };
                const float* in[3] = { peaks[0].data() + start, peaks[1].data() + start, peaks[2].data() + start };
                float* out[3] = { gains[0].data() + start, gains[1].data() + start, gains[2].data() + start };
                Limiter::gainsSideBySide (limiters, in, out, 3, block);
            }
            else
            {
                for (int k = 0; k < 3; ++k)
                    byBlock[k].gainsFor (peaks[k].data() + start, gains[k].data() + start, block);
            }
        }

        expectSameRuns (byBlock, gains, bySample, expected, 3, 0.5f);
    }
}
} // namespace

namespace
{
TEST_P (LimiterAtEachLevel, LimitersInLanesMatchSampleBySampleThroughReleaseChanges)
{
    // Two or three limiters side by side share SIMD lanes while their lookaheads are equal.
    // Release times and slow-downs change between blocks, per limiter, so that the lanes refresh
    // their release at different samples and restart their groups; a stretch with unequal
    // lookaheads takes the scalar loops. Every gain and the state after must match gainFor.
    const int length = 40000;

    for (int count : { 2, 3 })
    {
        SCOPED_TRACE (count);
        std::vector<float> peaks[3];
        Limiter bySample[3], byBlock[3];

        for (int k = 0; k < count; ++k)
        {
            peaks[k] = peakyNoise (length, 40 + k);

            for (auto* l : { &bySample[k], &byBlock[k] })
            {
                prepare (*l, 192000.0, 900, 1);
                l->setLookahead (300, 400);
                l->threshold = 0.5f + 0.1f * (float) k;
                l->setRelease (5.0f, 0.9f);
            }
        }

        std::vector<float> expected[3], gains[3];
        juce::Random random (count);
        int block = 0;

        for (int start = 0; start < length; start += block, block = 1 + random.nextInt (2000))
        {
            block = std::min (block, length - start);
            const int change = random.nextInt (6);

            for (int k = 0; k < count; ++k)
            {
                const float ms = 1.0f + 80.0f * random.nextFloat(), adaptive = random.nextFloat();
                // Unequal lookaheads from 12000 to 16000, equal ones elsewhere.
                const int attack = 100 + 50 * (start / 4000) + (start >= 12000 && start < 16000 ? 7 * k : 0);

                for (auto* l : { &bySample[k], &byBlock[k] })
                {
                    if (change == 0 || change == k + 1)
                        l->setRelease (ms, adaptive);

                    l->setLookahead (attack, attack + 60);
                }
            }

            Limiter* limiters[3] = { &byBlock[0], &byBlock[1], &byBlock[2] };
            const float* in[3] {};
            float* out[3] {};

            for (int k = 0; k < count; ++k)
            {
                for (int j = start; j < start + block; ++j)
                    expected[k].push_back (bySample[k].gainFor (peaks[k][(size_t) j]));

                gains[k].resize ((size_t) (start + block));
                in[k] = peaks[k].data() + start;
                out[k] = gains[k].data() + start;
            }

            Limiter::gainsSideBySide (limiters, in, out, count, block);
        }

        expectSameRuns (byBlock, gains, bySample, expected, count, 0.3f);
    }
}
} // namespace

namespace
{
TEST_P (LimiterAtEachLevel, LinkedLimiterTakingTheChannelsMinimaMatchesItRunAlone)
{
    // A linked limiter first runs alone (link 100 %), then beside two channel limiters that took
    // its gain state (partial link), where its minima come from theirs, then alone again. Blocks
    // short and long, a lookahead change on all three while they run side by side: its gains
    // must match the same limiter run alone on the larger peak of the two channels, to the bit.
    const int length = 36000;
    auto left = peakyNoise (length, 51), right = peakyNoise (length, 52);
    std::vector<float> largest ((size_t) length);

    for (size_t j = 0; j < largest.size(); ++j)
    {
        // Each channel in turn the louder one.
        const bool leftLouder = (j / 700) % 2 == 0;
        left[j] *= leftLouder ? 1.5f : 0.7f;
        right[j] *= leftLouder ? 0.7f : 1.5f;
        largest[j] = std::max (std::abs (left[j]), std::abs (right[j]));
    }

    Limiter reference, linked, channels[2];

    for (auto* l : { &reference, &linked, &channels[0], &channels[1] })
    {
        prepare (*l, 192000.0, 900, 1);
        l->setLookahead (300, 800); // targets wait 500 samples
        l->threshold = 0.7f;
        l->setRelease (30.0f, 0.8f);
    }

    std::vector<float> expected, gains ((size_t) length), own[2];
    juce::Random random (8);
    bool joined = false, changed = false;

    for (int start = 0, block = 0; start < length; start += block)
    {
        // Blocks down to a few samples take the sample-by-sample path.
        block = std::min (length - start, random.nextBool() ? 1 + random.nextInt (12) : 100 + random.nextInt (3000));
        const bool partial = start >= 8000 && start < 28000;

        if (partial && ! joined)
            for (auto& c : channels)
                c.copyGainStateFrom (linked);

        joined = partial;

        if (start >= 18000 && ! changed)
        {
            changed = true;

            for (auto* l : { &reference, &linked, &channels[0], &channels[1] })
                l->setLookahead (180, 350);
        }

        for (int j = start; j < start + block; ++j)
            expected.push_back (reference.gainFor (largest[(size_t) j]));

        if (! partial)
        {
            linked.gainsFor (largest.data() + start, gains.data() + start, block);
            continue;
        }

        for (auto& o : own)
            o.resize ((size_t) block);

        for (int j = 0; j < block; ++j)
        {
            own[0][(size_t) j] = std::abs (left[(size_t) (start + j)]);
            own[1][(size_t) j] = std::abs (right[(size_t) (start + j)]);
        }

        Limiter* limiters[3] = { &linked, &channels[0], &channels[1] };
        const float* in[3] = { largest.data() + start, own[0].data(), own[1].data() };
        float* out[3] = { gains.data() + start, own[0].data(), own[1].data() };
        Limiter::gainsSideBySide (limiters, in, out, 3, block, true);
    }

    EXPECT_EQ (gains, expected);
    EXPECT_EQ (linked.getDepthDb(), reference.getDepthDb());
    EXPECT_LT (*std::min_element (gains.begin(), gains.end()), 0.3f);
}
} // namespace
