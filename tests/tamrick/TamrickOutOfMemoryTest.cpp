// The limiter's host calls with each of their allocations failing in turn: an exception out of
// any of them ends the host, so none may leave; afterwards the plug-in is either as the call
// left it or, for a preparation, not prepared (silent, no tail), and it works again once memory
// comes back.

#include "support/AllocationCounter.h"
#include "support/CapturedAssertions.h"

#include "tamrick/TamrickIds.h"
#include "tamrick/TamrickProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using tamrick::TamrickProcessor;
using velto::test::ScopedAllocationCounter;
using velto::test::ScopedFailingNew;

void prepare (TamrickProcessor& processor, int blockSize = 512)
{
    processor.setRateAndBufferSizeDetails (48000.0, blockSize);
    processor.prepareToPlay (48000.0, blockSize);
}

/** Processes a block of a loud tone; its peak, or -1 when a sample is not finite. */
float processTone (TamrickProcessor& processor, int length = 512)
{
    juce::AudioBuffer<float> buffer (2, length);
    juce::MidiBuffer midi;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, 0.9f * std::sin (0.03f * (float) i));

    processor.processBlock (buffer, midi);

    float peak = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
        {
            if (! std::isfinite (buffer.getSample (c, i)))
                return -1.0f;
            peak = std::max (peak, std::abs (buffer.getSample (c, i)));
        }

    return peak;
}

juce::MemoryBlock stateOf (TamrickProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

/** The JUCE assertions taken but the expected one: JUCE's ValueTree copy, failing half way,
    asserts as it unwinds (the children it copied still name their parent). Any other is a fault. */
juce::StringArray unexpected (const velto::test::CapturedAssertions& captured)
{
    auto taken = captured.taken();
    taken.removeString ("juce_ValueTree.cpp:51");
    return taken;
}

/** A host call, what a fresh processor gets before it, and what must hold after it whether or
    not memory ran out during it. */
struct HostCall
{
    const char* name;
    std::function<void (TamrickProcessor&)> before, call, after;
};

juce::AudioProcessorParameter& parameter (TamrickProcessor& processor, const juce::String& id)
{
    return *processor.apvts().getParameter (id);
}
} // namespace

