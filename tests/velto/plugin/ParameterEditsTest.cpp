// Parameter gestures become undo steps, edits without a gesture stay out of the undo history,
// and a latency-changing edit reaches the host at once.

#include "support/AllocationCounter.h"
#include "support/MessagePump.h"
#include "support/ParameterAccess.h"
#include "support/TestProducts.h"

#include "velto/plugin/NamedTransaction.h"
#include "velto/plugin/UndoHistory.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace
{
using velto::test::PassThroughProduct;
using velto::test::real;
using velto::test::setReal;

// Returns a reference, so the id must exist in the processor; the expectation puts a missing id
// into the test log.
juce::RangedAudioParameter& parameter (velto::VeltoProcessor& processor, const char* id)
{
    auto* p = processor.apvts().getParameter (id);
    EXPECT_NE (p, nullptr) << id;
    return *p;
}

// One step of a gesture script, as a host or a control sends it.
struct Step
{
    enum Kind
    {
        begin,
        set,
        end,
        drag,     // begin, 50 values ending at value, end
        automate, // a value without any gesture
        openNamed,
        closeNamed
    };

    // The kind decides which other fields count: openNamed reads the name, closeNamed reads
    // nothing more, and the rest read the id. Values are in the parameter's own units, such as dB
    // or percent, not normalised.
    Kind kind;
    const char* id = nullptr;
    float value = 0.0f;
    const char* name = "";
};

// The builders share their names with the enumerators, so a script in the table reads as a plain
// list of events.
Step begin (const char* id)
{
    return { Step::begin, id };
}
Step set (const char* id, float v)
{
    return { Step::set, id, v };
}
Step end (const char* id)
{
    return { Step::end, id };
}
Step drag (const char* id, float v)
{
    return { Step::drag, id, v };
}
Step automate (const char* id, float v)
{
    return { Step::automate, id, v };
}
Step openNamed (const char* name)
{
    return { Step::openNamed, nullptr, 0.0f, name };
}
Step closeNamed()
{
    return { Step::closeNamed };
}

// Bypass defaults to off, so cases that don't touch it list level and mix alone.
struct Values
{
    float level, mix, bypass = 0.0f;
};

// Both expectations concern one undo and one redo, not the whole history. After drags to level 3
// and mix 40, one undo gives 3 and 100, and the redo gives 3 and 40.
struct ScriptCase
{
    const char* what;
    std::vector<Step> script;
    juce::StringArray undoNames; // most recent first
    Values afterUndo;            // after one undo
    Values afterRedo;            // after undo, then redo
};

// Plays a script on the calling thread. A gesture may stay open past the end of the script and be
// continued by a later call, but a named transaction can't: its holder is local and closes it on
// return.
void run (PassThroughProduct& processor, const std::vector<Step>& script)
{
    std::optional<velto::NamedTransaction> named;

    for (const auto& step : script)
    {
        switch (step.kind)
        {
        case Step::begin:
            parameter (processor, step.id).beginChangeGesture();
            break;
        case Step::set:
            setReal (processor, step.id, step.value);
            break;
        case Step::end:
            parameter (processor, step.id).endChangeGesture();
            break;
        // Makes the same call as a set step. What turns it into automation is that the script has
        // no gesture open around it.
        case Step::automate:
            setReal (processor, step.id, step.value);
            break;
        case Step::drag:
        {
            auto& p = parameter (processor, step.id);
            // Interpolates in the normalised range, from the value held before the gesture began.
            // Going from 0.5 to 0.75 moves by 0.005 a step, and the fiftieth lands on the target,
            // giving the many small changes that must collapse into one undo step.
            const auto from = p.getValue(), to = p.convertTo0to1 (step.value);
            p.beginChangeGesture();
            for (int i = 1; i <= 50; ++i)
                p.setValueNotifyingHost (from + (to - from) * (float) i / 50.0f);
            p.endChangeGesture();
            break;
        }
        case Step::openNamed:
            // Builds the transaction inside the optional, so it stays open across the following
            // loop turns until the reset destroys it.
            named.emplace (&processor.undoManager(), step.name);
            break;
        case Step::closeNamed:
            named.reset();
            break;
        }
    }
}

TEST (ParameterEdits, GestureScriptsGiveUndoSteps)
{
    // Defaults: level 0 dB, mix 100 %.
    const ScriptCase cases[] = {
        { "a drag through 50 values", { drag ("level", 12.0f) }, { "" }, { 0.0f, 100.0f }, { 12.0f, 100.0f } },
        { "a click: begin, set, end",
          { begin ("mix"), set ("mix", 40.0f), end ("mix") },
          { "" },
          { 0.0f, 100.0f },
          { 0.0f, 40.0f } },
        { "two separate edits",
          { drag ("level", 3.0f), drag ("mix", 40.0f) },
          { "", "" },
          { 3.0f, 100.0f },
          { 3.0f, 40.0f } },
        { "a gesture that begins while another is open joins it",
          { begin ("level"), set ("level", 6.0f), begin ("mix"), set ("mix", 50.0f), end ("level"), end ("mix") },
          { "" },
          { 0.0f, 100.0f },
          { 6.0f, 50.0f } },
        { "the same parameter beginning again starts a new step",
          { begin ("level"), set ("level", 3.0f), begin ("level"), set ("level", 9.0f), end ("level") },
          { "", "" },
          { 3.0f, 100.0f },
          { 9.0f, 100.0f } },
        { "a gesture never ended keeps later gestures in its step",
          { begin ("level"), set ("level", 3.0f), drag ("mix", 40.0f), begin ("level"), set ("level", 7.0f),
            end ("level") },
          { "", "" },
          { 3.0f, 40.0f },
          { 7.0f, 40.0f } },
        { "automation adds no step",
          { automate ("level", 5.0f), automate ("mix", 20.0f) },
          {},
          { 5.0f, 20.0f },
          { 5.0f, 20.0f } },
        { "automation after an edit stays out of the edit's step",
          { drag ("level", 3.0f), automate ("mix", 20.0f) },
          { "" },
          { 0.0f, 20.0f },
          { 3.0f, 20.0f } },
        { "a gesture without a change adds no step",
          { begin ("level"), end ("level") },
          {},
          { 0.0f, 100.0f },
          { 0.0f, 100.0f } },
        { "an operation's gestures form its one named step",
          { openNamed ("Load preset"), drag ("level", -6.0f), drag ("mix", 30.0f), closeNamed() },
          { "Load preset" },
          { 0.0f, 100.0f },
          { -6.0f, 30.0f } },
        { "an operation's sets without a gesture join its step",
          { openNamed ("Load preset"), drag ("level", -6.0f), automate ("mix", 30.0f), closeNamed() },
          { "Load preset" },
          { 0.0f, 100.0f },
          { -6.0f, 30.0f } },
        { "an operation after a user edit is a step of its own",
          { drag ("level", 3.0f), openNamed ("A/B switch"), drag ("level", 9.0f), drag ("mix", 10.0f), closeNamed() },
          { "A/B switch", "" },
          { 3.0f, 100.0f },
          { 9.0f, 10.0f } },
        { "a user edit after an operation is a step of its own",
          { openNamed ("Load init"), drag ("level", 9.0f), closeNamed(), drag ("mix", 10.0f) },
          { "", "Load init" },
          { 9.0f, 100.0f },
          { 9.0f, 10.0f } },
        { "a bypass click is an edit too",
          { begin ("bypass"), set ("bypass", 1.0f), end ("bypass") },
          { "" },
          { 0.0f, 100.0f, 0.0f },
          { 0.0f, 100.0f, 1.0f } },
    };

    // A new processor per case starts from the defaults with an empty history, so no case depends
    // on the one before it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PassThroughProduct processor;
        run (processor, c.script);

        // What the parameter state's timer would copy into the tree must add nothing.
        processor.apvts().copyState();
        // User gestures have empty names, so two of them join to a single bar, and a preset load
        // followed by a drag gives a bar before the name. The values after undo and redo then show
        // what the steps contain.
        EXPECT_EQ (processor.undoManager().getUndoDescriptions().joinIntoString ("|"),
                   c.undoNames.joinIntoString ("|"));

        // The tree and the live parameters have to agree before undoing, since undo works on the
        // tree: a stale entry would bring back a value the parameter no longer had.
        for (const auto& child : processor.apvts().state)
        {
            const auto id = child.getProperty ("id").toString();
            EXPECT_FLOAT_EQ ((float) child.getProperty ("value"), real (processor, id.toRawUTF8())) << id;
        }

        // With an empty history this changes nothing, which is why the automation case expects its
        // 5 and 20 both here and after the redo.
        processor.undoManager().undo();
        EXPECT_NEAR (real (processor, "level"), c.afterUndo.level, 1e-4f);
        EXPECT_NEAR (real (processor, "mix"), c.afterUndo.mix, 1e-4f);
        EXPECT_EQ (real (processor, "bypass"), c.afterUndo.bypass);

        processor.undoManager().redo();
        EXPECT_NEAR (real (processor, "level"), c.afterRedo.level, 1e-4f);
        EXPECT_NEAR (real (processor, "mix"), c.afterRedo.mix, 1e-4f);
        EXPECT_EQ (real (processor, "bypass"), c.afterRedo.bypass);
    }
}

