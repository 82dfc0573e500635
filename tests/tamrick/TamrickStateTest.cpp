// The limiter's state, snapshots and A/B compare, with the "autoRelease" switch mirroring
// "release" at its minimum.

#include "support/ParameterAccess.h"
#include "tamrick/TamrickProcessor.h"

#include "velto/plugin/ParameterSnapshot.h"

#include <gtest/gtest.h>

namespace
{
using tamrick::TamrickProcessor;
using velto::ParameterSnapshot;
using velto::test::randomiseBothSlots;
using velto::test::real;
using velto::test::restore;
using velto::test::save;
using velto::test::setReal;

// Takes the value from 0 to 1, not in the parameter's units, which lets a test place release just
// above or below the switching point.
void setNormalised (TamrickProcessor& processor, const char* id, float value)
{
    processor.apvts().getParameter (id)->setValueNotifyingHost (value);
}

// Reads the state back through the binary form a host stores. A block that does not decode gives
// an invalid tree, which childValue then reports as a missing child.
juce::ValueTree savedTree (TamrickProcessor& processor)
{
    const auto block = save (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

// A missing child is recorded as a failure and read as 0, so the caller's other checks still run.
float childValue (const juce::ValueTree& tree, const char* id)
{
    const auto child = tree.getChildWithProperty ("id", id);
    EXPECT_TRUE (child.isValid()) << id;
    return (float) child.getProperty ("value");
}

// Builds a saved state by hand, so a test can store pairs the processor would not save itself,
// such as autoRelease on with release at 200. Values stay as text, and parameters not listed are
// absent from the state.
juce::MemoryBlock stateWith (std::initializer_list<std::pair<const char*, const char*>> values)
{
    juce::XmlElement xml ("VELTO_STATE");
    xml.setAttribute ("stateVersion", 1);
    for (const auto& [id, value] : values)
    {
        auto* child = xml.createNewChildElement ("PARAM");
        child->setAttribute ("id", id);
        child->setAttribute ("value", value);
    }
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

//==============================================================================
TEST (TamrickState, SavedAutoReleaseMirrorsReleaseAtItsMinimum)
{
    struct Case
    {
        float releaseNormalised;
        bool liveAutoRelease;
        int stored;
    };

    // Release alone decides what is stored, with the limit at 0.0001 of its range: 0.00009 stores
    // 1 and 0.00012 stores 0. The live switch has no say: on with release at 0.5 still stores 0.
    const Case cases[] = {
        { 0.0f, false, 1 },    { 0.00009f, false, 1 }, { 0.00012f, false, 0 },
        { 0.00012f, true, 0 }, { 0.5f, true, 0 },      { 0.0f, true, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("release " + juce::String (c.releaseNormalised, 5) + ", live switch "
                      + (c.liveAutoRelease ? "on" : "off"));
        TamrickProcessor processor;
        setNormalised (processor, "release", c.releaseNormalised);
        // Turning the live switch on does not move release, otherwise the case with release at 0.5
        // would store 1.
        setNormalised (processor, "autoRelease", c.liveAutoRelease ? 1.0f : 0.0f);

        EXPECT_EQ ((int) childValue (savedTree (processor), "autoRelease"), c.stored);
        EXPECT_EQ ((int) childValue (ParameterSnapshot::capture (processor.apvts()), "autoRelease"), c.stored);

        // Neither saving nor capturing touches the live switch.
        EXPECT_EQ (real (processor, "autoRelease"), c.liveAutoRelease ? 1.0f : 0.0f);
    }
}

TEST (TamrickState, StoredAutoReleasePutsReleaseAtItsMinimum)
{
    struct Case
    {
        const char* autoRelease;
        const char* release;
        float expectedRelease;
    };

    // On the way in the stored switch wins over the stored release: "1" with "200" gives 1. It
    // counts as on from 0.5 upwards, so "0.5" replaces the 80 while "0.4" leaves it alone.
    const Case cases[] = {
        { "1", "200", 1.0f }, { "0", "200", 200.0f }, { "1", "1", 1.0f }, { "0.5", "80", 1.0f }, { "0.4", "80", 80.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("autoRelease ") + c.autoRelease + ", release " + c.release);

        TamrickProcessor restored;
        restore (restored, stateWith ({ { "autoRelease", c.autoRelease }, { "release", c.release } }));
        EXPECT_NEAR (real (restored, "release"), c.expectedRelease, 1e-3f);

        // Built by hand because a capture would derive the switch from release and could not hold
        // a pair that disagrees. It takes the same values through apply that the restore above
        // took through a whole state.
        juce::ValueTree snapshot ("SNAPSHOT");
        for (const auto& [id, value] :
             { std::pair { "autoRelease", c.autoRelease }, std::pair { "release", c.release } })
            snapshot.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", value } }), nullptr);

        TamrickProcessor applied;
        ParameterSnapshot::apply (applied.apvts(), snapshot);
        EXPECT_NEAR (real (applied, "release"), c.expectedRelease, 1e-3f);
    }
}

TEST (TamrickState, RoundTripOfEveryParameterWithBActive)
{
    juce::Random random (2024);

    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        TamrickProcessor original;
        randomiseBothSlots (original, random);
        // The scale and the two properties are not parameters, so the loop over the parameters
        // would not notice their loss; they are checked separately below.
        original.setUiScale (1.5f);
        original.apvts().state.setProperty ("presetName", "Loud Master", nullptr);
        original.apvts().state.setProperty ("grRange", 12, nullptr);

        TamrickProcessor restored;
        restore (restored, save (original));

        for (auto* parameter : original.getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID;
            float expected = real (original, id.toRawUTF8());

            // The stored switch mirrors whether release sits at its minimum.
            if (id == "autoRelease")
                expected = original.apvts().getParameter ("release")->getValue() <= 0.0001f ? 1.0f : 0.0f;

            // The tolerance grows with the value: at 300 it is about 0.003, and near zero the
            // fixed 1e-5 remains.
            EXPECT_NEAR (real (restored, id.toRawUTF8()), expected, std::abs (expected) * 1e-5f + 1e-5f) << id;
        }

        EXPECT_EQ (restored.getUiScale(), 1.5f);
        EXPECT_EQ (restored.apvts().state.getProperty ("presetName").toString(), "Loud Master");
        EXPECT_EQ ((int) restored.apvts().state.getProperty ("grRange"), 12);
        EXPECT_EQ (restored.abCompare().active(), 1);
        EXPECT_TRUE (restored.abCompare().toState().isEquivalentTo (original.abCompare().toState()));
        // Restoring a state must not itself become a step the user can undo.
        EXPECT_FALSE (restored.undoManager().canUndo());
    }
}

TEST (TamrickState, SavedStatesLoadAndSaveBackUnchanged)
{
    // States are compared as XML text, so a change in any attribute shows, and a failure prints
    // something readable.
    const auto text = [] (const juce::MemoryBlock& block) {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        return xml != nullptr ? xml->toString() : juce::String();
    };

    juce::Random random (1108);

    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));

        // Values as a host sets them, in both slots of the compare; every other state saved
        // with B active.
        TamrickProcessor original;
        randomiseBothSlots (original, random);
        if (round % 2 == 1)
            original.abCompare().select (0);

        const auto saved = text (save (original));

        TamrickProcessor loaded;
        restore (loaded, save (original));
        // An exact match, with no tolerance: a value that moved by its last digit on each save and
        // load would drift over many sessions, and fails here.
        ASSERT_EQ (text (save (loaded)), saved);

        // To the stored slot and back: each slot applied and captured again.
        const int active = loaded.abCompare().active();
        // The slots are numbered 0 and 1, so 1 - active is the other one.
        loaded.abCompare().select (1 - active);
        loaded.abCompare().select (active);
        ASSERT_EQ (text (save (loaded)), saved);
    }
}

TEST (TamrickState, NonFiniteValuesTakeTheDefaults)
{
    TamrickProcessor processor;
    // Moves the parameters to 0.8 first, so a load that merely skipped an unreadable value would
    // leave 0.8 behind and not the default.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (0.8f);

    // "1e99" is a proper number but too large for a float, where it would become infinite; "x" is
    // no number at all.
    const char* texts[] = { "nan", "inf", "-inf", "NAN", "1e99", "x" };
    juce::XmlElement xml ("VELTO_STATE");
    int i = 0;
    for (auto* parameter : processor.getParameters())
    {
        auto* child = xml.createNewChildElement ("PARAM");
        child->setAttribute ("id", dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID);
        // The six texts are dealt out in turn, the seventh parameter starting again at "nan", so
        // each parameter meets one of them.
        child->setAttribute ("value", texts[i++ % (int) std::size (texts)]);
    }
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    restore (processor, block);

    for (auto* parameter : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID;
        EXPECT_TRUE (std::isfinite (real (processor, id.toRawUTF8()))) << id;
        EXPECT_NEAR (parameter->getValue(), parameter->getDefaultValue(), 1e-6f) << id;
    }
}

TEST (TamrickState, CapturedSettingsApplyBackWithoutAGesture)
{
    // Counts the gestures a host would be told of. The two empty overrides are there because the
    // listener interface declares them pure virtual.
    struct Counter : juce::AudioProcessorListener
    {
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
        int gestures = 0;
    };

    TamrickProcessor processor;
    juce::Random random (99);

    for (int round = 0; round < 200; ++round)
    {
        // Legal values, as a control or a host sets them (a switch at 0.37 would be changed to 0).
        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (ranged->convertFrom0to1 (random.nextFloat())));
        }

