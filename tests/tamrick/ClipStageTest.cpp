#include "tamrick/ClipStage.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace
{
using tamrick::ClipLowPass;
using tamrick::ClipStage;
constexpr double pi = 3.14159265358979323846;

// Prepares the stage for a base rate and applies an oversampling stage.
void setUp (ClipStage& stage, double fs, int stageIndex)
{
    stage.prepare ({ fs, 16, 2 });
    stage.setOversampling (stageIndex);
}

// Runs one channel through the stage in blocks; the mix starts at its target.
std::vector<float> runStage (ClipStage& stage, std::vector<float> x, bool loud, int block = 256)
{
    bool first = true;
    for (size_t pos = 0; pos < x.size(); pos += (size_t) block)
    {
        float* channels[] = { x.data() + pos };
        stage.process (channels, 1, (int) std::min ((size_t) block, x.size() - pos), loud, first);
        first = false;
    }
    return x;
}

std::vector<float> noise (size_t n, float level, int seed)
{
    juce::Random random (seed);
    std::vector<float> x (n);
    for (auto& s : x)
        s = (random.nextFloat() * 2.0f - 1.0f) * level;
    return x;
}

TEST (ClipStage, LowPassDesignAndItsDelays)
{
    // 48 kHz at 4x: the sections delay 7.55 samples at DC, the allpass 1.45 more, N = 9.
    const auto d = ClipLowPass::design (48000.0, 2);
    EXPECT_TRUE (d.enabled);
    EXPECT_NEAR (d.delay, 7.55, 0.005);
    EXPECT_EQ (d.wholeDelay, 9);
    EXPECT_NEAR ((1.0 - d.allpassCoefficient) / (1.0 + d.allpassCoefficient), 1.45, 0.005);
    EXPECT_EQ (d.delayBase, 3);

    struct Case
    {
        double fs;
        int stage;
        bool enabled;
        int wholeDelay, delayBase;
    };
    const Case cases[] = {
        { 32000.0, 0, false, 0, 0 }, { 32000.0, 4, false, 0, 0 }, { 39999.0, 2, false, 0, 0 },
        { 44100.0, 0, true, 1, 1 },  { 48000.0, 2, true, 9, 3 },
    };

    for (const auto& c : cases)
    {
        const auto x = ClipLowPass::design (c.fs, c.stage);
        EXPECT_EQ (x.enabled, c.enabled) << c.fs << " " << c.stage;
        EXPECT_EQ (x.wholeDelay, c.wholeDelay) << c.fs << " " << c.stage;
        EXPECT_EQ (x.delayBase, c.delayBase) << c.fs << " " << c.stage;
    }

    // N stays whole, 0.5 to 1.5 samples above the sections' delay, and fits the dry ring.
    for (double fs : { 40000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0 })
    {
        for (int stage = 0; stage <= 4; ++stage)
        {
            const auto x = ClipLowPass::design (fs, stage);
            EXPECT_GE (x.wholeDelay - x.delay, 0.5 - 1e-9) << fs << " " << stage;
            EXPECT_LE (x.wholeDelay - x.delay, 1.5 + 1e-9) << fs << " " << stage;
            EXPECT_LT (x.wholeDelay, ClipStage::ringSize);
            EXPECT_EQ (x.delayBase, (x.wholeDelay + (1 << stage) - 1) >> stage);
        }
    }
}

TEST (ClipStage, WithoutTheClipTheSignalIsOnlyDelayed)
{
    // Any style but Loud: the output is the input delayed by N, plus one sample with anti-aliasing.
    struct Case
    {
        double fs;
        int stage, delay;
    };
    const Case cases[] = {
        { 32000.0, 0, 1 },
        { 32000.0, 1, 1 },
        { 32000.0, 2, 0 },
        { 32000.0, 4, 0 },
        { 44100.0, 0, 2 },
        { 48000.0, 2, 9 },
        { 48000.0, 1, ClipLowPass::design (48000.0, 1).wholeDelay + 1 },
        { 96000.0, 4, ClipLowPass::design (96000.0, 4).wholeDelay },
    };

    // Blocks of one sample, short ones copied through the ring, ones that would wrap onto it,
    // and ones longer than the ring.
    for (const auto& c : cases)
    {
        for (int block : { 1, 100, 250, 1000 })
        {
            SCOPED_TRACE (testing::Message() << c.fs << " stage " << c.stage << " blocks of " << block);
            ClipStage stage;
            setUp (stage, c.fs, c.stage);
            EXPECT_EQ (stage.getLatency(), c.delay);

            const auto x = noise (2000, 3.0f, c.stage + 1);
            const auto y = runStage (stage, x, false, block);

            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_EQ (y[i], i >= (size_t) c.delay ? x[i - (size_t) c.delay] : 0.0f) << i;
        }
    }
}

// Steady-state gain of the stage for a sine at frequency f (oversampled rate).
double sineGain (double fs, int stage, double f, float level, bool loud)
{
    ClipStage s;
    setUp (s, fs, stage);
    const double rate = fs * (1 << stage);
    std::vector<float> x (16384);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = level * (float) std::sin (2.0 * pi * f / rate * (double) i);

    // Amplitude by a least-squares fit of a sine and a cosine to the settled half.
    const auto y = runStage (s, x, loud);
    double ss = 0.0, cc = 0.0, sc = 0.0, ys = 0.0, yc = 0.0;
    for (size_t i = 8192; i < y.size(); ++i)
    {
        const double sn = std::sin (2.0 * pi * f / rate * (double) i), cs = std::cos (2.0 * pi * f / rate * (double) i);
        ss += sn * sn;
        cc += cs * cs;
        sc += sn * cs;
        ys += y[i] * sn;
        yc += y[i] * cs;
    }
    const double det = ss * cc - sc * sc;
    return std::hypot ((ys * cc - yc * sc) / det, (yc * ss - ys * sc) / det) / level;
}

TEST (ClipStage, PostClipLowPassCutsAboveTheAudioBand)
{
    // A digital 8th-order Butterworth: |H|^2 = 1 / (1 + (tan(pi f / R) / tan(pi fc / R))^16), so
    // -3 dB at the cut-off (20 kHz up to 50 kHz, 23.5 kHz above) and flat below. The level stays
    // under the knee: no clipping.
    struct Case
    {
        double fs;
        int stage;
        double cutoff;
    };
    const Case cases[] = { { 44100.0, 0, 20000.0 },
                           { 48000.0, 2, 20000.0 },
                           { 50000.0, 1, 20000.0 },
                           { 96000.0, 1, 23500.0 },
                           { 96000.0, 4, 23500.0 } };

    for (const auto& c : cases)
    {
        const double rate = c.fs * (1 << c.stage);

        for (double f : { 1000.0, 15000.0, c.cutoff, 1.3 * c.cutoff, 2.0 * c.cutoff })
        {
            if (f >= 0.48 * rate)
                continue;

            SCOPED_TRACE (testing::Message() << c.fs << " stage " << c.stage << " at " << f << " Hz");
            const double ratio = std::tan (pi * f / rate) / std::tan (pi * c.cutoff / rate);
            const double expectedDb = -10.0 * std::log10 (1.0 + std::pow (ratio, 16.0));
            const double measuredDb = 20.0 * std::log10 (sineGain (c.fs, c.stage, f, 0.5f, true));
            EXPECT_NEAR (measuredDb, expectedDb, std::max (0.01, std::abs (expectedDb) * 0.01));
        }
    }
}

TEST (ClipStage, ClippedAndDryPathsStayAligned)
{
    // Below the knee the clipped path is only filtered: at low frequencies it must match the
    // delayed dry path sample for sample, so the 20 ms cross-fade neither combs nor shifts.
    for (auto [fs, stageIndex] : { std::pair { 44100.0, 0 }, { 48000.0, 1 }, { 48000.0, 2 }, { 96000.0, 3 } })
    {
        SCOPED_TRACE (testing::Message() << fs << " stage " << stageIndex);
        const double rate = fs * (1 << stageIndex);
        std::vector<float> x (8192);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 0.6f * (float) std::sin (2.0 * pi * 500.0 / rate * (double) i);

        ClipStage wet, dry;
        setUp (wet, fs, stageIndex);
        setUp (dry, fs, stageIndex);
        const auto a = runStage (wet, x, true);
        const auto b = runStage (dry, x, false);

        float worst = 0.0f;
        for (size_t i = 4096; i < x.size(); ++i)
            worst = std::max (worst, std::abs (a[i] - b[i]));
        EXPECT_LT (worst, 1e-4f);
    }
}

TEST (ClipStage, LoudSteadyInputSettlesOnTheClipCurve)
{
    for (auto [fs, stageIndex] :
         { std::pair { 32000.0, 0 }, { 32000.0, 3 }, { 44100.0, 0 }, { 48000.0, 2 }, { 96000.0, 4 } })
    {
        for (float level : { 0.5f, 1.0f, 3.0f, -6.0f })
        {
            SCOPED_TRACE (testing::Message() << fs << " stage " << stageIndex << " level " << level);
            ClipStage stage;
            setUp (stage, fs, stageIndex);
            const auto y = runStage (stage, std::vector<float> (3000, level), true);
            EXPECT_NEAR (y.back(), tamrick::SoftClipResidual::clip ((double) level), 2e-5);
        }
    }
}

TEST (ClipStage, SwitchingLoudInAndOutFadesOver20ms)
{
    ClipStage stage;
    const double fs = 48000.0;
    setUp (stage, fs, 2);
    const int ramp = (int) std::lround (0.02 * fs * 4); // oversampled samples of a full swing

    std::vector<float> x (64, 0.1f);
    float* channels[] = { x.data() };
    stage.process (channels, 1, 64, false, true);
    EXPECT_EQ (stage.getMix(), 0.0f);

    int samples = 0;
    while (stage.getMix() < 1.0f && samples < 2 * ramp)
    {
        stage.process (channels, 1, 1, true, false);
        ++samples;

        if (samples == ramp / 2)
        {
            EXPECT_NEAR (stage.getMix(), 0.5f, 1e-3f);
        }
    }
    EXPECT_NEAR (samples, ramp, 2);

    samples = 0;
    while (stage.getMix() > 0.0f && samples < 2 * ramp)
    {
        stage.process (channels, 1, 1, false, false);
        ++samples;
    }
    EXPECT_NEAR (samples, ramp, 2);

    // After a reset the mix jumps.
    stage.process (channels, 1, 1, true, true);
    EXPECT_EQ (stage.getMix(), 1.0f);
}

TEST (ClipStage, StereoChannelsAreIndependent)
{
    ClipStage stereo, left, right;
    for (auto* s : { &stereo, &left, &right })
        setUp (*s, 48000.0, 1);

    auto l = noise (3000, 2.0f, 1), r = noise (3000, 0.5f, 2);
    const auto expectedL = runStage (left, l, true), expectedR = runStage (right, r, true);

    for (size_t pos = 0; pos < l.size(); pos += 256)
    {
        float* channels[] = { l.data() + pos, r.data() + pos };
        stereo.process (channels, 2, (int) std::min ((size_t) 256, l.size() - pos), true, pos == 0);
    }

    EXPECT_EQ (l, expectedL);
    EXPECT_EQ (r, expectedR);
}

TEST (ClipStage, BlockSizeDoesNotChangeTheResult)
{
    // Blocks longer than the scratch are run piece by piece with the same result; outside Loud
    // the delay-matched dry path alone moves long blocks at once and short ones sample by sample.
    for (bool loud : { true, false })
    {
        for (auto [fs, stageIndex] : { std::pair { 48000.0, 0 }, { 48000.0, 2 }, { 32000.0, 1 }, { 96000.0, 4 } })
        {
            SCOPED_TRACE (testing::Message() << fs << " stage " << stageIndex << (loud ? " Loud" : " Transparent"));
            ClipStage whole, pieces;
            whole.prepare ({ fs, 6, 2 });    // 96 oversampled samples of scratch
            pieces.prepare ({ fs, 256, 2 }); // 4096
            for (auto* s : { &whole, &pieces })
                s->setOversampling (stageIndex);

            const auto x = noise (3000, 2.5f, stageIndex + 7);
            auto a = x, b = x;
            float* one[] = { a.data() };
            whole.process (one, 1, 3000, loud, true);

            for (size_t pos = 0; pos < b.size(); pos += 37)
            {
                float* piece[] = { b.data() + pos };
                pieces.process (piece, 1, (int) std::min ((size_t) 37, b.size() - pos), loud, pos == 0);
            }

            EXPECT_EQ (a, b);
        }
    }
}

TEST (ClipStage, ResetSilencesTheDelayPaths)
{
    ClipStage stage;
    setUp (stage, 48000.0, 2);
    runStage (stage, noise (1000, 2.0f, 3), true);
    stage.reset();

    for (float y : runStage (stage, std::vector<float> (300, 0.0f), true))
        ASSERT_EQ (y, 0.0f);
}

TEST (ClipStage, ProcessingDoesNotAllocate)
{
    ClipStage stage;
    auto l = noise (512, 2.0f, 4), r = noise (512, 2.0f, 5);
    float* channels[] = { l.data(), r.data() };

    velto::test::ScopedAllocationCounter counter;
    for (int k = 0; k <= 4; ++k)
    {
        stage.setOversampling (k); // prepared at 44.1 kHz
        stage.process (channels, 2, 512, true, false);
        stage.process (channels, 2, 512, false, false);
    }
    stage.reset();
    EXPECT_EQ (counter.count(), 0);
}
} // namespace