TEST (ParameterEdits, TimerCopiesOfAutomationLeaveNothingToUndo)
{
    PassThroughProduct processor;
    setReal (processor, "level", 7.0f);
    setReal (processor, "mix", 25.0f);

    // Gives the parameter state's timer the chance to copy both values into the tree, the moment
    // at which they could turn into undoable changes.
    velto::test::pumpMessages (300);

    EXPECT_FALSE (processor.undoManager().canUndo());
    // Finding 7 in the tree proves that the copy did take place, so the empty history above isn't
    // merely the result of a timer that had not run yet.
    const auto level = processor.apvts().state.getChildWithProperty ("id", "level");
    EXPECT_FLOAT_EQ ((float) level.getProperty ("value"), 7.0f);
}

TEST (ParameterEdits, GesturesAndChangesOffTheMessageThreadAreIgnored)
{
    PassThroughProduct processor;
    auto& level = parameter (processor, "level");
    // Starts at a value no count can have, so the check for zero fails if the thread didn't get as
    // far as storing its result.
    int allocations = -1;

    std::thread host ([&] {
        // Created inside the thread and read there before the assertions, so that starting the
        // thread and the test framework's own work stay outside the measured stretch.
        velto::test::ScopedAllocationCounter counter;
        level.beginChangeGesture();
        level.setValueNotifyingHost (0.75f);
        level.endChangeGesture();
        allocations = counter.count();
    });
    host.join();

    // Host automation on the audio thread passes the listener without allocating.
    EXPECT_EQ (allocations, 0);
    // The value itself must arrive even though the gesture is ignored for undo: 0.75 normalised is
    // 12 dB.
    EXPECT_NEAR (real (processor, "level"), 12.0f, 1e-4f);

    // The next edit on the message thread is a step of its own and restores the automated value.
    run (processor, { drag ("mix", 50.0f) });
    // Undoing the mix drag must not pull level back to 0 dB. That would happen if the automated
    // value had been swept into the tree as part of the mix step.
    processor.undoManager().undo();
    EXPECT_NEAR (real (processor, "mix"), 100.0f, 1e-4f);
    EXPECT_NEAR (real (processor, "level"), 12.0f, 1e-4f);
}

