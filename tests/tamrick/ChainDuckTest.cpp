// Changes of Lookahead and True Peak while audio runs: the output fades out, stays silent for
// the new latency, fades back in, and then lines up with the new latency; nothing else changes
// the latency, and while bypassed a change applies at once.

#include "ChainTesting.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamrick::test;

constexpr double rate = 48000.0;
constexpr int fadeSamples = 240; // 5 ms
constexpr int changeAt = 8192;   // a block boundary for every block size used here
constexpr float alignTolerance = 2e-5f;

Signal tones (int length)
{
    Signal s = silence (length);

    for (int i = 0; i < length; ++i)
    {
        s[0][(size_t) i] = (float) (0.1 * std::sin (2.0 * pi * 1000.0 * i / rate));
        s[1][(size_t) i] = (float) (0.08 * std::sin (2.0 * pi * 1300.0 * i / rate + 0.5));
    }

    return s;
}

bool silentAt (const Signal& s, size_t i)
{
    return s[0][i] == 0.0f && s[1][i] == 0.0f;
}

/** The first sample index in [from, to) where out differs from in delayed by latency times gain(i), or -1. */
int firstMisaligned (
    const Signal& out, const Signal& in, int latency, int from, int to,
    const std::function<float (int)>& gain = [] (int) { return 1.0f; })
{
    for (int i = from; i < to; ++i)
        for (size_t c = 0; c < 2; ++c)
            if (! (std::abs (out[c][(size_t) i] - in[c][(size_t) (i - latency)] * gain (i)) <= alignTolerance))
                return i;

    return -1;
}

struct DuckCase
{
    const char* name;
    Settings before, after;
};

class LatencyDuck : public testing::TestWithParam<DuckCase>
{
};