        // Capture mirrors release into the switch; let the live switch agree first.
        setNormalised (processor, "autoRelease", processor.apvts().getParameter ("release")->getValue() <= 0.0001f);
        const auto snapshot = ParameterSnapshot::capture (processor.apvts());

        Counter host;
        // Listens only around apply, so the changes made above are not counted. It must be removed
        // before the round ends, because the processor outlives the counter and holds only a
        // pointer to it.
        processor.addListener (&host);
        ParameterSnapshot::apply (processor.apvts(), snapshot);
        processor.removeListener (&host);
        ASSERT_EQ (host.gestures, 0) << "round " << round;
    }
}

TEST (TamrickState, OneUndoRevertsAWholeABSwitch)
{
    TamrickProcessor processor;
    // The edits that follow belong to slot B, so A keeps its defaults and going back to it brings
    // gain to 0.
    processor.abCompare().select (1);
    setReal (processor, "gain", 6.0f);
    setReal (processor, "ceiling", -3.0f);
    setReal (processor, "release", 300.0f);

    processor.abCompare().select (0);
    EXPECT_NEAR (real (processor, "gain"), 0.0f, 1e-4f);
    // One name in the list means one step: neither the first select nor the three edits stand
    // there on their own.
    EXPECT_EQ (processor.undoManager().getUndoDescriptions().joinIntoString ("|"), "A/B switch");

    processor.undoManager().undo();
    // All three values return from the single undo; release gets a wider tolerance because its
    // value is much larger.
    EXPECT_NEAR (real (processor, "gain"), 6.0f, 1e-4f);
    EXPECT_NEAR (real (processor, "ceiling"), -3.0f, 1e-4f);
    EXPECT_NEAR (real (processor, "release"), 300.0f, 1e-2f);
}
} // namespace
