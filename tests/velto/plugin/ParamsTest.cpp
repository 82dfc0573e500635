#include "velto/plugin/Params.h"

#include <gtest/gtest.h>

namespace
{
TEST (Params, TimeRangeIsGeometric)
{
    auto parameter = velto::params::timeMs ("t", "Time", 1.0f, 1000.0f, 80.0f);
    const auto& range = parameter->getNormalisableRange();

    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 31.62f, 0.01f);
    EXPECT_EQ (range.convertFrom0to1 (0.0f), 1.0f);
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (1.0f), 1000.0f);
    EXPECT_NEAR (range.convertTo0to1 (10.0f), 1.0f / 3.0f, 1e-6f);
    EXPECT_EQ (range.convertTo0to1 (5000.0f), 1.0f); // clamped before mapping
    EXPECT_EQ (range.snapToLegalValue (0.2f), 1.0f);
}

TEST (Params, FactoriesSetTextsAndAutomation)
{
    using namespace velto::params;

    std::unique_ptr<juce::RangedAudioParameter> gain = decibels ("g", "Gain", -12.0f, 30.0f, 0.0f, 0.0f);
    std::unique_ptr<juce::RangedAudioParameter> time = timeMs ("t", "Time", 1.0f, 1000.0f, 80.0f);
    std::unique_ptr<juce::RangedAudioParameter> mix = percent ("m", "Mix", 0.0f, 100.0f, 100.0f);
    auto choice = fixedChoice ("c", "Choice", { "A", "B" }, 1);
    auto toggle = fixedToggle ("s", "Switch", true);

    EXPECT_EQ (gain->getText (gain->convertTo0to1 (3.0f), 0), "+3.0 dB");
    EXPECT_FLOAT_EQ (gain->getValueForText ("-3,5 dB"), gain->convertTo0to1 (-3.5f));
    EXPECT_EQ (time->getText (time->convertTo0to1 (250.4f), 0), "250 ms");
    EXPECT_FLOAT_EQ (time->convertFrom0to1 (time->getValueForText ("0.2 s")), 200.0f);
    EXPECT_EQ (mix->getText (0.5f, 0), "50%");

    for (auto* automatable :
         std::initializer_list<juce::AudioProcessorParameter*> { gain.get(), time.get(), mix.get() })
        EXPECT_TRUE (automatable->isAutomatable());

    EXPECT_FALSE (choice->isAutomatable());
    EXPECT_EQ (choice->getIndex(), 1);
    EXPECT_FALSE (toggle->isAutomatable());
    EXPECT_TRUE (toggle->get());

    for (auto* parameter :
         std::initializer_list<juce::RangedAudioParameter*> { gain.get(), choice.get(), toggle.get() })
        EXPECT_EQ (parameter->getVersionHint(), 1);
}

TEST (Params, EveryValueAParameterHoldsSurvivesNormalisingAndBack)
{
    using namespace velto::params;

    // Ends and curves where the plain formulas drift by a step of the float or more.
    std::unique_ptr<juce::RangedAudioParameter> parameters[] = {
        timeMs ("release", "Release", 1.0f, 1000.0f, 80.0f),
        timeMs ("attack", "Attack", 0.05f, 300.0f, 10.0f),
        decibels ("drive", "Drive", 1.3f, 24.0f, 6.0f, 0.0f),
        percent ("mix", "Mix", 3.7f, 91.1f, 50.0f),
        std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { "lookahead", 1 }, "Lookahead",
            exactRange (juce::NormalisableRange<float> (0.1f, 5.0f, 0.0f, 0.6f)), 1.5f),
        std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { "frequency", 1 }, "Frequency",
            exactRange (juce::NormalisableRange<float> (20.0f, 20000.0f, 0.0f, 0.25f)), 1000.0f),
        std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { "pan", 1 }, "Pan",
            exactRange (juce::NormalisableRange<float> (-1.0f, 1.0f, 0.0f, 0.4f, true)), 0.0f),
    };

    juce::Random random (606);

    for (const auto& parameter : parameters)
    {
        SCOPED_TRACE (parameter->paramID);
        int moved = 0;

        for (int i = 0; i < 20000; ++i)
        {
            // What a host's normalised value makes the parameter hold.
            const float held = parameter->convertFrom0to1 (random.nextFloat());
            moved += parameter->convertFrom0to1 (parameter->convertTo0to1 (held)) != held ? 1 : 0;
        }

        EXPECT_EQ (moved, 0);
    }
}
} // namespace
