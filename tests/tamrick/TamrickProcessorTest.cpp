/*
 * Checks a processor on its own: the values a fresh instance holds, the tail it reports, the gain
 * reduction it shows after a bypassed block, and what it tells a host about its name and programs.
 * Each test builds its own processor, so the order of the tests does not matter.
 */
#include "tamrick/TamrickProcessor.h"

#include <gtest/gtest.h>

namespace
{
using tamrick::TamrickProcessor;

TEST (TamrickProcessor, NewInstanceHoldsTheDefaults)
{
    TamrickProcessor processor;
    auto& apvts = processor.apvts();
    const auto real = [&] (const char* id) { return apvts.getRawParameterValue (id)->load(); };

    EXPECT_NEAR (real ("gain"), 0.0f, 1e-5f); // defaults pass through the normalised range
    EXPECT_FLOAT_EQ (real ("ceiling"), -1.0f);
    EXPECT_FLOAT_EQ (real ("release"), 80.0f);
    EXPECT_FLOAT_EQ (real ("lookahead"), 1.5f);
    EXPECT_FLOAT_EQ (real ("style"), 0.0f);
    EXPECT_FLOAT_EQ (real ("oversampling"), 2.0f);
    EXPECT_FLOAT_EQ (real ("dither"), 0.0f);
    EXPECT_FLOAT_EQ (real ("autoRelease"), 0.0f);
    EXPECT_FLOAT_EQ (real ("noiseShaping"), 0.0f);
    EXPECT_FLOAT_EQ (real ("link"), 100.0f);
    EXPECT_FLOAT_EQ (real ("bypass"), 0.0f);
}

TEST (TamrickProcessor, TailFollowsTheLatency)
{
    TamrickProcessor processor;
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);

    processor.setRateAndBufferSizeDetails (48000.0, 512);
    // 480 samples at 48000 Hz make a tail of 480 / 48000 = 0.01 seconds.
    processor.setLatencySamples (480);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.01);
}

TEST (TamrickProcessor, BypassedBlocksClearTheGainReduction)
{
    TamrickProcessor processor;
    // Starts away from zero, so the 0 read afterwards can only come from the bypassed block.
    processor.gainReductionDb.store (-6.0f);
    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    processor.processBypassed (buffer);
    EXPECT_EQ (processor.gainReductionDb.load(), 0.0f);
}

TEST (TamrickProcessor, IdentityAndPrograms)
{
    TamrickProcessor processor;
    EXPECT_EQ (processor.getName(), "Nubray Limiter");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.presetManager().getShortName(), "Tamrick");
    // The factory presets are not offered as host programs: there are nine of them beside a single
    // program.
    EXPECT_EQ (processor.presetManager().getFactoryPresets().size(), 9u);
}
} // namespace