namespace
{
/**
    The clip stage written out sample by sample, one channel, with every path running all the
    time: the clipper (anti-aliased at factors 1 and 2), the four sections rounded to float
    between them, the allpass, the dry ring and the 20 ms mix.
*/
class ReferenceClipStage
{
public:
    ReferenceClipStage (double fs, int stage)
        : design (ClipLowPass::design (fs, stage)), antiAliased ((1 << stage) < 3),
          mixStep ((float) (1.0 / (0.02 * fs * (1 << stage))))
    {
    }

    float process (float x, bool loud)
    {
        const float target = loud ? 1.0f : 0.0f;
        mix = mix < target ? std::min (mix + mixStep, target) : std::max (mix - mixStep, target);

        float wet, dryInput;

        if (antiAliased)
        {
            const float previous = delayed;
            delayed = x;
            wet = shaper.process (0, x) + previous;
            dryInput = previous;
        }
        else
        {
            wet = tamrick::SoftClipResidual::clip (x);
            dryInput = x;
        }

        double in = wet;

        for (int s = 0; s < ClipLowPass::numSections; ++s)
        {
            const auto& q = design.sections[(size_t) s];
            const double out = q.b0 * in + state[s][0];
            state[s][0] = q.b1 * in - q.a1 * out + state[s][1];
            state[s][1] = q.b2 * in - q.a2 * out;
            in = (double) (float) out;
        }

        const float lp = (float) in;
        const float ap = design.allpassCoefficient * (lp - apOut) + apIn;
        apIn = lp;
        apOut = ap;

        ring[index] = dryInput;
        const float dry = ring[(index - design.wholeDelay) & 255];
        index = (index + 1) & 255;
        return mix >= 1.0f ? ap : dry + (ap - dry) * mix;
    }

private:
    ClipLowPass::Design design;
    bool antiAliased;
    float mixStep, mix = 0.0f, delayed = 0.0f, apIn = 0.0f, apOut = 0.0f;
    velto::Adaa2Shaper<tamrick::SoftClipResidual> shaper;
    double state[ClipLowPass::numSections][2] {};
    float ring[256] {};
    int index = 0;
};

TEST (ClipStage, SwitchingStylesMatchesTheAlwaysRunningPaths)
{
    // While the mix rests at 0 the clipped path is idle and is rebuilt from the dry history
    // when Loud returns; the result matches paths that never stopped.
    for (auto [fs, stageIndex] : { std::pair { 48000.0, 0 }, { 44100.0, 1 }, { 48000.0, 2 }, { 96000.0, 4 } })
    {
        SCOPED_TRACE (testing::Message() << fs << " stage " << stageIndex);
        const int factor = 1 << stageIndex;
        const int length = (int) (0.4 * fs) * factor;
        auto x = noise ((size_t) length, 1.6f, 9);

        for (int i = 0; i < length; ++i)
            x[(size_t) i] += (float) std::sin (2.0 * pi * 300.0 * i / (fs * factor));

        // Loud, then the other styles long enough for the mix to rest at 0, then Loud again;
        // the stage changes style at block boundaries.
        const int block = 64 * factor;
        const int quarter = length / 4 / block * block;
        const auto loudAt = [&] (int i) { return i < quarter || i >= 2 * quarter; };

        ReferenceClipStage reference (fs, stageIndex);
        std::vector<float> expected ((size_t) length);

        for (int i = 0; i < length; ++i)
            expected[(size_t) i] = reference.process (x[(size_t) i], loudAt (i));

        ClipStage stage;
        setUp (stage, fs, stageIndex);
        double worst = 0.0;

        for (int pos = 0; pos < length; pos += block)
        {
            float* channels[] = { x.data() + pos };
            stage.process (channels, 1, std::min (block, length - pos), loudAt (pos), false);
        }

        for (int i = 0; i < length; ++i)
            worst = std::max (worst, (double) std::abs (x[(size_t) i] - expected[(size_t) i]));

        // Bit for bit once the rebuilt filter has forgotten its start; at 16x a trace is left.
        EXPECT_LT (worst, 1e-5);
    }
}
} // namespace
