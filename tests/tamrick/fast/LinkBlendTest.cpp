#include "tamrick/fast/LinkBlend.h"

#include "support/EachLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
struct LinkBlendAtEachLevel : velto::test::AtEachLevel
{
};
VELTO_AT_EACH_LEVEL (LinkBlendAtEachLevel);

using tamrick::fast::blendLinkedGain;

TEST (LinkBlend, FollowsThePowerLaw)
{
    // Gains from unity down to -100 dB for both, links across the range.
    double worst = 0.0;

    for (double linkedDb = -100.0; linkedDb <= 0.0; linkedDb += 1.37)
    {
        for (double ownDb = -100.0; ownDb <= 0.0; ownDb += 2.11)
        {
            for (float link : { 0.0f, 0.013f, 0.25f, 0.5f, 0.77f, 0.999f })
            {
                const auto linked = (float) std::pow (10.0, linkedDb / 20.0);
                const auto own = (float) std::pow (10.0, ownDb / 20.0);
                const double exact = linked * std::pow ((double) own / linked, 1.0 - link);
                worst = std::max (worst, std::abs (blendLinkedGain (linked, own, link) / exact - 1.0));
            }
        }
    }

    // Float resolution of the exponent's product limits ratios of 100 dB to about 1e-6.
    EXPECT_LT (worst, 2e-6);
}

TEST_P (LinkBlendAtEachLevel, FramesAtOnceFollowThePowerLawToo)
{
    // The block form over the same table, in one call whose length is not a multiple of its
    // lanes, with full links, equal gains and zero gains among the frames.
    std::vector<float> linked, own, link;

    for (double linkedDb = -100.0; linkedDb <= 0.0; linkedDb += 1.37)
        for (double ownDb = -100.0; ownDb <= 0.0; ownDb += 2.11)
            for (float l : { 0.0f, 0.013f, 0.25f, 0.5f, 0.77f, 0.999f, 1.0f })
            {
                linked.push_back ((float) std::pow (10.0, linkedDb / 20.0));
                own.push_back ((float) std::pow (10.0, ownDb / 20.0));
                link.push_back (l);
            }

    for (auto [l, o] : { std::pair { 0.42f, 0.42f }, { 0.5f, 0.0f }, { 0.0f, 0.0f } })
    {
        linked.push_back (l);
        own.push_back (o);
        link.push_back (0.5f);
    }

    std::vector<float> out (linked.size());
    tamrick::fast::blendLinkedGains (linked.data(), own.data(), link.data(), out.data(), (int) out.size());
    double worst = 0.0;

    for (size_t j = 0; j < out.size(); ++j)
    {
        if (link[j] >= 1.0f || own[j] == linked[j] || own[j] == 0.0f || linked[j] == 0.0f)
        {
            const float expected = blendLinkedGain (linked[j], own[j], link[j]);
            EXPECT_TRUE (out[j] == expected || (std::isnan (out[j]) && std::isnan (expected))) << j;
            continue;
        }

        const double exact = linked[j] * std::pow ((double) own[j] / linked[j], 1.0 - link[j]);
        worst = std::max (worst, std::abs (out[j] / exact - 1.0));
    }

    EXPECT_LT (worst, 2e-6);
}

TEST (LinkBlend, FullLinkAndEqualGainsAreExact)
{
    EXPECT_EQ (blendLinkedGain (0.3f, 0.9f, 1.0f), 0.3f);
    EXPECT_EQ (blendLinkedGain (0.3f, 0.9f, 1.5f), 0.3f);
    EXPECT_EQ (blendLinkedGain (0.42f, 0.42f, 0.0f), 0.42f);
    EXPECT_NEAR (blendLinkedGain (0.25f, 1.0f, 0.0f), 1.0f, 2e-7f); // link 0: the channel's own
    EXPECT_NEAR (blendLinkedGain (0.25f, 1.0f, 0.5f), 0.5f, 2e-7f);
}
} // namespace
