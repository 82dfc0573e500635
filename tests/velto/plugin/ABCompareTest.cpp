/*
 * Exercises a two-slot compare of a processor's parameters: switching, copying, undo and the saved
 * form. Each case builds its own processor, moves parameters with setReal, acts through
 * abCompare(), then checks the live values and the tree from toState(). That tree holds the slot
 * that is not active, while the active slot's settings are the live parameters. Two listeners
 * count change messages and what a host would be told. Change messages are delivered by the
 * message loop, so a case must pump it before it checks their count; host callbacks are checked
 * straight away.
 */
#include "support/MessagePump.h"
#include "support/ParameterAccess.h"
#include "support/TestProducts.h"

#include <gtest/gtest.h>

namespace
{
using velto::test::PassThroughProduct;
using velto::test::real;
using velto::test::setReal;

// Declare it after the processor it watches, so that it unsubscribes while the broadcaster still
// exists. It counts deliveries: JUCE merges messages sent before the loop runs into one callback.
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

struct GestureCounter : juce::AudioProcessorListener
{
    explicit GestureCounter (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureCounter() override { processor.removeListener (this); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }

    juce::AudioProcessor& processor;
    int gestures = 0, changes = 0;
};

// The value of a parameter in the stored slot of the compare's saved form.
float storedValue (const velto::ABCompare& compare, const char* id)
{
    // Child 0 is the inactive slot. With no stored slot, JUCE returns an invalid tree and the
    // value reads as 0 instead of failing, so expect non-zero values here.
    const auto slot = compare.toState().getChild (0);
    return (float) slot.getChildWithProperty ("id", id).getProperty ("value");
}

TEST (ABCompare, SwitchingBackAndForthKeepsBothSettings)
{
    PassThroughProduct processor;
    auto& ab = processor.abCompare();
    setReal (processor, "level", -3.0f);

    ab.select (1); // B starts as a copy of A
    EXPECT_EQ (ab.active(), 1);
    EXPECT_FLOAT_EQ (real (processor, "level"), -3.0f);

    setReal (processor, "level", 8.0f);
    setReal (processor, "mix", 40.0f);
    // Leaving B stores its 8 and 40, then A's -3 comes back. Mix returns to 100, the value it had
    // when B was split off.
    ab.select (0);
    EXPECT_EQ (ab.active(), 0);
    EXPECT_FLOAT_EQ (real (processor, "level"), -3.0f);
    EXPECT_FLOAT_EQ (real (processor, "mix"), 100.0f);
    EXPECT_FLOAT_EQ (storedValue (ab, "level"), 8.0f);
    EXPECT_FLOAT_EQ (storedValue (ab, "mix"), 40.0f);

    ab.select (5); // anything above 0 is B
    EXPECT_FLOAT_EQ (real (processor, "level"), 8.0f);
    EXPECT_FLOAT_EQ (real (processor, "mix"), 40.0f);
    ab.select (-1);
    EXPECT_FLOAT_EQ (real (processor, "level"), -3.0f);
}

TEST (ABCompare, SelectingTheActiveSlotDoesNothing)
{
    PassThroughProduct processor;
    ChangeCounter changes (processor.abCompare());
    GestureCounter host (processor);

    processor.abCompare().select (0);
    // Without the pump a wrongly sent message would still be queued, and the zero below would
    // prove nothing.
    velto::test::pumpMessages (50);
    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (host.gestures, 0);
    EXPECT_EQ (processor.abCompare().toState().getNumChildren(), 0);

    // A real switch through the same listener shows that the zero count above was not due to a
    // dead subscription.
    processor.abCompare().select (1);
    velto::test::pumpMessages (50);
    EXPECT_EQ (changes.count, 1);
}

TEST (ABCompare, EqualSettingsOpenNoGesture)
{
    PassThroughProduct processor;
    setReal (processor, "level", 4.0f);
    // Both slots now hold level 4, so neither switch below has a parameter to move.
    processor.abCompare().copyActiveToOther();

    GestureCounter host (processor);
    processor.abCompare().select (1);
    processor.abCompare().select (0);
    EXPECT_EQ (host.gestures, 0);
    EXPECT_EQ (host.changes, 0);
    EXPECT_FALSE (processor.undoManager().canUndo());
}

TEST (ABCompare, CopyStoresTheLiveSettingsWithoutChangingThem)
{
    PassThroughProduct processor;
    setReal (processor, "mix", 20.0f);
    ChangeCounter changes (processor.abCompare());
    GestureCounter host (processor);

    processor.abCompare().copyActiveToOther();
    EXPECT_EQ (host.changes, 0);
    EXPECT_FLOAT_EQ (storedValue (processor.abCompare(), "mix"), 20.0f);
    velto::test::pumpMessages (50);
    EXPECT_EQ (changes.count, 1);
}

TEST (ABCompare, OneSwitchIsOneNamedUndoStep)
{
    PassThroughProduct processor;
    processor.abCompare().select (1);
    setReal (processor, "level", 10.0f);
    setReal (processor, "mix", 10.0f);

    processor.abCompare().select (0);
    // copyState() flushes the parameter values into the state tree, which is where the undo
    // manager records them. Two undo steps would show up below as two names joined by "|".
    processor.apvts().copyState();
    EXPECT_EQ (processor.undoManager().getUndoDescriptions().joinIntoString ("|"), "A/B switch");

    processor.undoManager().undo();
    EXPECT_FLOAT_EQ (real (processor, "level"), 10.0f);
    EXPECT_FLOAT_EQ (real (processor, "mix"), 10.0f);
    // Undo moves the parameters, not the active slot.
    EXPECT_EQ (processor.abCompare().active(), 0);

    processor.undoManager().redo();
    // EXPECT_FLOAT_EQ scales its tolerance with the value and leaves almost none around 0, hence a
    // fixed margin for a value that may carry rounding.
    EXPECT_NEAR (real (processor, "level"), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ (real (processor, "mix"), 100.0f);
}

TEST (ABCompare, StoredFormRoundTrips)
{
    PassThroughProduct processor;
    setReal (processor, "level", -5.0f);
    processor.abCompare().select (1);
    setReal (processor, "level", 5.0f);

    const auto stored = processor.abCompare().toState();
    EXPECT_TRUE (stored.hasType ("AB_COMPARE"));
    EXPECT_EQ ((int) stored.getProperty ("active"), 1);
    ASSERT_EQ (stored.getNumChildren(), 1);
    EXPECT_TRUE (stored.getChild (0).hasType ("SNAPSHOT"));
    // B is active with a live level of 5, so the one stored slot is A with -5.
    EXPECT_FLOAT_EQ (storedValue (processor.abCompare(), "level"), -5.0f);

    PassThroughProduct restored;
    ChangeCounter changes (restored.abCompare());
    restored.abCompare().fromState (stored);
    EXPECT_EQ (restored.abCompare().active(), 1);
    EXPECT_TRUE (restored.abCompare().toState().isEquivalentTo (stored));
    EXPECT_NEAR (real (restored, "level"), 0.0f, 1e-5f); // parameters untouched

    // Back to A applies the stored slot.
    restored.abCompare().select (0);
    EXPECT_FLOAT_EQ (real (restored, "level"), -5.0f);
    velto::test::pumpMessages (50);
    // Loading and switching may merge into one delivery, so the exact count is left open.
    EXPECT_GE (changes.count, 1);
}

TEST (ABCompare, ForeignOrEmptyStoredFormEmptiesBothSlots)
{
    // Apart from its type this tree looks usable, with an active slot and a snapshot, so the type
    // alone must get it refused.
    juce::ValueTree foreign ("SOMETHING_ELSE");
    foreign.setProperty ("active", 1, nullptr);
    foreign.appendChild (juce::ValueTree ("SNAPSHOT"), nullptr);

    juce::ValueTree withoutActive ("AB_COMPARE");

    for (const auto& tree : { foreign, juce::ValueTree(), withoutActive })
    {
        PassThroughProduct processor;
        // Moving to B first gives the compare an active slot of 1 and a stored A. On a fresh one
        // the checks below would pass even if fromState() did nothing.
        processor.abCompare().select (1);
        processor.abCompare().fromState (tree);

        EXPECT_EQ (processor.abCompare().active(), 0);
        EXPECT_EQ (processor.abCompare().toState().getNumChildren(), 0);
    }
}
} // namespace
