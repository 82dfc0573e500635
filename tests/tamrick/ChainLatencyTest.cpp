// The latency the limiter reports, against where an impulse actually comes out.

#include "ChainTesting.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
using namespace tamrick::test;

/** Index of the largest magnitude in the channel. */
size_t peakIndex (const std::vector<float>& x)
{
    size_t best = 0;

    for (size_t i = 1; i < x.size(); ++i)
        if (std::abs (x[i]) > std::abs (x[best]))
            best = i;

    return best;
}

class ImpulseLatency : public testing::TestWithParam<double>
{
};

TEST_P (ImpulseLatency, ImpulseComesOutExactlyAtTheReportedLatency)
{
    const double rate = GetParam();
    constexpr int impulseAt = 100;
    constexpr float amplitude = 0.5f;

    Rig rig (rate, 512, { { "gain", 0.0f }, { "ceiling", 0.0f }, { "style", 0.0f } });

    for (float lookahead : { 0.1f, 0.37f, 1.5f, 3.3f, 5.0f })
    {
        for (int stage = 0; stage <= 4; ++stage)
        {
            SCOPED_TRACE ("lookahead " + std::to_string (lookahead) + " ms, stage " + std::to_string (stage));

            apply (rig.processor, { { "lookahead", lookahead }, { "oversampling", (float) stage } });
            rig.processor.prepareToPlay (rate, 512);

            const int latency = rig.processor.getLatencySamples();
            EXPECT_EQ (latency, expectedLatency (rate, lookahead, stage));
            EXPECT_EQ (rig.processor.latencyForCurrentParameters(), latency);

            Signal input = silence (impulseAt + latency + 256);
            input[0][impulseAt] = amplitude;
            input[1][impulseAt] = -amplitude;

            const auto output = rig.run (input, 512);

            // Oversampled, the path is band-limited: the impulse comes out a little lower and wider,
            // centred on the same sample, with all of its level at DC.
            for (int c = 0; c < 2; ++c)
            {
                const auto& out = output[(size_t) c];
                const auto at = peakIndex (out);
                EXPECT_EQ ((int) at, impulseAt + latency) << "channel " << c;
                EXPECT_NEAR (std::abs (out[at]), amplitude, stage == 0 ? 0.01f : 0.05f) << "channel " << c;
                EXPECT_NEAR (std::abs (std::accumulate (out.begin(), out.end(), 0.0)), amplitude, 0.001)
                    << "channel " << c;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, ImpulseLatency, testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& info) { return std::to_string ((int) info.param) + "Hz"; });

TEST (ChainLatency, WorkedValues)
{
    struct Case
    {
        double rate;
        float lookahead;
        int stage;
        int latency;
    };

    // 48 kHz defaults: 108 + 3 (N = 9 at 4x) + 68 + 88; 44.1 kHz Off: 99 + 1 + 0 + 88.
    const Case cases[] = {
        { 48000.0, 1.5f, 2, 267 },
        { 44100.0, 1.5f, 0, 188 },
        { 44100.0, 0.1f, 0, 7 + 1 + 88 },
        { 32000.0, 1.5f, 0, 72 + 88 }, // no low pass below 40 kHz
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.rate) + " Hz");
        Rig rig (c.rate, 256, { { "lookahead", c.lookahead }, { "oversampling", (float) c.stage } });
        EXPECT_EQ (rig.processor.getLatencySamples(), c.latency);
        EXPECT_EQ (rig.processor.latencyForCurrentParameters(), c.latency);
        EXPECT_NEAR (rig.processor.getTailLengthSeconds(), c.latency / c.rate, 1e-12);
    }
}

TEST (ChainLatency, ShortestLookaheadAtLowRates)
{
    // Below about 16.7 kHz the shortest lookahead asks the limiter for a delay under its
    // minimum of 2 samples without oversampling; the path, and the latency, grow by one.
    struct Case
    {
        double rate;
        float lookahead;
        int stage;
        int latency;
    };

    const Case cases[] = {
        { 8000.0, 0.1f, 0, 91 },  { 16000.0, 0.1f, 0, 91 }, { 16000.0, 0.1f, 1, 144 },
        { 22050.0, 0.1f, 0, 91 }, { 8000.0, 0.5f, 0, 94 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.rate) + " Hz, stage " + std::to_string (c.stage));
        Rig rig (c.rate, 256,
                 { { "lookahead", c.lookahead }, { "oversampling", (float) c.stage }, { "ceiling", 0.0f } });
        EXPECT_EQ (rig.processor.getLatencySamples(), c.latency);
        EXPECT_EQ (rig.processor.latencyForCurrentParameters(), c.latency);

        Signal input = silence (600);
        input[0][100] = input[1][100] = 0.5f;
        EXPECT_EQ ((int) peakIndex (rig.run (input)[0]), 100 + c.latency);
    }
}

TEST (ChainLatency, ParameterAnswerFollowsEveryTrueSetting)
{
    // Asked before the change is applied, the answer equals what processing reports afterwards.
    Rig rig (48000.0);

    for (int stage : { 4, 0, 3, 1, 2 })
    {
        setParameter (rig.processor, "oversampling", (float) stage);
        const int answer = rig.processor.latencyForCurrentParameters();
        rig.run (silence (48000 / 10));
        EXPECT_EQ (rig.processor.getLatencySamples(), answer) << "stage " << stage;
        EXPECT_EQ (answer, expectedLatency (48000.0, 1.5f, stage));
    }
}
} // namespace
