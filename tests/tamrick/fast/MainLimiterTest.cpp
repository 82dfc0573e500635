#include "tamrick/fast/MainLimiter.h"

#include "support/AllocationCounter.h"
#include "support/EachLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
struct MainLimiterAtEachLevel : velto::test::AtEachLevel
{
};
VELTO_AT_EACH_LEVEL (MainLimiterAtEachLevel);

using tamrick::fast::MainLimiter;

constexpr double baseRate = 48000.0;
constexpr int block = 64; // base-rate samples per call

struct Output
{
    std::vector<float> left, right, sampleGain;
};

// Runs two oversampled channels through the stage in blocks of `block` base-rate samples.
Output run (MainLimiter& stage, int factor, std::vector<float> left, std::vector<float> right, bool automatic = false)
{
    Output out;
    const int length = (int) left.size() / factor;
    out.sampleGain.resize ((size_t) length);

    for (int i = 0; i < length; i += block)
    {
        float* channels[] = { left.data() + i * factor, right.data() + i * factor };
        stage.process (channels, 2, block, automatic, 1.0f, out.sampleGain.data() + i);
    }

    out.left = std::move (left);
    out.right = std::move (right);
    return out;
}

MainLimiter makeStage (int stage, int attack, int delay, float link)
{
    MainLimiter m;
    m.prepare ({ baseRate, block, 2 });
    m.setOversampling (stage);
    m.setLookahead (attack, delay);
    m.setRelease (50.0f, 0.0f);
    m.setLink (link, true);
    return m;
}

TEST (MainLimiter, ReportedLatencyIsWhereAnImpulseComesOut)
{
    struct Case
    {
        int stage, attack, delay;
    };
    const Case cases[] = { { 0, 2, 2 }, { 0, 40, 108 }, { 2, 200, 432 }, { 4, 1000, 1731 }, { 4, 5000, 5775 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "stage " << c.stage << ", " << c.attack << "/" << c.delay);
        const int factor = 1 << c.stage;
        auto m = makeStage (c.stage, c.attack, c.delay, 1.0f);
        EXPECT_EQ (m.getLatency(), c.delay);

        const int baseLength = (c.delay / factor / block + 2) * block;
        std::vector<float> left ((size_t) (baseLength * factor), 0.0f);
        auto right = left;
        left[10] = 0.5f;
        right[10] = -0.25f;
        const auto out = run (m, factor, left, right);

        EXPECT_EQ (out.left[(size_t) (10 + c.delay)], 0.5f);
        EXPECT_EQ (out.right[(size_t) (10 + c.delay)], -0.25f);
    }
}

TEST (MainLimiter, LinkDecidesWhetherOneChannelsPeakReducesTheOther)
{
    // A loud left channel over a quiet right one: linked, both get the left's gain; unlinked,
    // the right channel passes untouched.
    const int factor = 4, length = 8192 * factor;
    std::vector<float> left ((size_t) length), right ((size_t) length);

    for (int j = 0; j < length; ++j)
    {
        left[(size_t) j] = 2.0f * (float) std::sin (0.01 * j);
        right[(size_t) j] = 0.3f * (float) std::sin (0.013 * j);
    }

    for (float link : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (link);
        auto m = makeStage (2, 100, 300, link);
        const auto out = run (m, factor, left, right);

        float leftPeak = 0.0f, rightPeak = 0.0f;
        for (int j = length / 2; j < length; ++j)
        {
            leftPeak = std::max (leftPeak, std::abs (out.left[(size_t) j]));
            rightPeak = std::max (rightPeak, std::abs (out.right[(size_t) j]));
        }

        EXPECT_LE (leftPeak, 1.0f);
        EXPECT_GT (leftPeak, 0.95f);

        if (link >= 1.0f)
            EXPECT_LT (rightPeak, 0.16f); // about 0.3 / 2
        else
            EXPECT_NEAR (rightPeak, 0.3f, 0.001f);

        // The readout takes the smaller of the two channels' gains.
        EXPECT_NEAR (*std::min_element (out.sampleGain.begin() + 4096, out.sampleGain.end()), 0.5f, 0.01f);
    }
}

TEST (MainLimiter, ProcessingAndSettingsDoNotAllocate)
{
    auto m = makeStage (3, 300, 800, 0.5f);
    std::vector<float> left ((size_t) (block * 8)), right (left.size()), gains ((size_t) block);

    for (size_t j = 0; j < left.size(); ++j)
        left[j] = right[j] = 3.0f * (float) std::sin (0.02 * (double) j);

    velto::test::ScopedAllocationCounter counter;

    for (int round = 0; round < 20; ++round)
    {
        float* channels[] = { left.data(), right.data() };
        m.setLink (round % 2 == 0 ? 0.3f : 1.0f, false);
        m.process (channels, 2, block, round % 3 == 0, 0.5f, gains.data());
    }

    m.setOversampling (4);
    m.setLookahead (100, 200);
    m.resetLimiters();
    m.reset();
    EXPECT_EQ (counter.count(), 0);
}
} // namespace

