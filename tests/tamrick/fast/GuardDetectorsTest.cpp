#include "tamrick/fast/GuardDetectors.h"

#include "support/EachLevel.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <utility>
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
                              const std::vector<int>& blocks, float threshold, bool bandLimited)
{
    GuardDetectors d;
    d.prepare ({ 48000.0, 512, 2 });
    d.setBandLimited (bandLimited);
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
    // its estimates could not reach it, so only estimates that reach it must agree. The band-
    // limited sets go through the same paths.
    for (const auto& [threshold, bandLimited] :
         { std::pair { 0.0f, false }, std::pair { 0.9f, false }, std::pair { 0.0f, true }, std::pair { 0.9f, true } })
    {
        const auto grouped = estimates (left, right, { 512 }, threshold, bandLimited);
        int reaching = 0;

        for (const auto& blocks : splits)
        {
            SCOPED_TRACE (testing::Message() << "threshold " << threshold << (bandLimited ? ", band-limited" : "")
                                             << ", first block " << blocks.front());
            const auto other = estimates (left, right, blocks, threshold, bandLimited);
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

TEST (GuardDetectors, NoBlockIsSkippedWhereAnEstimateReachesTheThreshold)
{
    // The window that drives one phase hardest (each sample the sign of its tap) gives an
    // estimate of the phase's absolute sum; with the threshold just under it, the block's peak
    // times the bound must not rule it out. For every phase of the wide and least-squares sets,
    // as they are and band-limited.
    for (bool bandLimited : { false, true })
    {
        for (bool top : { false, true })
        {
            for (int p = 1; p < 8; ++p)
            {
                SCOPED_TRACE (testing::Message()
                              << (bandLimited ? "band-limited, " : "") << (top ? "top" : "wide") << " phase " << p);
                GuardDetectors d;
                d.prepare ({ 48000.0, 128, 2 });
                d.setBandLimited (bandLimited);

                // Sample 100's wide window starts at block sample 37, its top window at 5.
                std::vector<float> x (128, 0.0f);
                double sum = 0.0;
                const int rows = top ? GuardDetectors::topTaps : 64, first = top ? 5 : 37;

                for (int r = 0; r < rows; ++r)
                {
                    const float c = top ? d.top8x96[r][p] : d.kaiser8x64[r][p];
                    x[(size_t) (first + r)] = c > 0.0f ? 1.0f : (c < 0.0f ? -1.0f : 0.0f);
                    sum += std::abs ((double) c);
                }

                d.process (0, x.data(), 128, (float) (0.999 * sum));
                EXPECT_GE (d.peaks[2 * 100], 0.998 * sum);
            }
        }
    }
}