TEST_P (LatencyDuck, FadesOutHoldsSilenceForTheNewLatencyAndFadesIn)
{
    const auto& param = GetParam();
    const int length = 24000;
    const auto input = tones (length);
    Signal reference;

    for (int blockSize : { 512, 1, 64, 4096 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (blockSize));

        Rig rig (rate, 512, param.before);
        const int before = rig.processor.getLatencySamples();
        const auto output = rig.run (input, blockSize, [&] (int start) {
            if (start == changeAt)
                apply (rig.processor, param.after);
        });
        const int after = rig.processor.getLatencySamples();
        ASSERT_NE (before, after);
        EXPECT_EQ (after, rig.processor.latencyForCurrentParameters());

        // Before the change: the input delayed by the old latency.
        EXPECT_EQ (firstMisaligned (output, input, before, before + 100, changeAt), -1);

        // A raised-cosine fade out from the change on.
        int silenceStart = changeAt;
        while (silenceStart < length && ! silentAt (output, (size_t) silenceStart))
            ++silenceStart;

        EXPECT_GE (silenceStart - changeAt, fadeSamples - 1);
        EXPECT_LE (silenceStart - changeAt, fadeSamples);

        const auto fadeOut = [&] (int i) {
            return 0.5f - 0.5f * std::cos (3.1415927f * (1.0f - (float) (i - changeAt + 1) / fadeSamples));
        };
        EXPECT_EQ (firstMisaligned (output, input, before, changeAt, silenceStart - 1, fadeOut), -1);

        // Silence for the new latency (plus the sample where the fade reached zero).
        int silenceEnd = silenceStart;
        while (silenceEnd < length && silentAt (output, (size_t) silenceEnd))
            ++silenceEnd;

        // (The fade's last step or two round to a gain of exactly 0 in float.)
        EXPECT_GE (silenceEnd - silenceStart, after + 1);
        EXPECT_LE (silenceEnd - silenceStart, after + 2);

        // A fade in, then the input delayed by the new latency.
        for (int i = silenceEnd; i < silenceEnd + fadeSamples; ++i)
            for (size_t c = 0; c < 2; ++c)
                ASSERT_LE (std::abs (output[c][(size_t) i]), std::abs (input[c][(size_t) (i - after)]) + 1e-4f) << i;

        EXPECT_EQ (firstMisaligned (output, input, after, silenceEnd + fadeSamples + 1, length), -1);

        // Where the host's blocks fall makes no difference.
        if (reference.empty())
            reference = output;
        else
            EXPECT_TRUE (output == reference);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Changes, LatencyDuck,
    testing::Values (DuckCase { "Lookahead", { { "lookahead", 1.5f } }, { { "lookahead", 3.0f } } },
                     DuckCase { "LookaheadShorter", { { "lookahead", 4.0f } }, { { "lookahead", 0.5f } } },
                     DuckCase { "TruePeak", { { "oversampling", 2.0f } }, { { "oversampling", 4.0f } } },
                     DuckCase { "TruePeakOff", { { "oversampling", 3.0f } }, { { "oversampling", 0.0f } } },
                     DuckCase { "Both",
                                { { "oversampling", 1.0f }, { "lookahead", 2.0f } },
                                { { "oversampling", 2.0f }, { "lookahead", 1.0f } } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ChainDuck, ChangeTakenBackDuringTheFadeOutFadesBackIn)
{
    const int length = 16384;
    const auto input = tones (length);
    Rig rig (rate, 512);
    const int latency = rig.processor.getLatencySamples();

    const auto output = rig.run (input, 64, [&] (int start) {
        if (start == changeAt)
            setParameter (rig.processor, "oversampling", 3.0f);
        if (start == changeAt + 128)
            setParameter (rig.processor, "oversampling", 2.0f);
    });

    EXPECT_EQ (rig.processor.getLatencySamples(), latency);

    for (int i = latency; i < length; ++i)
        ASSERT_FALSE (silentAt (output, (size_t) i)) << i;

    // Dipped, but back to the input at the unchanged latency.
    EXPECT_LT (std::abs (output[0][(size_t) changeAt + 127]), 0.5f * 0.1f);
    EXPECT_EQ (firstMisaligned (output, input, latency, changeAt + 2 * fadeSamples, length), -1);
}

//==============================================================================
struct OtherChange
{
    const char* name;
    Settings settings;
};

class NoLatencyChange : public testing::TestWithParam<std::tuple<double, OtherChange>>
{
};

TEST_P (NoLatencyChange, KeepsTheLatencyAndNeverDucks)
{
    const auto& [changeRate, change] = GetParam();
    const int length = 16384;
    const auto input = tones (length);
    Rig rig (changeRate, 512);
    const int latency = rig.processor.getLatencySamples();

    const auto output = rig.run (input, 512, [&] (int start) {
        if (start == changeAt)
            apply (rig.processor, change.settings);
    });

    EXPECT_EQ (rig.processor.getLatencySamples(), latency);
    EXPECT_EQ (rig.processor.latencyForCurrentParameters(), latency);

    for (int i = latency; i < length; ++i)
        ASSERT_FALSE (silentAt (output, (size_t) i)) << i;
}

const OtherChange otherChanges[] = {
    { "Gain", { { "gain", 6.0f } } },         { "Ceiling", { { "ceiling", -3.0f } } },
    { "Release", { { "release", 300.0f } } }, { "AutoRelease", { { "release", 1.0f }, { "autoRelease", 1.0f } } },
    { "Punchy", { { "style", 1.0f } } },      { "Loud", { { "style", 2.0f } } },
    { "Safe", { { "style", 3.0f } } },        { "Dither", { { "dither", 2.0f }, { "noiseShaping", 1.0f } } },
    { "Link", { { "link", 30.0f } } },
};

INSTANTIATE_TEST_SUITE_P (Parameters, NoLatencyChange,
                          testing::Combine (testing::Values (32000.0, 44100.0, 48000.0),
                                            testing::ValuesIn (otherChanges)),
                          [] (const auto& info) {
                              return std::string (std::get<1> (info.param).name) + "_"
                                  + std::to_string ((int) std::get<0> (info.param));
                          });

//==============================================================================
TEST (ChainDuck, ChangeWhileBypassedAppliesAtOnce)
{
    const int length = 48000;
    const int impulseAt = 36000;
    Signal input = tones (length);
    input[0][(size_t) impulseAt] += 0.5f; // not band-limited: it rings, so alignment is checked before it

    Rig rig (rate, 512);
    const int bypassAt = 2048, changeAt2 = 8192, resumeAt = 16384;
    int latencyAtChange = -1;

    const auto output = rig.run (input, 512, [&] (int start) {
        if (start == bypassAt)
            rig.runner->setBypass (true);

        if (start == changeAt2)
        {
            setParameter (rig.processor, "lookahead", 4.0f);
            latencyAtChange = rig.processor.getLatencySamples();
        }

        if (start == resumeAt)
            rig.runner->setBypass (false);
    });

    const int after = expectedLatency (rate, 4.0f, 2);
    EXPECT_EQ (latencyAtChange, after);
    EXPECT_EQ (rig.processor.getLatencySamples(), after);

    // No duck after the effect resumes: the base holds the aligned dry signal for one latency,
    // then ramps, and the effect's output is at the new latency.
    for (int i = resumeAt; i < length; ++i)
        ASSERT_FALSE (silentAt (output, (size_t) i)) << i;

    EXPECT_EQ (firstMisaligned (output, input, after, resumeAt + 2048, impulseAt), -1);

    const auto largest = std::max_element (output[0].begin() + impulseAt, output[0].end(),
                                           [] (float a, float b) { return std::abs (a) < std::abs (b); });
    EXPECT_EQ (largest - output[0].begin(), impulseAt + after);
}
} // namespace