TEST (ParameterEdits, NestedNamedTransactionsFormOneStep)
{
    PassThroughProduct processor;
    {
        velto::NamedTransaction outer (&processor.undoManager(), "Load preset");
        run (processor, { drag ("level", 2.0f) });
        {
            // The inner transaction neither starts a step nor renames the outer one. Closing it
            // leaves the outer open, so both drags end up under the outer name.
            velto::NamedTransaction inner (&processor.undoManager(), "Load default");
            EXPECT_TRUE (velto::NamedTransaction::isOpen (&processor.undoManager()));
            run (processor, { drag ("mix", 20.0f) });
        }
        EXPECT_TRUE (velto::NamedTransaction::isOpen (&processor.undoManager()));
    }
    EXPECT_FALSE (velto::NamedTransaction::isOpen (&processor.undoManager()));
    EXPECT_EQ (processor.undoManager().getUndoDescriptions().joinIntoString ("|"), "Load preset");

    // A transaction on another processor's undo manager is no business of this one.
    PassThroughProduct other;
    // Declared after the processor whose undo manager it uses, so it is destroyed first and that
    // manager still exists when it closes.
    velto::NamedTransaction elsewhere (&other.undoManager(), "A/B switch");
    EXPECT_FALSE (velto::NamedTransaction::isOpen (&processor.undoManager()));
    // A null undo manager is accepted and opens nothing, so the query for null stays false even
    // while this object lives.
    velto::NamedTransaction none (nullptr, "nothing");
    EXPECT_FALSE (velto::NamedTransaction::isOpen (nullptr));
}