TEST (TamrickOutOfMemory, NoHostCallLetsAnAllocationFailureOut)
{
    // What the plug-in stores for a loud setting, got with all the memory it wants.
    juce::MemoryBlock loudState;
    {
        TamrickProcessor source;
        parameter (source, tamrick::ids::gain).setValueNotifyingHost (0.75f);
        loudState = stateOf (source);
    }

    juce::MemoryBlock stateGot;
    juce::String name, program;

    // Each parameter's text for a value and that text read back, as a host shows and types them,
    // with all the memory they want.
    struct Texts
    {
        // Room first: only the plug-in's allocations may fail during the call.
        Texts() { readBack.reserve (64); }

        juce::StringArray shown;
        std::vector<float> readBack;

        void takeFrom (TamrickProcessor& p, const juce::StringArray& typed)
        {
            for (auto* each : p.getParameters())
            {
                shown.add (each->getText (0.37f, 1024));
                readBack.push_back (each->getValueForText (typed[(int) readBack.size()]));
            }
        }
    };

    Texts expectedTexts, texts;
    {
        TamrickProcessor source;
        juce::StringArray typed;
        for (auto* each : source.getParameters())
            typed.add (each->getText (0.37f, 1024));
        expectedTexts.takeFrom (source, typed);
    }

    const HostCall calls[] = {
        { "prepareToPlay", [] (TamrickProcessor& p) { p.setRateAndBufferSizeDetails (48000.0, 512); },
          [] (TamrickProcessor& p) { p.prepareToPlay (48000.0, 512); },
          [] (TamrickProcessor& p) {
              if (p.preparationFailed())
              {
                  EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
                  EXPECT_EQ (processTone (p), 0.0f) << "silent, not half prepared";
              }
              else
              {
                  EXPECT_GT (p.getTailLengthSeconds(), 0.0);
              }
          } },
        { "getStateInformation", [] (TamrickProcessor& p) { prepare (p); },
          [&] (TamrickProcessor& p) { p.getStateInformation (stateGot); },
          [&] (TamrickProcessor& p) {
              EXPECT_TRUE (stateGot.isEmpty() || stateGot == stateOf (p)) << "a whole state or none";
          } },
        { "setStateInformation", [] (TamrickProcessor& p) { prepare (p); },
          [&] (TamrickProcessor& p) { p.setStateInformation (loudState.getData(), (int) loudState.getSize()); },
          [&] (TamrickProcessor& p) {
              p.setStateInformation (loudState.getData(), (int) loudState.getSize());
              EXPECT_EQ (parameter (p, tamrick::ids::gain).getValue(), 0.75f) << "a restore with memory works";
          } },
        { "a gesture on a parameter", [] (TamrickProcessor& p) { prepare (p); },
          [] (TamrickProcessor& p) {
              auto& gain = parameter (p, tamrick::ids::gain);
              gain.beginChangeGesture();
              gain.setValueNotifyingHost (0.6f);
              gain.endChangeGesture();
          },
          [] (TamrickProcessor& p) {
              EXPECT_EQ (parameter (p, tamrick::ids::gain).getValue(), 0.6f);
              EXPECT_EQ (stateOf (p), [] {
                  TamrickProcessor expected;
                  parameter (expected, tamrick::ids::gain).setValueNotifyingHost (0.6f);
                  return stateOf (expected);
              }()) << "the stored state takes the value all the same";
          } },
        { "parameter texts",
          {},
          [&] (TamrickProcessor& p) { texts.takeFrom (p, expectedTexts.shown); },
          [&] (TamrickProcessor& p) {
              // A text is whole or none; one read back is right, or the default where there was no
              // memory to read it.
              for (int i = 0; i < texts.shown.size(); ++i)
              {
                  auto* each = p.getParameters()[i];
                  SCOPED_TRACE (each->getName (64));
                  EXPECT_TRUE (texts.shown[i].isEmpty() || texts.shown[i] == expectedTexts.shown[i]) << texts.shown[i];
                  EXPECT_TRUE (texts.readBack[(size_t) i] == expectedTexts.readBack[(size_t) i]
                               || texts.readBack[(size_t) i] == each->getDefaultValue())
                      << texts.readBack[(size_t) i];
              }
          } },
        { "getName and getProgramName",
          {},
          [&] (TamrickProcessor& p) {
              name = p.getName();
              program = p.getProgramName (0);
          },
          [&] (TamrickProcessor&) {
              EXPECT_TRUE (name.isEmpty() || name == "Nubray Limiter") << name;
              EXPECT_TRUE (program.isEmpty() || program == "Default") << program;
          } },
    };

    for (const auto& c : calls)
    {
        SCOPED_TRACE (c.name);

        // The allocations the call makes with memory to spare; each of them fails in turn.
        int allocations = 0;
        {
            TamrickProcessor processor;
            if (c.before)
                c.before (processor);

            const ScopedAllocationCounter counter;
            c.call (processor);
            allocations = counter.count();
        }

        ASSERT_GT (allocations, 0);
        int failedRuns = 0;

        for (int first = 0; first <= allocations; ++first)
        {
            SCOPED_TRACE ("allocation " + juce::String (first) + " of " + juce::String (allocations) + " fails");
            stateGot.reset();
            name = program = {};
            texts = {};

            TamrickProcessor processor;
            if (c.before)
                c.before (processor);

            bool escaped = false;
            int failures = 0;
            juce::StringArray assertions;
            {
                velto::test::CapturedAssertions log;
                {
                    const ScopedFailingNew failing (first);
                    try
                    {
                        c.call (processor);
                    }
                    catch (...)
                    {
                        escaped = true;
                    }
                    failures = failing.failures();
                }
                assertions = unexpected (log);
            }

            ASSERT_FALSE (escaped) << "an exception left the call";
            ASSERT_TRUE (assertions.isEmpty()) << assertions.joinIntoString ("\n");
            failedRuns += failures > 0 ? 1 : 0;
            c.after (processor);

            // With its memory back, the plug-in prepares and plays.
            prepare (processor);
            EXPECT_FALSE (processor.preparationFailed());
            EXPECT_GT (processTone (processor), 0.1f);

            if (testing::Test::HasFailure())
                return;
        }

        EXPECT_GT (failedRuns, 0) << "no allocation of the call ever failed";
    }
}
