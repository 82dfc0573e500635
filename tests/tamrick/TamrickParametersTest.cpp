/*
 * Pins down what a host, a saved session and a preset rely on in the limiter's parameters: their
 * order, ids, texts, ranges and default values, and the factory presets as plain data. A table of
 * expected rows is compared with the processor's parameter list, and further tests go through the
 * parameter tree by id for ranges and typed text. Each test builds its own processor and never
 * prepares it or plays audio, so the tests share nothing but the constant table and can run in any
 * order.
 */
#include "tamrick/TamrickProcessor.h"

#include <gtest/gtest.h>

namespace
{
using tamrick::TamrickProcessor;

// The three texts are those at normalised 0, at normalised 1 and at the default value, so unit,
// sign and number of decimals are part of the expectation.
struct ParameterRow
{
    const char* id;
    const char* name;
    const char* minText;
    const char* maxText;
    const char* defaultText;
    bool automatable;
    int steps; // 0 for continuous
};

// Host order, with the framework's "bypass" last.
const ParameterRow expectedParameters[] = {
    { "gain", "Gain", "-12.0 dB", "+30.0 dB", "0.0 dB", true, 0 },
    { "ceiling", "Ceiling", "-30.0 dB", "0.0 dB", "-1.0 dB", true, 0 },
    { "release", "Release", "1.00 ms", "1.00 s", "80.0 ms", true, 0 },
    { "lookahead", "Lookahead", "0.10 ms", "5.00 ms", "1.50 ms", false, 0 },
    { "style", "Style", "Transparent", "Safe", "Transparent", true, 4 },
    { "oversampling", "True Peak", "Off", "16x", "4x", false, 5 },
    { "dither", "Dither", "Off", "16-bit", "Off", true, 3 },
    { "autoRelease", "Auto Release", "Off", "On", "Off", false, 2 },
    { "noiseShaping", "Noise Shaping", "Off", "On", "Off", true, 2 },
    { "link", "Stereo Link", "0%", "100%", "100%", true, 0 },
    { "bypass", "Bypass", "Off", "On", "Off", true, 2 },
};

juce::String textAt (juce::RangedAudioParameter& parameter, float normalised)
{
    // The limit of 100 characters is far above the longest text in the table, so nothing is cut
    // short.
    return parameter.getText (normalised, 100);
}

TEST (TamrickParameters, TableAsTheHostSeesIt)
{
    TamrickProcessor processor;
    const auto& parameters = processor.getParameters();
    // Must stop the test on a mismatch: the loop indexes the table by parameter, and an extra
    // parameter would read past its end.
    ASSERT_EQ (parameters.size(), (int) std::size (expectedParameters));

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& row = expectedParameters[i];
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        SCOPED_TRACE (row.id);

        EXPECT_EQ (parameter->getParameterID(), row.id);
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_EQ (textAt (*parameter, 0.0f), row.minText);
        EXPECT_EQ (textAt (*parameter, 1.0f), row.maxText);
        EXPECT_EQ (textAt (*parameter, parameter->getDefaultValue()), row.defaultText);
        EXPECT_EQ (parameter->isAutomatable(), row.automatable);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        // A stepped row compares its count, such as 4 for style. A continuous row has no count to
        // compare; its interval of 0 shows that values do not snap.
        if (row.steps > 0)
            EXPECT_EQ (parameter->getNumSteps(), row.steps);
        else
            EXPECT_EQ (parameter->getNormalisableRange().interval, 0.0f);
    }

    EXPECT_EQ (processor.getBypassParameter(), parameters.getLast());
}

