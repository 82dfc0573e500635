// Every command ends by SIGINT, SIGTERM, SIGHUP or SIGQUIT received at any moment, from before
// JUCE starts to after it has shut down, so that a shell reports the signal and a script stops.
// The message says what is left: nothing written, the old file as it was, or the new file whole.
// Each case pauses the host at a named moment, signals it there and lets it go on.

#include "StopSignals.h"
#include "ToolRun.h"
#include "WavFile.h"

#include "support/ScratchFolder.h"

#include <csignal>

namespace
{
using offline_host::test::describeStatus;
using offline_host::test::diedBy;
using offline_host::test::PausePoint;
using offline_host::test::startTool;
using offline_host::test::waitForTool;

class OfflineHostStop : public ScratchFolderTest
{
protected:
    OfflineHostStop() : ScratchFolderTest ("velto-stop") {}

    const juce::File state = folder.getChildFile ("Session before the last mix notes.state");
    const juce::File master = folder.getChildFile ("Harbour Hall live, second set (master).wav");
    const juce::File log = folder.getChildFile ("host log.txt");
};

TEST_F (OfflineHostStop, EachCommandEndsByTheSignalAtEachOfItsMoments)
{
    const auto saved = folder.getChildFile ("Mix notes, as saved on Monday.state");
    ASSERT_EQ (offline_host::test::runTool ({ "state", "save", saved.getFullPathName(), "--set", "gain=4" }).exitCode,
               0);

    enum Left
    {
        noOutput,       // the command writes nothing
        nothingWritten, // no file where there was none
        oldFileKept,    // an old file as it was
        newFileWhole,   // the new file in place, whole
    };

    struct Case
    {
        juce::StringArray args;
        // starting: JUCE's own SIGINT handler in, the signals held back; finished: after the command
        const char* moment;
        int signal;
        Left left;
    };

    const auto statePath = state.getFullPathName();
    const auto masterPath = master.getFullPathName();

    const Case cases[] = {
        { { "info" }, "starting", SIGINT, noOutput },
        { { "info" }, "finished", SIGINT, noOutput },
        { { "info" }, "finished", SIGTERM, noOutput },
        { { "info" }, "finished", SIGHUP, noOutput },
        { { "info" }, "finished", SIGQUIT, noOutput },
        { { "presets" }, "finished", SIGINT, noOutput },
        { { "presets" }, "starting", SIGTERM, noOutput },
        { { "presets" }, "finished", SIGHUP, noOutput },
        { { "presets" }, "finished", SIGQUIT, noOutput },
        { { "state", "load", saved.getFullPathName() }, "finished", SIGINT, noOutput },
        { { "state", "load", saved.getFullPathName() }, "finished", SIGTERM, noOutput },
        { { "state", "load", saved.getFullPathName() }, "starting", SIGHUP, noOutput },
        { { "state", "load", saved.getFullPathName() }, "finished", SIGQUIT, noOutput },
        { { "state", "save", statePath, "--set", "gain=6" }, "synced", SIGINT, nothingWritten },
        { { "state", "save", statePath, "--set", "gain=6" }, "synced", SIGTERM, oldFileKept },
        { { "state", "save", statePath, "--set", "gain=6" }, "starting", SIGINT, oldFileKept },
        { { "state", "save", statePath, "--set", "gain=6" }, "written", SIGHUP, newFileWhole },
        { { "state", "save", statePath, "--set", "gain=6" }, "finished", SIGQUIT, newFileWhole },
        { { "render", masterPath }, "written", SIGINT, newFileWhole },
        { { "render", masterPath }, "finished", SIGTERM, newFileWhole },
        { { "render", masterPath }, "written", SIGHUP, newFileWhole },
        { { "render", masterPath }, "finished", SIGQUIT, newFileWhole },
    };

    const juce::String oldText ("the version the client approved last week");

    for (const auto& c : cases)
    {
        const auto name = offline_host::StopSignals::name (c.signal);
        SCOPED_TRACE (c.args.joinIntoString (" ") + ", " + name + " at " + c.moment
                      + (c.left == oldFileKept ? ", over an old file" : ""));

        const auto output = c.args[0] == "render" ? master : state;
        output.deleteFile();
        if (c.left == oldFileKept)
        {
            ASSERT_TRUE (output.replaceWithText (oldText));
        }

        PausePoint pause (c.moment);
        const pid_t pid = startTool (c.args, log, { 0, true, { pause.environment() } });
        const bool reached = pause.reached (pid);
        if (reached)
            offline_host::test::signalGroup (pid, c.signal);
        pause.release();

        const int status = waitForTool (pid, 60.0);
        const auto printed = log.loadFileAsString();
        ASSERT_TRUE (reached) << "never paused (" << describeStatus (status) << ")\n" << printed;

        EXPECT_TRUE (diedBy (status, c.signal)) << describeStatus (status) << "\n" << printed;

        const auto command = c.args[0] == "state" ? "state " + c.args[1] : c.args[0];
        const auto path = output.getFullPathName();
        const auto message = "nubray-host: "
            + (c.left == noOutput             ? command + " stopped by " + name
                   : c.left == nothingWritten ? command + " stopped by " + name + "; nothing written to " + path
                   : c.left == oldFileKept    ? command + " stopped by " + name + "; " + path + " left as it was"
                                              : name + " came after " + path + " was written whole; it stays")
            + "\n";
        EXPECT_TRUE (printed.contains (message)) << "not said: " << message << printed;

        // Stopped before its work, a command does none of it.
        if (juce::String (c.moment) == "starting" && c.args[0] == "info")
        {
            EXPECT_FALSE (printed.contains ("prepared at:")) << printed;
        }

        if (c.left == nothingWritten)
        {
            EXPECT_FALSE (output.exists());
        }
        if (c.left == oldFileKept)
        {
            EXPECT_EQ (output.loadFileAsString(), oldText);
        }
        if (c.left == newFileWhole && c.args[0] == "state")
        {
            const auto loaded = offline_host::test::runTool ({ "state", "load", path });
            EXPECT_EQ (loaded.exitCode, 0) << loaded.output;
            EXPECT_TRUE (loaded.output.contains ("Gain: +6.0 dB\n")) << loaded.output;
        }
        if (c.left == newFileWhole && c.args[0] == "render")
        {
            offline_host::WavContents rendered;
            juce::String error;
            EXPECT_TRUE (offline_host::readWav (output, rendered, error)) << error;
            EXPECT_EQ (rendered.samples.getNumSamples(), 6 * 48000);
        }

        // Nothing beside the outputs: no temporary file left.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, ".*").size(), 0)
            << contents().joinIntoString (" | ");
    }
}
} // namespace

TEST_F (OfflineHostStop, ALoadThatNeverEndsStillEndsByTheSignal)
{
    // Short of memory, JUCE's side of the plug-in can wait forever as it loads, and the command
    // never reaches its next step. Held at that moment and never let go, the host still ends by
    // a stop signal within a few seconds, having written nothing.
    for (const auto& args : { juce::StringArray { "info" }, juce::StringArray { "render", master.getFullPathName() } })
    {
        SCOPED_TRACE (args[0]);
        PausePoint loading ("loading");
        const pid_t pid = startTool (args, log, { 0, true, { loading.environment() } });
        const bool reached = loading.reached (pid);
        if (reached)
            offline_host::test::signalGroup (pid, SIGTERM);

        const int status = waitForTool (pid, 20.0);
        loading.release();
        const auto printed = log.loadFileAsString();

        ASSERT_TRUE (reached) << describeStatus (status) << "\n" << printed;
        EXPECT_TRUE (diedBy (status, SIGTERM)) << describeStatus (status) << "\n" << printed;
        EXPECT_TRUE (printed.contains ("nubray-host: " + args[0] + " stopped by SIGTERM")) << printed;
        EXPECT_FALSE (master.exists());
    }
}
