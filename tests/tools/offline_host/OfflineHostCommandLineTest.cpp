// The command lines nubray-host does not take: each is refused before anything is loaded or
// written, with exit status 2, a message naming what is wrong and the usage on standard error.
// Asked for, the usage goes to standard output with status 0. A user's Default preset, from
// which every new instance starts, is said to be the starting point.

#include "PluginHost.h"
#include "ToolRun.h"

#include "support/PresetFiles.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{
using offline_host::test::runTool;

class OfflineHostCommandLine : public ScratchFolderTest
{
protected:
    OfflineHostCommandLine() : ScratchFolderTest ("velto-command-line") {}

    juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }
};

TEST_F (OfflineHostCommandLine, RefusesWhatACommandDoesNotTake)
{
    const auto in = path ("Take 3 of the closing song.wav");
    const auto out = path ("Final Master for the radio edit.wav");
    const auto state = path ("Session before the last mix notes.state");
    const auto png = path ("Editor as the client saw it.png");

    struct Case
    {
        juce::StringArray args;
        juce::String message;
    };

    const Case cases[] = {
        // Too few or too many names for the command.
        { { "render" }, "render needs [IN.wav] OUT.wav" },
        { { "render", in, out, path ("a second output of the same render.wav") },
          "render needs [IN.wav] OUT.wav, not 3 names" },
        { { "presets", "Mastering" }, "presets takes no arguments, not \"Mastering\"" },
        { { "info", in }, "info takes only its options, not \"" + in + "\"" },
        { { "state" }, "state needs save FILE or load FILE" },
        { { "state", "frob", state }, "state needs save FILE or load FILE" },
        { { "state", "save" }, "state save needs FILE" },
        { { "state", "load", state, out }, "state load needs FILE, not 2 names" },
        { { "editor", "--seconds", "1" }, "editor needs OUT.png" },
        { { "editor", png, out }, "editor needs OUT.png, not 2 names" },

        // An option without its value, whatever came before it.
        { { "render", out, "--bits" }, "--bits needs a value: --bits 16|24|32f" },
        { { "render", in, out, "--set" }, "--set needs a value: --set ID=VALUE" },
        { { "editor", png, "--scale" }, "--scale needs a value: --scale S" },
        { { "render", out, "--set", "gain" }, "--set needs ID=VALUE, not \"gain\"" },

        // An option of another command.
        { { "info", "--scale", "2" }, "info does not take --scale; --scale goes with editor" },
        { { "presets", "--block", "5" }, "presets does not take --block; --block goes with info and render" },
        { { "render", in, out, "--rate", "44100" }, "render does not take --rate; --rate goes with info" },
        { { "state", "load", state, "--set", "gain=3" },
          "state load does not take --set; --set goes with render, state save and editor" },
        { { "info", "--preset", "Loud Master" }, "info does not take --preset; --preset goes with render and editor" },
        { { "editor", png, "--bits", "24" }, "editor does not take --bits; --bits goes with render" },
        { { "editor", png, "--block", "256" }, "editor does not take --block" },
        { { "state", "save", state, "--block", "64" }, "state save does not take --block" },
        { { "presets", "--plugin", path ("Nubray Limiter.vst3") },
          "presets does not take --plugin; --plugin goes with info, render, state save, state load and editor" },

        // No command it knows, or none at all.
        { { "mix", in, out }, "no command \"mix\" (info, presets, render, state or editor)" },
        { { "--block", "64", "--set", "gain=6" }, "no command given" },
        { { "render", out, "--gain", "6" }, "unknown option --gain" },

        // "-", standard output to a Unix user, as the output: the host writes files only.
        { { "render", in, "-" },
          "render cannot write to standard output (\"-\"); name a file (./- for a file named \"-\")" },
        { { "render", "-", "--block", "256" }, "render cannot write to standard output" },
        { { "state", "save", "-" }, "state save cannot write to standard output" },
        { { "editor", "-", "--seconds", "1" }, "editor cannot write to standard output" },
    };

    // Run from the scratch folder, so that a relative name such as "-" would be written there.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (folder.setAsCurrentWorkingDirectory());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto run = runTool (c.args);

        EXPECT_EQ (run.exitCode, 2) << run.output;
        EXPECT_TRUE (run.output.startsWith ("nubray-host: " + c.message)) << run.output;
        EXPECT_TRUE (run.output.contains ("\nusage:\n")) << run.output;
        EXPECT_EQ (contents(), juce::StringArray()) << "written: " << contents().joinIntoString (", ");
    }

    previous.setAsCurrentWorkingDirectory();
}

