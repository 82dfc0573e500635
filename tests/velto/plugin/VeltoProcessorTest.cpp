/*
 * Checks what VeltoProcessor presents to hosts and editors, without running any audio. The
 * compile-time part holds the accessors an editor reads to read-only results, so a change that
 * exposes mutable state stops the build. The tests then build a PassThroughProduct, some with
 * options that add a sidechain or allow mono to stereo, and query its bus layouts, program,
 * parameters and tail. The last one writes the interface scale and checks that it lands in the
 * parameter state but not in the undo history. Each test makes its own processor, so their order
 * does not matter.
 */
#include "support/TestProducts.h"

#include <gtest/gtest.h>

namespace
{
using velto::VeltoProcessor;
using velto::test::PassThroughProduct;
using Set = juce::AudioChannelSet;

// What editors read cannot be written through: it comes back as a value, a const reference or
// a pointer to const.
template <typename T>
constexpr bool readOnly =
    std::is_pointer_v<T> ? std::is_const_v<std::remove_pointer_t<T>>
                         : ! std::is_reference_v<T> || std::is_const_v<std::remove_reference_t<T>>;

// The calls are made on a non-const processor on purpose: if an accessor had a mutable overload,
// it would be the one chosen here and the assertion would fail. Nothing is executed, as decltype
// only inspects the type.
static_assert (readOnly<decltype (std::declval<VeltoProcessor&>().loudnessMatch())>);
static_assert (readOnly<decltype (std::declval<VeltoProcessor&>().deltaEnabled())>);
static_assert (readOnly<decltype (std::declval<VeltoProcessor&>().levelMatchEnabled())>);
static_assert (readOnly<decltype (std::declval<VeltoProcessor&>().bypassCompareActive())>);
static_assert (readOnly<decltype (std::declval<VeltoProcessor&>().abCompare().active())>);
static_assert (readOnly<decltype (std::declval<VeltoProcessor&>().presetManager().entries())>);
static_assert (readOnly<decltype (std::declval<VeltoProcessor&>().presetManager().currentIndex())>);
static_assert (readOnly<decltype (std::declval<VeltoProcessor&>().presetManager().entryAt (0))>);

// One bus arrangement and the expected answer. withSidechain tells a missing sidechain bus from
// one that is present but disabled; when it is false, the sidechain set is not read.
struct LayoutCase
{
    const char* what;
    VeltoProcessor::Options options;
    Set input, output;
    bool withSidechain;
    Set sidechain;
    bool accepted;
};

TEST (VeltoProcessor, BusLayouts)
{
    // The first flag adds the sidechain bus, the second allows mono in with stereo out. The second
    // works in that direction only, so stereo to mono is refused even with it set.
    const VeltoProcessor::Options plain {}, upMix { false, true }, sidechain { true, false };

    const LayoutCase cases[] = {
        { "stereo", plain, Set::stereo(), Set::stereo(), false, {}, true },
        { "mono", plain, Set::mono(), Set::mono(), false, {}, true },
        { "mono to stereo", plain, Set::mono(), Set::stereo(), false, {}, false },
        { "mono to stereo allowed", upMix, Set::mono(), Set::stereo(), false, {}, true },
        { "stereo to mono", plain, Set::stereo(), Set::mono(), false, {}, false },
        { "stereo to mono with up-mix", upMix, Set::stereo(), Set::mono(), false, {}, false },
        { "disabled output", plain, Set::disabled(), Set::disabled(), false, {}, false },
        { "surround", plain, Set::create5point1(), Set::create5point1(), false, {}, false },
        { "sidechain off", sidechain, Set::stereo(), Set::stereo(), true, Set::disabled(), true },
        { "mono sidechain", sidechain, Set::stereo(), Set::stereo(), true, Set::mono(), true },
        { "stereo sidechain", sidechain, Set::stereo(), Set::stereo(), true, Set::stereo(), true },
        { "three-channel sidechain", sidechain, Set::stereo(), Set::stereo(), true, Set::createLCR(), false },
    };

    for (const auto& c : cases)
    {
        // The options are fixed at construction, so each case needs its own processor.
        PassThroughProduct processor (c.options);
        VeltoProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        if (c.withSidechain)
            layout.inputBuses.add (c.sidechain);
        // JUCE compares the number of buses with the processor's own before asking about channel
        // sets, so a layout must list the sidechain even when it is disabled.
        layout.outputBuses.add (c.output);

        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.what;
    }
}

TEST (VeltoProcessor, BusesAreNamedAndStereoByDefault)
{
    PassThroughProduct plain;
    // The count is asserted, not just expected, because getBus returns null for a missing bus and
    // the next lines dereference it.
    ASSERT_EQ (plain.getBusCount (true), 1);
    EXPECT_EQ (plain.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plain.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plain.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plain.getMainBusNumOutputChannels(), 2);

    PassThroughProduct withSidechain ({ true, false });
    ASSERT_EQ (withSidechain.getBusCount (true), 2);
    EXPECT_EQ (withSidechain.getBus (true, 1)->getName(), "Sidechain");
    // The sidechain exists but starts disabled, so a host has to switch it on before it carries
    // channels.
    EXPECT_FALSE (withSidechain.getBus (true, 1)->isEnabled());
}

TEST (VeltoProcessor, OneDefaultProgram)
{
    PassThroughProduct processor;
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Selecting a program that does not exist must change nothing, and asking for the name of one
    // still gives "Default".
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getProgramName (5), "Default");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getName(), "Nubray Limiter");
}

TEST (VeltoProcessor, BypassIsTheLastParameterAndTheHostsBypass)
{
    PassThroughProduct processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 3);

    // The cast gives null if another kind of parameter comes last, so it is asserted before use.
    auto* bypass = dynamic_cast<juce::AudioParameterBool*> (parameters.getLast());
    ASSERT_NE (bypass, nullptr);
    // Saved states and automation find the parameter by this ID, so changing it would break
    // existing sessions.
    EXPECT_EQ (bypass->getParameterID(), "bypass");
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_EQ (bypass->getVersionHint(), 1);
    EXPECT_FALSE (bypass->get());
    EXPECT_TRUE (bypass->isAutomatable());
    // This compares pointers: the host's bypass must be this very parameter, not a second one that
    // could drift from it.
    EXPECT_EQ (processor.getBypassParameter(), bypass);
}

// Before preparation the sample rate is still zero, and dividing by it would give infinity or NaN
// instead of the 0.0 expected here.
TEST (VeltoProcessor, TailBeforePreparationIsZero)
{
    PassThroughProduct processor;
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
}

TEST (VeltoProcessor, UiScaleIsKeptOutsideTheUndoHistory)
{
    PassThroughProduct processor;
    EXPECT_EQ (processor.getUiScale(), 1.0f);

    processor.undoManager().beginNewTransaction();
    processor.setUiScale (1.25f);
    EXPECT_EQ (processor.getUiScale(), 1.25f);
    // The scale is a property of the state tree, not a parameter. 1.25 is exact in both float and
    // double, so the comparison above needs no tolerance.
    EXPECT_TRUE (processor.apvts().state.getProperty ("uiScale").isDouble());
    // If the write went through the undo manager, it would have been recorded in the transaction
    // opened above and canUndo would return true.
    EXPECT_FALSE (processor.undoManager().canUndo());
}
} // namespace