TEST (ParameterEdits, UndoDuringAnOpenGestureDoesNotRecordItself)
{
    PassThroughProduct processor;
    run (processor, { drag ("mix", 40.0f) });
    // Leaves the gesture open on purpose, so the undo below runs while the processor still regards
    // level as being edited.
    run (processor, { begin ("level"), set ("level", 5.0f) });

    processor.undoManager().undo(); // the open level step
    EXPECT_NEAR (real (processor, "level"), 0.0f, 1e-4f);
    // Reaches the mix step only if the first undo left no trace. Had its reset of level been
    // recorded as part of the open gesture, this call would have reverted that instead and mix
    // would still be 40.
    processor.undoManager().undo(); // the mix step
    EXPECT_NEAR (real (processor, "mix"), 100.0f, 1e-4f);
    // Pairs the begin from the script, so that the processor isn't destroyed in the middle of a
    // gesture.
    parameter (processor, "level").endChangeGesture();
}

//==============================================================================
// The clear that presets and restores use: pending copies into the tree must not survive it.
TEST (ParameterEdits, ClearingTheHistoryLeavesNothingForTheTimer)
{
    // Runs the same scenario with both ways of clearing. The drag leaves a step to be removed, and
    // the value set on another thread is still waiting to be copied into the tree when the clear
    // happens.
    for (const bool settleFirst : { false, true })
    {
        SCOPED_TRACE (settleFirst ? "settled clear" : "plain clear");
        PassThroughProduct processor;
        run (processor, { drag ("mix", 60.0f) });

        // Values applied where the processor's listener does not see them, as the preset
        // manager does during construction or a host does on its own thread.
        std::thread ([&] { setReal (processor, "level", -9.0f); }).join();

        if (settleFirst)
            velto::clearUndoHistory (processor.apvts());
        else
            processor.undoManager().clearUndoHistory();

        velto::test::pumpMessages (300);

        // The timer's late copy of a value set without a gesture never comes back as a step
        // that reverts it, whichever clear was used.
        EXPECT_FALSE (processor.undoManager().canUndo());
        // An empty history isn't enough: the late value has to survive as well, not fall back to
        // the level from before the clear.
        EXPECT_NEAR (real (processor, "level"), -9.0f, 1e-4f);
    }
}

//==============================================================================
/** A product whose latency follows a lookahead time, as the limiter's does. */
class LookaheadProduct : public PassThroughProduct
{
public:
    LookaheadProduct() = default;

    // Turns level into whole milliseconds by adding 24, then into samples: 0 dB at 48 kHz is 24 x
    // 48 = 1152, and -14 dB is 10 x 48 = 480. Before a rate is set, 48 kHz stands in. Samples per
    // millisecond are cut to an integer, so 44.1 kHz counts 44.
    int latencyForCurrentParameters() const override
    {
        const double rate = getSampleRate() > 0.0 ? getSampleRate() : 48000.0;
        return (int) std::round (apvts().getRawParameterValue ("level")->load() + 24.0f) * (int) (rate / 1000.0);
    }

    void prepareEffect (double, int) override { setEffectLatency (latencyForCurrentParameters()); }
};

// Plays the host's part. It notes the latency as it stands inside the callback, so the list shows
// what a host would read at that moment, in order of arrival; changes of other kinds are passed
// over.
class LatencyWatcher : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            reported.push_back (p->getLatencySamples());
    }

    std::vector<int> reported;
};

