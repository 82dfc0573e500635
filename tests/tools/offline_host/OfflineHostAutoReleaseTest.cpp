// Automatic release through the offline host: the limiter releases automatically only while
// "release" sits at its minimum, so the host's settings follow the rule the plug-in applies to a
// restored state, and what the host prints says what it renders.

#include "ToolRun.h"
#include "WavFile.h"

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
        { "release at its minimum", { "release=1" }, "Auto", "Off", true },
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

    EXPECT_FALSE (sameSamples (outputs[0], outputs[5]));
}

TEST_F (OfflineHostAutoRelease, SavedStateKeepsTheSwitch)
{
    const auto state = folder.getChildFile ("auto.state").getFullPathName();

    const auto saved = runTool ({ "state", "save", state, "--set", "autoRelease=On" });
    ASSERT_EQ (saved.exitCode, 0) << saved.output;
    EXPECT_TRUE (saved.output.contains ("\nRelease: Auto\n")) << saved.output;

    const auto loaded = runTool ({ "state", "load", state });
    ASSERT_EQ (loaded.exitCode, 0) << loaded.output;
    EXPECT_TRUE (loaded.output.contains ("\nRelease: Auto\n")) << loaded.output;
    EXPECT_TRUE (loaded.output.contains ("\nAuto Release: On\n")) << loaded.output;
}