// --help or -h anywhere (but as an option's value) asks for the usage: on standard output, status
// 0, nothing else done. A command line it does not take gets it on standard error, status 2.
TEST_F (OfflineHostCommandLine, HelpAskedForGoesToStandardOutput)
{
    using juce::ChildProcess;
    const auto out = path ("Final Master for the radio edit.wav");

    const juce::StringArray asked[] = {
        { "--help" },
        { "-h" },
        { "render", "--help" },
        { "render", out, "--block", "99999", "--gain", "6", "-h" },
        { "state", "save", "-h" },
    };

    for (const auto& args : asked)
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        const auto standardOutput = runTool (args, ChildProcess::wantStdOut);
        const auto standardError = runTool (args, ChildProcess::wantStdErr);

        EXPECT_EQ (standardOutput.exitCode, 0) << standardOutput.output;
        EXPECT_TRUE (standardOutput.output.startsWith ("usage:\n")) << standardOutput.output;
        EXPECT_TRUE (standardOutput.output.contains ("nubray-host --help")) << standardOutput.output;
        EXPECT_EQ (standardError.output, "");
        EXPECT_EQ (contents(), juce::StringArray()) << "written: " << contents().joinIntoString (", ");
    }

    const juce::StringArray refused[] = { {}, { "render" }, { "render", out, "--help-me" }, { "-x" } };

    for (const auto& args : refused)
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        const auto standardOutput = runTool (args, ChildProcess::wantStdOut);
        const auto standardError = runTool (args, ChildProcess::wantStdErr);

        EXPECT_EQ (standardOutput.exitCode, 2);
        EXPECT_EQ (standardOutput.output, "");
        EXPECT_TRUE (standardError.output.contains ("usage:\n")) << standardError.output;
    }
}

// A Default preset in the user's folder is where every new instance starts, in the plug-in as in
// the host: render and state save say so; a --preset replaces it, and state load restores a
// state whole.
TEST_F (OfflineHostCommandLine, AUserDefaultPresetIsSaidToBeTheStartingPoint)
{
    const auto defaultPreset =
        velto::test::documentsFolder().getChildFile ("Quorvin Engineering/Tamrick/Default.veltopreset");
    const auto out = path ("Final Master for the radio edit.wav");
    const auto state = path ("Session before the last mix notes.state");
    const juce::String line ("preset: Default (user default, the starting point of every render and state save)\n");

    const struct
    {
        juce::StringArray args;
        bool startsFromDefault;
    } cases[] = {
        { { "render", out }, true },
        { { "state", "save", state }, true },
        { { "state", "save", state, "--set", "ceiling=-2" }, true },
        { { "render", out, "--preset", "Loud Master" }, false },
    };

    for (const bool withDefault : { false, true })
    {
        ASSERT_TRUE (defaultPreset.getParentDirectory().createDirectory());
        defaultPreset.deleteFile();
        if (withDefault)
        {
            ASSERT_TRUE (
                defaultPreset.replaceWithText (velto::test::presetText ({ { "gain", 12.0 }, { "style", 2.0 } })));
        }

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.args.joinIntoString (" ") + (withDefault ? ", with a Default preset" : ", without one"));
            const auto run = runTool (c.args);
            const bool fromDefault = withDefault && c.startsFromDefault;

            EXPECT_EQ (run.exitCode, 0) << run.output;
            EXPECT_EQ (run.output.contains (line), fromDefault) << run.output;
            EXPECT_EQ (run.output.contains ("Gain: +12.0 dB\n") && run.output.contains ("Style: Loud\n"), fromDefault)
                << run.output;
        }
    }

    EXPECT_TRUE (runTool ({ "--help" }).output.contains ("Default preset")) << "the usage does not say so";
    defaultPreset.getParentDirectory().getParentDirectory().deleteRecursively();
}

// The options go anywhere on the line, the bundle's before the command as the usage writes it.
TEST_F (OfflineHostCommandLine, TakesOptionsBeforeAndAfterTheCommand)
{
    const auto bundle = offline_host::builtBundle().getFullPathName();

    const auto before = runTool ({ "--plugin", bundle, "--rate", "96000", "info", "--block", "64" });
    EXPECT_EQ (before.exitCode, 0) << before.output;
    EXPECT_TRUE (before.output.contains ("prepared at: 96000 Hz, blocks of 64 samples")) << before.output;

    const auto state = path ("Session before the last mix notes.state");
    const auto saved = runTool ({ "--set", "gain=3", "state", "save", state, "--plugin", bundle });
    EXPECT_EQ (saved.exitCode, 0) << saved.output;
    EXPECT_TRUE (saved.output.startsWith ("Gain: +3.0 dB\n")) << saved.output;
}
} // namespace