TEST (TamrickParameters, RangesAndSkews)
{
    TamrickProcessor processor;
    auto& apvts = processor.apvts();

    // The id must exist, as getParameter gives null for an unknown one.
    const auto range = [&] (const char* id) { return apvts.getParameter (id)->getNormalisableRange(); };

    EXPECT_FLOAT_EQ (range ("gain").start, -12.0f);
    EXPECT_FLOAT_EQ (range ("gain").end, 30.0f);
    EXPECT_FLOAT_EQ (range ("ceiling").start, -30.0f);
    EXPECT_FLOAT_EQ (range ("ceiling").end, 0.0f);
    // A skew below 1 gives the short times more of the travel: halfway is 0.1 + 4.9 * 0.5^(1/0.6),
    // about 1.64 ms, where a linear range would give 2.55 ms.
    EXPECT_FLOAT_EQ (range ("lookahead").skew, 0.6f);
    // Halfway lies at the geometric mean of 1 ms and 1000 ms, sqrt(1000) = 31.62, so equal travel
    // multiplies the time by equal factors.
    EXPECT_NEAR (range ("release").convertFrom0to1 (0.5f), 31.62f, 0.01f);
    EXPECT_FLOAT_EQ (range ("link").end, 100.0f);
}

TEST (TamrickParameters, TypedLookaheadIsParsedAndClamped)
{
    TamrickProcessor processor;
    auto* lookahead = processor.apvts().getParameter ("lookahead");

    const auto msFor = [&] (const char* text) {
        return lookahead->convertFrom0to1 (lookahead->getValueForText (text));
    };

    // The unit is honoured before the clamp: 2 s is 2000 ms, which ends at the 5 ms maximum. A
    // bare number counts as milliseconds, and text without a number lands on the minimum.
    EXPECT_FLOAT_EQ (msFor ("2 s"), 5.0f);
    EXPECT_NEAR (msFor ("2.5 ms"), 2.5f, 1e-5f);
    EXPECT_NEAR (msFor ("0.8"), 0.8f, 1e-5f);
    EXPECT_FLOAT_EQ (msFor ("nothing"), 0.1f);
}

// Writing a value, reading the text back and writing it again must not drift.
TEST (TamrickParameters, TextRoundTripIsStableAcrossEachRange)
{
    TamrickProcessor processor;

    for (auto* base : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
        SCOPED_TRACE (parameter->getParameterID());

        for (int i = 0; i <= 200; ++i)
        {
            const float v = (float) i / 200.0f;
            const auto text = parameter->getText (v, 100);
            // Compares texts rather than values, since the first text may already have rounded the
            // value; only the second pass must change nothing.
            const auto again = parameter->getText (parameter->getValueForText (text), 100);
            EXPECT_EQ (again, text) << "at " << v;
        }
    }
}

TEST (TamrickParameters, FactoryPresetsAsData)
{
    const auto presets = TamrickProcessor::createPresets();
    ASSERT_EQ (presets.size(), 9u);

    const std::pair<const char*, const char*> namesAndCategories[] = {
        { "Streaming Safe", "Mastering" },   { "Streaming +4 dB", "Mastering" }, { "Loud Master", "Mastering" },
        { "CD 16-bit Master", "Mastering" }, { "Podcast Voice", "Vocals" },      { "Vocal Safety", "Vocals" },
        { "Punchy Drums", "Drums" },         { "Drum Bus Catch", "Drums" },      { "Gentle Catch", "Mix" },
    };

    TamrickProcessor processor;

    for (size_t i = 0; i < presets.size(); ++i)
    {
        EXPECT_EQ (presets[i].name, namesAndCategories[i].first);
        EXPECT_EQ (presets[i].category, namesAndCategories[i].second);
        EXPECT_TRUE (presets[i].description.isNotEmpty());
        EXPECT_EQ (presets[i].values.front().first, "style");

        for (const auto& [id, value] : presets[i].values)
        {
            auto* parameter = processor.apvts().getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            // Preset values are in the parameter's own units, not normalised, so they are held
            // against the range's ends, both included.
            const auto& range = parameter->getNormalisableRange();
            EXPECT_GE (value, range.start);
            EXPECT_LE (value, range.end);
        }
    }

    // "CD 16-bit Master" names dither but not release; "Streaming Safe" only style, gain and ceiling.
    const auto& cd = presets[3].values;
    // Dither has three steps from Off to 16-bit; counted from 0, the value 2 is the last, 16-bit.
    EXPECT_EQ (cd.back(), std::make_pair (juce::String ("dither"), 2.0f));
    EXPECT_EQ (presets[0].values.size(), 3u);
}
} // namespace
