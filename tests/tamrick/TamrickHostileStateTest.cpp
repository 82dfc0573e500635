// What a careless or hostile host can hand the limiter: duplicated or broken parameter values,
// absurdly nested states, values that are not numbers, switches between their steps.

#include "support/CapturedAssertions.h"
#include "support/ParameterAccess.h"
#include "support/StateBlock.h"
#include "support/ThreadCpuTime.h"
#include "tamrick/TamrickProcessor.h"

#include "velto/plugin/ParameterSnapshot.h"
#include "velto/storage/UntrustedFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>

namespace
{
using tamrick::TamrickProcessor;
using velto::test::real;
using velto::test::restore;
using velto::test::save;
using velto::test::stateBlock;

juce::MemoryBlock encode (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    return block;
}

// Every sample of a few blocks of a loud signal, after the given state was restored.
bool outputIsFinite (TamrickProcessor& processor)
{
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;

    for (int b = 0; b < 40; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                block.setSample (c, i, 2.0f * std::sin (0.05f * (float) (b * 256 + i)));

        processor.processBlock (block, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                if (! std::isfinite (block.getSample (c, i)))
                    return false;
    }

    return true;
}

void expectEveryParameterFinite (TamrickProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID;
        EXPECT_TRUE (std::isfinite (parameter->getValue())) << id;
        EXPECT_TRUE (std::isfinite (real (processor, id.toRawUTF8()))) << id;
    }
}

int childrenWithId (const juce::ValueTree& tree, const char* id)
{
    int count = 0;
    for (const auto& child : tree)
        count += child.getProperty ("id").toString() == id ? 1 : 0;
    return count;
}

float storedValue (TamrickProcessor& processor, const char* id)
{
    const auto block = save (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    const auto tree = juce::ValueTree::fromXml (*xml);
    EXPECT_EQ (childrenWithId (tree, id), 1) << id;
    return (float) tree.getChildWithProperty ("id", id).getProperty ("value");
}
} // namespace

TEST (TamrickHostileState, DuplicateAndBrokenChildrenNeverOverrideACleanValue)
{
    struct Case
    {
        const char* what;
        const char* children;
        float ceiling;
    };

    // The ceiling's default is -1 dB.
    const Case cases[] = {
        { "clean, then not a number", R"(<PARAM id="ceiling" value="-3"/><PARAM id="ceiling" value="nan"/>)", -3.0f },
        { "not a number, then clean", R"(<PARAM id="ceiling" value="nan"/><PARAM id="ceiling" value="-4"/>)", -4.0f },
        { "two clean values: the first", R"(<PARAM id="ceiling" value="-5"/><PARAM id="ceiling" value="-6"/>)", -5.0f },
        { "only broken values", R"(<PARAM id="ceiling" value="inf"/><PARAM id="ceiling" value="x"/>)", -1.0f },
        { "another element with the ID", R"(<PARAM id="ceiling" value="-7"/><OTHER id="ceiling" value="nan"/>)",
          -7.0f },
        { "another element first", R"(<OTHER id="ceiling" value="-2"/><PARAM id="ceiling" value="-8"/>)", -8.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TamrickProcessor processor;
        restore (processor, encode (juce::String ("<VELTO_STATE stateVersion=\"1\">") + c.children + "</VELTO_STATE>"));

        EXPECT_NEAR (real (processor, "ceiling"), c.ceiling, 1e-5f);
        expectEveryParameterFinite (processor);
        EXPECT_NEAR (storedValue (processor, "ceiling"), c.ceiling, 1e-5f); // saved again clean, once
        EXPECT_TRUE (outputIsFinite (processor));
    }
}

TEST (TamrickHostileState, DeeplyNestedStatesAreRefusedQuickly)
{
    const auto param = juce::String (R"(<PARAM id="gain" value="12"/>)");
    const auto nested = [&param] (int depth) {
        return "<VELTO_STATE>" + juce::String::repeatedString ("<AB_COMPARE>", depth) + param
            + juce::String::repeatedString ("</AB_COMPARE>", depth) + "</VELTO_STATE>";
    };

    const std::pair<const char*, juce::String> cases[] = {
        { "30,000 deep (about 280 KB)", nested (30000) },
        { "15,000 deep", nested (15000) },
        { "unclosed", "<VELTO_STATE>" + juce::String::repeatedString ("<A>", 40000) },
    };

    for (const auto& [what, text] : cases)
    {
        SCOPED_TRACE (what);
        TamrickProcessor processor;
        velto::test::setReal (processor, "gain", 3.0f);

        const auto block = stateBlock (text);
        EXPECT_LT (velto::test::threadCpuMilliseconds ([&] { restore (processor, block); }), 1000.0);
        EXPECT_FLOAT_EQ (real (processor, "gain"), 3.0f); // nothing changed
    }

    // A state of ordinary depth still restores.
    TamrickProcessor processor;
    velto::test::setReal (processor, "gain", 3.0f);
    restore (processor, stateBlock (nested (3)));
    EXPECT_NEAR (real (processor, "gain"), 0.0f, 1e-5f);
}

TEST (TamrickHostileState, HostValuesThatAreNotNumbersLeaveEveryParameterFinite)
{
    TamrickProcessor processor;
    // JUCE's parameters complain of a normalised value out of range (one that is not a number is
    // one) before the plug-in sees it; those complaints are taken, any other is written.
    velto::test::CapturedAssertions complaints ("juce_NormalisableRange.h");

    for (auto* parameter : processor.getParameters())
    {
        parameter->setValueNotifyingHost (0.3f);
        parameter->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        EXPECT_NEAR (parameter->getValue(), parameter->getDefaultValue(), 1e-6f) << parameter->getName (64);
    }

    expectEveryParameterFinite (processor);
    EXPECT_TRUE (outputIsFinite (processor));

    // The value reaches the saved state as the default too.
    EXPECT_NEAR (storedValue (processor, "ceiling"), -1.0f, 1e-5f);
}

TEST (TamrickHostileState, SnapshotsTakeTheFirstCleanValueOfEachParameter)
{
    TamrickProcessor processor;
    juce::ValueTree snapshot ("SNAPSHOT");
    const std::pair<const char*, juce::var> children[] = {
        { "ceiling", "nan" }, { "ceiling", -3.0 }, { "ceiling", -9.0 },
        { "gain", "inf" },    { "gain", "loud" },  { "release", std::numeric_limits<double>::quiet_NaN() },
        { "release", 200.0 },
    };

    for (const auto& [id, value] : children)
        snapshot.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", value } }), nullptr);

    velto::ParameterSnapshot::apply (processor.apvts(), snapshot);

    EXPECT_NEAR (real (processor, "ceiling"), -3.0f, 1e-5f);
    EXPECT_NEAR (real (processor, "gain"), 0.0f, 1e-5f); // no clean value: unchanged
    EXPECT_NEAR (real (processor, "release"), 200.0f, 1e-3f);
    expectEveryParameterFinite (processor);
}

TEST (TamrickHostileState, SwitchesAndChoicesTakeTheStepAHostValueMeans)
{
    struct Case
    {
        const char* id;
        float hostValue;
        float reads;
    };

    const Case cases[] = {
        { "noiseShaping", 0.41f, 0.0f }, { "noiseShaping", 0.75f, 1.0f }, { "noiseShaping", 0.5f, 1.0f },
        { "autoRelease", 0.2f, 0.0f },   { "bypass", 0.9f, 1.0f },        { "dither", 0.3f, 0.5f },
        { "dither", 0.8f, 1.0f },        { "style", 0.4f, 1.0f / 3.0f },  { "oversampling", 0.6f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.hostValue));
        TamrickProcessor processor;
        auto* parameter = processor.apvts().getParameter (c.id);
        parameter->setValueNotifyingHost (c.hostValue);

        EXPECT_NEAR (parameter->getValue(), c.reads, 1e-6f);
        EXPECT_NEAR (parameter->convertTo0to1 (real (processor, c.id)), c.reads, 1e-6f);
        EXPECT_NEAR (parameter->convertTo0to1 (storedValue (processor, c.id)), c.reads, 1e-6f);
    }
}

TEST (TamrickHostileState, ARestoreSetsEveryParameterToWhatTheStateHolds)
{
    TamrickProcessor reference;
    const auto offState = save (reference); // everything at its default: Noise Shaping off

    for (const float hostValue : { 0.41f, 0.75f, 0.3f })
    {
        SCOPED_TRACE (hostValue);
        TamrickProcessor processor;

        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (hostValue);

        restore (processor, offState);

        for (auto* parameter : processor.getParameters())
            EXPECT_NEAR (parameter->getValue(), parameter->getDefaultValue(), 1e-6f) << parameter->getName (64);

        // A state holding Noise Shaping on reads back as exactly on.
        auto* shaping = processor.apvts().getParameter ("noiseShaping");
        shaping->setValueNotifyingHost (hostValue);
        restore (processor, save (processor));
        EXPECT_EQ (shaping->getValue(), hostValue >= 0.5f ? 1.0f : 0.0f);
    }

    // A host that moves every parameter by the smallest step without telling anyone: the state's
    // own values still come back exactly.
    TamrickProcessor processor;
    restore (processor, offState);

    for (auto* parameter : processor.getParameters())
        parameter->setValue (std::nextafter (parameter->getValue(), 1.0f));

    restore (processor, offState);

    for (int i = 0; i < processor.getParameters().size(); ++i)
        EXPECT_EQ (processor.getParameters()[i]->getValue(), reference.getParameters()[i]->getValue())
            << processor.getParameters()[i]->getName (64);
}

TEST (TamrickHostileState, ARepeatedAttributeLoadsInTimeInProportion)
{
    struct Case
    {
        const char* what;
        const char *before, *repeated, *after;
        const char* id;
        float value;
    };

    // The first of the repeats counts: gain 7 dB, or a stored A slot of ceiling -4 dB.
    const Case cases[] = {
        { "on the root", R"(<VELTO_STATE stateVersion="1" presetName="Loud Master")", R"( presetName="Quiet")",
          R"(><PARAM id="gain" value="7"/></VELTO_STATE>)", "gain", 7.0f },
        { "on a parameter", R"(<VELTO_STATE stateVersion="1"><PARAM id="gain" value="7")",
          R"( value="-3.5 dB, set by ear against the reference master")", R"(/></VELTO_STATE>)", "gain", 7.0f },
        { "in the stored slot",
          R"(<VELTO_STATE stateVersion="1"><AB_COMPARE active="1"><SNAPSHOT><PARAM id="ceiling" value="-4")",
          R"( value="-9 dBTP, the loudest the streaming service allows")",
          R"(/></SNAPSHOT></AB_COMPARE></VELTO_STATE>)", "ceiling", -4.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // About 860 KB at the most, under the cap on outside data.
        const int repeats = 860000 / (8 * (int) std::strlen (c.repeated));
        const auto state = [&c] (int count) {
            return stateBlock (c.before + juce::String::repeatedString (c.repeated, count) + c.after);
        };
        const juce::MemoryBlock blocks[] = { state (repeats), state (8 * repeats) };
        ASSERT_LT (blocks[1].getSize(), (size_t) velto::UntrustedFile::maxBytes);

        // The thread's CPU time of sixteen restores of the smaller state and of two of the
        // larger, tens of milliseconds each, so that other work on the machine counts in neither.
        // Best of three after a first round, taken in turns into one instance.
        constexpr int restores[] = { 16, 2 };
        TamrickProcessor processor;
        double best[] = { 1.0e9, 1.0e9 };

        for (int run = 0; run < 4; ++run)
            for (int size = 0; size < 2; ++size)
            {
                velto::test::setReal (processor, c.id, 0.0f);
                const auto cost = velto::test::threadCpuMilliseconds ([&] {
                    for (int i = 0; i < restores[size]; ++i)
                        restore (processor, blocks[size]);
                });
                if (run > 0)
                    best[size] = std::min (best[size], cost);

                if (processor.abCompare().active() == 1)
                    processor.abCompare().select (0);
                EXPECT_NEAR (real (processor, c.id), c.value, 1e-5f);
            }

        // Eight times the repeats in an eighth of the restores: the same time when linear, eight
        // times when quadratic.
        std::cout << c.what << ": " << best[0] << " ms, then " << best[1] << " ms\n";
        EXPECT_LT (best[1], 2.0 * best[0]) << best[0] << " ms, then " << best[1] << " ms";
    }
}
