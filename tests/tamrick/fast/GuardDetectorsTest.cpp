#include "tamrick/fast/GuardDetectors.h"

#include "support/EachLevel.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

namespace
{
struct GuardDetectorsAtEachLevel : velto::test::AtEachLevel
{
};
VELTO_AT_EACH_LEVEL (GuardDetectorsAtEachLevel);

using tamrick::fast::GuardDetectors;

// Runs two channels through the detectors in blocks of the given lengths (repeated in turn);
// returns the estimates of both channels.
std::vector<float> estimates (const std::vector<float>& left, const std::vector<float>& right,
                              const std::vector<int>& blocks, float threshold)
{
    GuardDetectors d;
    d.prepare ({ 48000.0, 512, 2 });
    std::vector<float> out;

    for (size_t pos = 0, k = 0; pos < left.size(); ++k)
    {
        const int n = (int) std::min ((size_t) blocks[k % blocks.size()], left.size() - pos);
        d.process (0, left.data() + pos, n, threshold);
        d.process (1, right.data() + pos, n, threshold);
        out.insert (out.end(), d.peaks.begin(), d.peaks.begin() + 2 * n);
        d.shiftHistory (0, n);
        d.shiftHistory (1, n);
        pos += (size_t) n;
    }

    return out;
}

TEST_P (GuardDetectorsAtEachLevel, OneSampleEstimatesEqualTheGroupedOnesBitForBit)
{
    // Noise with loud bursts on two different channels, and quiet stretches that the estimates
    // skip. Blocks of 512 go sixteen (or eight) at a time, 8 through the eight-lane groups, 1 and
    // the odd splits one sample at a time or mixed, through windows kept open between blocks.
    juce::Random random (19);
    std::vector<float> left (6000), right (6000);

    for (size_t i = 0; i < left.size(); ++i)
    {
        const float burst = (i / 700) % 2 == 0 ? 1.0f : 0.05f;
        const float quiet = (i / 1500) % 2 == 0 ? 1.0f : 0.01f;
        left[i] = (random.nextFloat() * 2.0f - 1.0f) * burst * quiet;
        right[i] = (random.nextFloat() * 2.0f - 1.0f) * (1.05f - burst) * quiet;
    }

    const std::vector<std::vector<int>> splits { { 8 }, { 1 }, { 3, 1, 24, 7, 17, 1, 40 }, { 5, 2, 300, 1 } };

    // Threshold 0 computes every estimate; with a threshold, a quiet block gives zeros where
    // its estimates could not reach it, so only estimates that reach it must agree.
    for (float threshold : { 0.0f, 0.9f })
    {
        const auto grouped = estimates (left, right, { 512 }, threshold);
        int reaching = 0;

        for (const auto& blocks : splits)
        {
            SCOPED_TRACE (testing::Message() << "threshold " << threshold << " first block " << blocks.front());
            const auto other = estimates (left, right, blocks, threshold);
            ASSERT_EQ (grouped.size(), other.size());

            for (size_t i = 0; i < grouped.size(); ++i)
            {
                if (threshold > 0.0f && grouped[i] < threshold && other[i] < threshold)
                    continue;

                ++reaching;
                ASSERT_EQ (grouped[i], other[i]) << "sample " << i / 2 << " channel " << i % 2;
            }
        }

        EXPECT_GT (reaching, 1000);
    }
}
} // namespace
