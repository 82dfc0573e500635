// Automatic release through the offline host: the limiter releases automatically only while
// "release" sits at its minimum, so the host's settings follow the rule the plug-in applies to a
// restored state, and what the host prints says what it renders.

#include "Presets.h"
#include "ToolRun.h"
#include "WavFile.h"

#include "support/PresetFiles.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{
using offline_host::test::runTool;

class OfflineHostAutoRelease : public ScratchFolderTest
{
protected:
    OfflineHostAutoRelease() : ScratchFolderTest ("velto-auto-release") {}
};

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}
} // namespace

TEST_F (OfflineHostAutoRelease, RendersWhatItPrints)
{
    struct Case
    {
        const char* what;
        juce::StringArray sets;
        const char* release;     // as printed
        const char* autoRelease; // as printed
        bool automatic;
    };

    const Case cases[] = {
        { "defaults", {}, "80.0 ms", "Off", false },
        { "the switch on", { "autoRelease=On" }, "Auto", "On", true },
        { "release at its minimum", { "release=1" }, "Auto", "On", true },
        { "the switch off, release at its minimum", { "autoRelease=Off", "release=1" }, "Auto", "On", true },
        { "the switch on, a release time given before it", { "release=200", "Auto Release=On" }, "Auto", "On", true },
        { "the switch on, a release time given after it", { "autoRelease=On", "release=200" }, "Auto", "On", true },
        { "the switch off, a release time", { "autoRelease=Off", "release=200" }, "200 ms", "Off", false },
    };

    // The demo signal 12 dB into the limiter, so that the release is heard all through it.
    std::vector<juce::AudioBuffer<float>> outputs;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto out = folder.getChildFile (juce::String ((int) outputs.size()) + ".wav");
        juce::StringArray args { "render", out.getFullPathName(), "--bits", "32f", "--set", "gain=12" };
        for (const auto& set : c.sets)
            args.addArray (juce::StringArray { "--set", set });

        const auto run = runTool (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("\nRelease: " + juce::String (c.release) + "\n")) << run.output;
        EXPECT_TRUE (run.output.contains ("\nAuto Release: " + juce::String (c.autoRelease) + "\n")) << run.output;

        offline_host::WavContents rendered;
        juce::String error;
        ASSERT_TRUE (offline_host::readWav (out, rendered, error)) << error;
        outputs.push_back (rendered.samples);
    }

    // Every automatic setting renders the one automatic release, bit for bit; no other does.
    const auto& automatic = outputs[2];
    for (size_t i = 0; i < outputs.size(); ++i)
        EXPECT_EQ (sameSamples (outputs[i], automatic), cases[i].automatic) << cases[i].what;

    EXPECT_FALSE (sameSamples (outputs[0], outputs[6]));
}

// What state save prints is what it wrote: state load of the file prints the same values, and
// the switch reads On exactly where the release sits at its minimum.
TEST_F (OfflineHostAutoRelease, SavedStateIsWhatWasPrinted)
{
    const std::pair<juce::StringArray, bool> cases[] = {
        { { "autoRelease=On" }, true },
        { { "release=1" }, true },
        { { "autoRelease=Off", "release=1" }, true },
        { { "release=200", "autoRelease=On" }, true },
        { { "autoRelease=Off", "release=200" }, false },
        { {}, false },
    };

    const auto state = folder.getChildFile ("Mastering session with automatic release.state").getFullPathName();

    for (const auto& [sets, automatic] : cases)
    {
        SCOPED_TRACE (sets.joinIntoString (" "));
        juce::StringArray args { "state", "save", state };
        for (const auto& set : sets)
            args.addArray (juce::StringArray { "--set", set });

        const auto saved = runTool (args);
        ASSERT_EQ (saved.exitCode, 0) << saved.output;
        const auto printed = saved.output.upToFirstOccurrenceOf ("wrote: ", false, false);
        EXPECT_EQ (printed.contains ("\nRelease: Auto\n"), automatic) << printed;
        EXPECT_EQ (printed.contains ("\nAuto Release: On\n"), automatic) << printed;

        const auto loaded = runTool ({ "state", "load", state });
        ASSERT_EQ (loaded.exitCode, 0) << loaded.output;
        EXPECT_EQ (loaded.output, printed);
    }
}

// A preset and the --set changes after it are taken together, as one restored state: the same
// values given all by --set render the same, bit for bit, and print the same.
TEST_F (OfflineHostAutoRelease, PresetAndSetsAreOneState)
{
    const auto presetName = juce::String ("Club master with automatic release and a slow tail");
    const auto presetFile = offline_host::userPresetFolder().getChildFile (presetName + ".veltopreset");
    ASSERT_TRUE (presetFile.isAChildOf (velto::test::temporaryHome()));
    ASSERT_TRUE (presetFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (presetFile.replaceWithText (
        velto::test::presetText ({ { "gain", 12.0 }, { "release", 200.0 }, { "autoRelease", 1.0 } })));
    const juce::ScopeGuard removePreset { [&] { presetFile.deleteFile(); } };

    struct Case
    {
        juce::StringArray afterPreset, sameBySets;
        bool automatic;
    };

    const Case cases[] = {
        { { "autoRelease=Off" }, { "gain=12", "release=200", "autoRelease=Off" }, false },
        { {}, { "gain=12", "release=200", "autoRelease=On" }, true },
        { { "release=300" }, { "gain=12", "autoRelease=On", "release=300" }, true },
    };

    const auto render = [&] (const juce::StringArray& sets, bool withPreset, const char* name,
                             offline_host::WavContents& rendered, juce::String& printed) {
        const auto out = folder.getChildFile (name);
        juce::StringArray args { "render", out.getFullPathName(), "--bits", "32f" };
        if (withPreset)
            args.addArray (juce::StringArray { "--preset", presetName });
        for (const auto& set : sets)
            args.addArray (juce::StringArray { "--set", set });

        const auto run = runTool (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto presetLine = "preset: " + presetName + "\n";
        ASSERT_EQ (run.output.startsWith (presetLine), withPreset) << run.output;
        printed =
            run.output.upToFirstOccurrenceOf ("input: ", false, false).substring (withPreset ? presetLine.length() : 0);
        ASSERT_TRUE (printed.startsWith ("Gain: +12.0 dB\n")) << run.output;

        juce::String error;
        ASSERT_TRUE (offline_host::readWav (out, rendered, error)) << error;
    };

    std::vector<juce::AudioBuffer<float>> outputs;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.afterPreset.joinIntoString (" "));
        offline_host::WavContents withPreset, bySets;
        juce::String printedWithPreset, printedBySets;
        render (c.afterPreset, true, "with preset.wav", withPreset, printedWithPreset);
        render (c.sameBySets, false, "by sets.wav", bySets, printedBySets);

        EXPECT_EQ (printedWithPreset, printedBySets);
        EXPECT_EQ (printedWithPreset.contains ("\nRelease: Auto\n"), c.automatic) << printedWithPreset;
        EXPECT_EQ (printedWithPreset.contains ("\nAuto Release: On\n"), c.automatic) << printedWithPreset;
        EXPECT_TRUE (sameSamples (withPreset.samples, bySets.samples));
        outputs.push_back (withPreset.samples);
    }

    // The automatic release sounds apart from the 200 ms one.
    EXPECT_TRUE (sameSamples (outputs[1], outputs[2]));
    EXPECT_FALSE (sameSamples (outputs[0], outputs[1]));
}
