// Settings that change while the host sends short blocks: the chain must apply each change at
// the first sample after it, whatever the block size, also when a setting moves for a single
// call and moves back.

#include "ChainTesting.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamrick::test;

struct Change
{
    int at; // sample index, a multiple of every block size compared
    const char* id;
    float value;
};

TEST (ChainSettingChanges, AppliedAtTheSameSampleForAnyBlockSize)
{
    constexpr double rate = 48000.0;
    const Change changes[] = {
        { 4000, "release", 300.0f },     // out for a hundred samples,
        { 4100, "release", 80.0f },      // and back
        { 6000, "release", 1.0f },       // automatic
        { 8000, "style", 1.0f },         // out for a hundred samples,
        { 8100, "style", 0.0f },         // and back
        { 10000, "release", 120.0f },    // manual again
        { 12000, "lookahead", 3.0f },    // a latency change with the duck
        { 16000, "oversampling", 3.0f }, // the same for the stage
        { 20000, "link", 50.0f },        // channel limiters join
        { 22000, "gain", 6.0f },         // a smoothed change
        { 24000, "style", 2.0f },        // the soft clip joins
    };

    auto input = drums (rate, 30000);

    for (auto& channel : input)
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] += 0.2f * std::sin ((float) i * 0.013f);

    Signal reference;

    for (int blockSize : { 100, 1, 20 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
        Rig rig (rate, 512, { { "gain", 12.0f } });
        const auto output = rig.run (input, blockSize, [&] (int first) {
            for (const auto& change : changes)
                if (change.at >= first && change.at < first + blockSize)
                    setParameter (rig.processor, change.id, change.value);
        });

        if (reference.empty())
        {
            reference = output;
            continue;
        }

        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < output[c].size(); ++i)
                ASSERT_EQ (output[c][i], reference[c][i]) << "channel " << c << ", sample " << i;
    }
}

TEST (ChainSettingChanges, ReleaseChangeBetweenTwoOneSampleCallsReachesTheLimiter)
{
    // The same signal with the release changed at one sample, and without: the outputs part
    // right after it, so the change was not skipped as if nothing had moved.
    constexpr double rate = 48000.0;
    const auto input = drums (rate, 12000);
    Signal outputs[2];

    for (int changed = 0; changed < 2; ++changed)
    {
        Rig rig (rate, 512, { { "gain", 12.0f } });
        outputs[changed] = rig.run (input, 1, [&] (int first) {
            if (changed == 1 && first == 3000)
                setParameter (rig.processor, "release", 5.0f);
        });
    }

    EXPECT_TRUE (std::equal (outputs[0][0].begin(), outputs[0][0].begin() + 3000, outputs[1][0].begin()));
    EXPECT_FALSE (outputs[0][0] == outputs[1][0]);
}
} // namespace