namespace
{
TEST_P (MainLimiterAtEachLevel, BlockSplitsGiveIdenticalResultsWithAutomaticReleaseAndAMovingLink)
{
    // Automatic release changes the release time at the end of each measuring interval, and
    // the link ramps between linked and per-channel limiting: any split of the same material
    // into blocks gives the same output and readouts, to the bit.
    const int factor = 4, length = 9000;
    std::vector<float> left ((size_t) (length * factor)), right (left.size());
    juce::Random random (3);

    for (size_t j = 0; j < left.size(); ++j)
    {
        const float burst = (j / 3000) % 2 == 0 ? 3.0f : 0.6f;
        left[j] = burst * (float) std::sin (0.003 * (double) j) + 0.2f * (random.nextFloat() - 0.5f);
        right[j] = 0.8f * (float) std::sin (0.0021 * (double) j) + 0.3f * (random.nextFloat() - 0.5f);
    }

    auto render = [&] (int blockSize) {
        MainLimiter m;
        m.prepare ({ baseRate, 512, 2 });
        m.setOversampling (2);
        m.setLookahead (150, 300);
        m.setRelease (50.0f, 0.0f);
        m.setLink (1.0f, true);
        Output out { left, right, std::vector<float> ((size_t) length) };

        for (int i = 0, n = 0; i < length; i += n)
        {
            // The link moves every 2000 base-rate samples, where a block then starts.
            if (i % 2000 == 0)
                m.setLink ((i / 2000) % 2 == 0 ? 0.4f : 1.0f, false);

            n = std::min ({ blockSize, length - i, 2000 - i % 2000 });
            float* channels[] = { out.left.data() + i * factor, out.right.data() + i * factor };
            m.process (channels, 2, n, true, 0.7f, out.sampleGain.data() + i);
        }

        return out;
    };

    const auto reference = render (500);

    for (int blockSize : { 1, 7, 100, 333 })
    {
        SCOPED_TRACE (blockSize);
        const auto out = render (blockSize);
        EXPECT_EQ (out.left, reference.left);
        EXPECT_EQ (out.right, reference.right);
        EXPECT_EQ (out.sampleGain, reference.sampleGain);
    }

    EXPECT_LT (*std::min_element (reference.sampleGain.begin(), reference.sampleGain.end()), 0.5f);
}
} // namespace

namespace
{
TEST_P (MainLimiterAtEachLevel, AfterAPartialLinkTheLinkedGainIsTheLinkedLimiterRunAlone)
{
    // The link goes from 100 % to 50 % and back, with a lookahead change while it is partial,
    // on material where each channel in turn is the louder one. Once the link is back at 100 %
    // the stage's gains must be those of one limiter that saw the larger channel all along.
    const int factor = 4, length = 12000;
    std::vector<float> left ((size_t) (length * factor)), right (left.size());
    juce::Random random (12);

    for (size_t j = 0; j < left.size(); ++j)
    {
        const double turn = std::sin (0.0004 * (double) j);
        left[j] = (float) ((1.2 + turn) * std::sin (0.05 * (double) j)) + 0.3f * (random.nextFloat() - 0.5f);
        right[j] = (float) ((1.2 - turn) * std::sin (0.031 * (double) j)) + 0.3f * (random.nextFloat() - 0.5f);
    }

    auto m = makeStage (2, 150, 300, 1.0f);
    m.setRelease (40.0f, 0.5f);

    tamrick::fast::Limiter alone;
    alone.setMaxLookahead (tamrick::fast::Limiter::mainStageLookahead (baseRate));
    alone.prepare ({ 16.0 * baseRate, block * 16, 2 });
    alone.setRate (factor * baseRate);
    alone.reset();
    alone.setLookahead (150, 300);
    alone.setRelease (40.0f, 0.5f);

    std::vector<float> sampleGain ((size_t) length), expected ((size_t) length), frameGains (block * factor);
    auto l = left, r = right;

    for (int i = 0, n = 0; i < length; i += n)
    {
        n = std::min ({ 1 + random.nextInt (block), length - i });

        // The link is set before every block, as the processor does: 50 % from the block that
        // holds sample 2000 to the one before the block that holds sample 7000.
        m.setLink (i + n > 2000 && i + n <= 7000 ? 0.5f : 1.0f, false);

        if (i <= 5000 && 5000 < i + n)
        {
            m.setLookahead (90, 280);
            alone.setLookahead (90, 280);
        }

        float* channels[] = { l.data() + i * factor, r.data() + i * factor };
        m.process (channels, 2, n, false, 1.0f, sampleGain.data() + i);

        std::vector<float> peaks ((size_t) (n * factor));
        for (int j = 0; j < n * factor; ++j)
            peaks[(size_t) j] =
                std::max (std::abs (left[(size_t) (i * factor + j)]), std::abs (right[(size_t) (i * factor + j)]));

        alone.gainsFor (peaks.data(), frameGains.data(), n * factor);

        for (int s = 0; s < n; ++s)
            expected[(size_t) (i + s)] =
                *std::min_element (frameGains.begin() + s * factor, frameGains.begin() + (s + 1) * factor);
    }

    // Until the link leaves 100 % and from well after its 50 ms ramp back.
    for (int i = 0; i < length; ++i)
    {
        if (i < 2000 || i >= 10000)
        {
            ASSERT_EQ (sampleGain[(size_t) i], expected[(size_t) i]) << i;
        }
    }

    EXPECT_LT (*std::min_element (expected.begin() + 10000, expected.end()), 0.8f);
}
} // namespace
