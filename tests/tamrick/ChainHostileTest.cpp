// What a broken state, a careless host or absurd settings can hand the chain: non-finite
// parameter values, absurd sample rates and block sizes. The output stays finite and within
// the ceiling, and preparation stays within a bounded amount of memory.

#include "ChainTesting.h"

#include "support/CapturedAssertions.h"

#include <gtest/gtest.h>

#include <limits>
#include <malloc.h>

namespace
{
using namespace tamrick::test;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

/**
    Sets a parameter's normalised value directly, as a host or a broken state may. JUCE's range
    conversion asserts on values outside 0 .. 1, which is the point here: those assertions are
    kept out of the test's output.
*/
void setRaw (tamrick::TamrickProcessor& processor, const juce::String& id, float normalised)
{
    velto::test::CapturedAssertions assertions ("juce_NormalisableRange.h");
    juce::AudioProcessorParameter* parameter = processor.apvts().getParameter (id);
    parameter->setValue (normalised);
}

/** Whether every sample is finite and at most limit in magnitude; reports the first that is not. */
testing::AssertionResult finiteWithin (const Signal& output, float limit)
{
    for (size_t c = 0; c < output.size(); ++c)
        for (size_t i = 0; i < output[c].size(); ++i)
            if (! std::isfinite (output[c][i]) || std::abs (output[c][i]) > limit)
                return testing::AssertionFailure() << "channel " << c << " sample " << i << ": " << output[c][i];

    return testing::AssertionSuccess();
}

Signal loudDrums (double rate, int length)
{
    auto s = drums (rate, length);

    for (auto& channel : s)
        for (auto& x : channel)
            x *= 4.0f; // +12 dB: the limiter works all the time

    return s;
}

TEST (ChainHostile, NonFiniteParameterValuesNeverReachTheOutput)
{
    // Each parameter the chain reads, at a value the chain must survive, set before preparing
    // and while running; the ceiling the output must stay within for that case.
    const char* ids[] = { "gain",         "ceiling", "release",      "lookahead", "style",
                          "oversampling", "dither",  "noiseShaping", "link" };
    constexpr double rate = 48000.0;

    for (const char* id : ids)
    {
        for (float value : { nan, inf, -inf })
        {
            SCOPED_TRACE (juce::String (id) + " = " + juce::String (value));

            // +inf and -inf are clamped by the parameter to the ends of its range; NaN passes.
            float ceilingDb = -1.0f;
            if (juce::String (id) == "ceiling" && std::isinf (value))
                ceilingDb = value > 0 ? 0.0f : -30.0f;

            const float limit = linearCeiling (ceilingDb);

            {
                Rig rig (rate);
                setRaw (rig.processor, id, value);
                rig.processor.prepareToPlay (rate, 512);
                EXPECT_TRUE (finiteWithin (rig.run (loudDrums (rate, 24000)), limit));
                EXPECT_GE (rig.processor.getLatencySamples(), 0);
                EXPECT_EQ (rig.processor.latencyForCurrentParameters(), rig.processor.getLatencySamples());
            }

            {
                // Set while audio runs: the next chunk reads it.
                Rig rig (rate);
                const auto output = rig.run (loudDrums (rate, 48000), 512, [&] (int start) {
                    if (start == 12288)
                        setRaw (rig.processor, id, value);
                });

                EXPECT_TRUE (finiteWithin (output, std::max (limit, linearCeiling (-1.0f))));
                EXPECT_TRUE (std::isfinite (rig.processor.gainReductionDb.load()));
            }
        }
    }
}

/** Heap bytes in use by the process now. */
size_t heapInUse()
{
    return mallinfo2().uordblks + mallinfo2().hblkhd;
}

TEST (ChainHostile, AbsurdRatesAndBlockSizesPrepareWithinBoundedMemoryAndKeepWorking)
{
    struct Case
    {
        double rate;
        int block;
    };

    const Case cases[] = {
        { 2147483647.0, 512 },
        { 48000.0, 4 << 20 },
        { 2147483647.0, 4 << 20 },
        { 1.0, 512 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, block " << c.block);
        tamrick::TamrickProcessor processor;
        setParameter (processor, "oversampling", 4.0f); // 16x: the largest buffers
        setParameter (processor, "gain", 12.0f);

        const size_t before = heapInUse();
        ASSERT_NO_THROW (processor.prepareToPlay (c.rate, c.block));
        const size_t grown = heapInUse() - std::min (before, heapInUse());

        // The base's dry buffers for a 4 M block take 64 MB; the chain adds less than that again.
        EXPECT_LT (grown, (size_t) 256 << 20);

        // A block longer than the chain's chunks is processed in pieces.
        const int length = 70000;
        const auto input = loudDrums (48000.0, length);
        juce::AudioBuffer<float> buffer (2, length);

        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input[(size_t) ch].data(), length);

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        Signal output (2);
        for (int ch = 0; ch < 2; ++ch)
            output[(size_t) ch].assign (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + length);

        EXPECT_TRUE (finiteWithin (output, linearCeiling (-1.0f)));
        EXPECT_GT (samplePeak (output), 0.1f); // the audio came through (after the latency)
        EXPECT_GT (processor.getLatencySamples(), 0);
    }
}
} // namespace