TEST (ParameterEdits, LatencyChangingEditReachesTheHostAtOnce)
{
    LookaheadProduct processor;
    // Sets the rate that the latency calculation reads, so it comes before prepareToPlay, where
    // the first latency is worked out.
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    // Stops the test if the start value is off, as the later figures mean nothing without it.
    ASSERT_EQ (processor.getLatencySamples(), 24 * 48);

    LatencyWatcher host;
    // Added after preparing, so the initial 1152 samples don't appear in the list.
    processor.addListener (&host);

    // During the drag, with no block processed in between.
    auto& level = parameter (processor, "level");
    level.beginChangeGesture();
    level.setValueNotifyingHost (level.convertTo0to1 (-14.0f));
    EXPECT_EQ (processor.getLatencySamples(), 10 * 48);
    level.endChangeGesture();
    // Exactly one entry: the change is reported while the gesture is open, and ending the gesture
    // adds no second report.
    EXPECT_EQ (host.reported, std::vector<int> { 10 * 48 });

    // Host automation on another thread is left to the audio path.
    std::thread ([&] { setReal (processor, "level", 0.0f); }).join();
    // Following the automated 0 dB here would have given 24 x 48; the old figure shows that the
    // other thread's change set nothing by itself.
    EXPECT_EQ (processor.getLatencySamples(), 10 * 48);

    // The watcher is declared after the processor and so is destroyed before it; without this call
    // the processor would be left with a dangling pointer.
    processor.removeListener (&host);
}

TEST (ParameterEdits, UnpreparedProcessorReportsNoLatency)
{
    LookaheadProduct processor;
    setReal (processor, "level", 6.0f);
    // The calculation would already yield 30 x 48 through its fallback rate, so the zero shows
    // that an edit before preparation isn't passed on as latency.
    EXPECT_EQ (processor.getLatencySamples(), 0);

    processor.prepareToPlay (48000.0, 256);
    processor.releaseResources();
    setReal (processor, "level", -6.0f);
    // After release the processor counts as unprepared again. Level -6 would mean 18 x 48, but the
    // 30 x 48 set during preparation stays.
    EXPECT_EQ (processor.getLatencySamples(), 30 * 48);
}
} // namespace

namespace
{
TEST (ParameterEdits, AutomationFromAnotherThreadStaysOutOfTheUndoHistory)
{
    PassThroughProduct processor;
    auto& level = parameter (processor, "level");
    auto& mix = parameter (processor, "mix");
    const float levelBefore = real (processor, "level");

    // The host automates Mix on its own thread while the user drags Level, and the message loop
    // (with the parameter state's timer) runs between the drag's steps.
    std::atomic<bool> stop { false };
    std::thread automation ([&] {
        for (int i = 0; ! stop; ++i)
        {
            // Sweeps mix from 0 to 0.99 over and over, so its value is nearly sure to differ
            // whenever the timer looks at it during the drag.
            mix.setValueNotifyingHost ((float) (i % 100) / 100.0f);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    level.beginChangeGesture();
    for (int i = 1; i <= 15; ++i)
    {
        level.setValueNotifyingHost (0.5f + 0.01f * (float) i);
        // Lets the timer fire while the gesture is open, when a copied mix value could most easily
        // slip into the level step.
        velto::test::pumpMessages (20);
    }
    level.endChangeGesture();
    velto::test::pumpMessages (150);

    // And once more after the drag has ended, the case that used to join the user's last step.
    stop = true;
    // Joining first guarantees that the sweep can't overwrite the 33 set next, which the final
    // check relies on.
    automation.join();
    std::thread ([&] { setReal (processor, "mix", 33.0f); }).join();
    velto::test::pumpMessages (300);
    // Forces a last copy into the tree, so the result doesn't depend on when the timer last ran.
    processor.apvts().copyState();

    // One step for fifteen level changes and none for mix. Undoing it returns level to its start
    // and leaves mix at 33, so no automated value was stored with it.
    EXPECT_EQ (processor.undoManager().getUndoDescriptions().size(), 1);
    processor.undoManager().undo();
    EXPECT_FLOAT_EQ (real (processor, "level"), levelBefore);
    EXPECT_NEAR (real (processor, "mix"), 33.0f, 1.0e-4f);
    EXPECT_FALSE (processor.undoManager().canUndo());
}
} // namespace
