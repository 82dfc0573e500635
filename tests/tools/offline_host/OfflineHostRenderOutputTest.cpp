// What a render leaves behind. Stopped by a signal (also while the finished file is synced to
// disk), short of memory, or with a plug-in that could not prepare, it writes nothing: an old
// output stays as it was and no temporary file is left beside it. A signal ends the process by
// that signal, so that a shell stops a script of renders. Output names up to the folder's limit
// and paths up to the system's are written, longer ones refused before the work; a path that
// names a folder is refused.

#include "StopSignals.h"
#include "ToolRun.h"
#include "WavFile.h"

#include "support/ScratchFolder.h"
#include "support/UnnamedFiles.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <iostream>
#include <unistd.h>

namespace
{
using offline_host::test::describeStatus;
using offline_host::test::diedBy;
using offline_host::test::exitCodeOf;
using offline_host::test::runTool;
using offline_host::test::startProgram;
using offline_host::test::startTool;
using offline_host::test::waitForTool;

class OfflineHostRenderOutput : public ScratchFolderTest
{
protected:
    OfflineHostRenderOutput() : ScratchFolderTest ("velto-render-output") {}

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    static juce::StringArray sorted (juce::StringArray names)
    {
        names.sort (false);
        return names;
    }

    /** Two seconds of a stereo 24-bit tone with a slow swell, as a short mix might start. */
    void writeShortMix (const juce::File& target) const
    {
        juce::AudioBuffer<float> mix (2, 96000);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < mix.getNumSamples(); ++i)
                mix.setSample (c, i, (float) (0.5 * std::sin (0.0577 * i + c) * (0.6 + 0.4 * std::sin (0.0001 * i))));

        juce::String error;
        ASSERT_TRUE (offline_host::writeWav (target, mix, 48000.0, offline_host::SampleFormat::pcm24, error)) << error;
    }

    /** The render of the input at a block size without any limit, as the one to compare with. */
    juce::File renderWithoutLimit (const juce::File& in, int blockSize) const
    {
        const auto reference = file ("unlimited render, blocks of " + juce::String (blockSize) + ".wav");
        const auto run = runTool (
            { "render", in.getFullPathName(), reference.getFullPathName(), "--block", juce::String (blockSize) });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return reference;
    }

    static bool sameBytes (const juce::File& a, const juce::File& b)
    {
        juce::MemoryBlock first, second;
        return a.loadFileAsData (first) && b.loadFileAsData (second) && first == second;
    }
};

/** A stereo render at 48 kHz in blocks of 512 samples needs about 60 MB of address space, and
    the plug-in's preparation for blocks of 65536 about 60 MB more (measured with one malloc
    arena): between the two, the host runs but the plug-in cannot prepare for long blocks. One
    arena, because each thread's own would reserve 64 MB of address space whether used or not
    and make the sum depend on timing. */
/** A run of the host under an address-space limit: the output it writes, its log, how it ended
    and how long it took. */
struct LimitedRun
{
    rlim_t limit;
    juce::File master, log;
    bool render = true;
    pid_t pid = 0;
    int status = -1;
    double seconds = 0.0;

    juce::File folder() const { return master.getParentDirectory(); }
};

/** Runs the host for each run under its limit, with one malloc arena, at most atOnce at a time,
    and notes each run's end as it comes; a run not ended after a minute is killed and noted at
    60 s. */
void runUnderLimits (std::vector<LimitedRun>& runs, size_t atOnce,
                     const std::function<juce::StringArray (const LimitedRun&)>& argumentsOf)
{
    for (size_t first = 0; first < runs.size(); first += atOnce)
    {
        const auto last = std::min (runs.size(), first + atOnce);
        const auto started = juce::Time::getMillisecondCounterHiRes();

        for (auto i = first; i < last; ++i)
        {
            runs[i].pid =
                startTool (argumentsOf (runs[i]), runs[i].log, { runs[i].limit, false, { "MALLOC_ARENA_MAX=1" } });
            ASSERT_GT (runs[i].pid, 0);
        }

        for (size_t ended = first; ended < last && juce::Time::getMillisecondCounterHiRes() < started + 60000.0;)
        {
            ::usleep (10000);
            for (auto i = first; i < last; ++i)
                if (runs[i].status == -1 && ::waitpid (runs[i].pid, &runs[i].status, WNOHANG) == runs[i].pid)
                {
                    runs[i].seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
                    ++ended;
                }
        }

        for (auto i = first; i < last; ++i)
            if (runs[i].status == -1)
            {
                runs[i].status = waitForTool (runs[i].pid, 0.0);
                runs[i].seconds = 60.0;
            }
    }
}

const offline_host::test::StartOptions underAddressSpaceLimit { (rlim_t) 90 << 20, false, { "MALLOC_ARENA_MAX=1" } };

/** Half an hour of input at 16x, minutes of work: each render is signalled a few megabytes in. */
class OfflineHostStoppedRender : public OfflineHostRenderOutput
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        offline_host::test::writeSparseWav (in, 48000u * 2u * 1800u);
    }

    /** Starts the render as a shell starts a foreground job and waits until it is mid-file;
        its process ID, or 0 when it never got there. */
    pid_t startMidFile (std::vector<int> ignoredSignals = {})
    {
        const pid_t pid =
            startTool ({ "render", in.getFullPathName(), out.getFullPathName(), "--set", "oversampling=16x" }, log,
                       { 0, true, {}, std::move (ignoredSignals) });

        for (int wait = 0; wait < 6000 && pid > 0; ++wait)
        {
            if (temporaryBytes() >= (1 << 20))
                return pid;

            ::usleep (10000);
        }

        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
        return 0;
    }

    /** The size of whatever the render has beside its input and output, with a name or not. */
    juce::int64 temporaryBytes() const
    {
        auto bytes = velto::test::unnamedBytesIn (folder);
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
            if (f != in && f != out && f != log)
                bytes += f.getSize();
        return bytes;
    }

    const juce::File in = file ("Harbour Hall live, second set.wav");
    const juce::File out = file ("Harbour Hall live, second set (master).wav");
    const juce::File log = file ("render log.txt");
};
} // namespace

TEST_F (OfflineHostStoppedRender, EachStopSignalEndsItWithinABlockAndWritesNothing)
{
    const struct
    {
        int signal;
        const char* name;
        bool oldOutput;
        const char* what;
    } cases[] = {
        { SIGINT, "SIGINT", true, "a terminal's Ctrl-C" },
        { SIGINT, "SIGINT", false, "a terminal's Ctrl-C" },
        { SIGTERM, "SIGTERM", true, "kill" },
        { SIGHUP, "SIGHUP", true, "the terminal closed" },
        { SIGQUIT, "SIGQUIT", true, "a terminal's Ctrl-backslash" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.what) + (c.oldOutput ? ", over an old output" : ", no old output"));
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
            if (f != in)
                f.deleteFile(); // what an earlier case may have left

        if (c.oldOutput)
        {
            ASSERT_TRUE (out.replaceWithText ("the master delivered last week"));
        }

        const auto before = contents();
        const pid_t pid = startMidFile();
        ASSERT_GT (pid, 0) << log.loadFileAsString();

        // To the process group, as a terminal sends what is typed at it.
        const auto sent = juce::Time::getMillisecondCounterHiRes();
        ::kill (-pid, c.signal);
        const int status = waitForTool (pid, 60.0);
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - sent) / 1000.0;
        const auto output = log.loadFileAsString();

        EXPECT_TRUE (diedBy (status, c.signal)) << describeStatus (status) << "\n" << output;
        EXPECT_LT (seconds, 10.0) << output;
        EXPECT_TRUE (output.contains ("nubray-host: render stopped by " + juce::String (c.name) + "; "
                                      + (c.oldOutput ? out.getFullPathName() + " left as it was"
                                                     : "nothing written to " + out.getFullPathName())))
            << output;
        EXPECT_FALSE (output.contains ("wrote:")) << output;

        if (c.oldOutput)
        {
            EXPECT_EQ (out.loadFileAsString(), "the master delivered last week");
        }

        // Nothing more nor less than before, the log aside.
        auto expected = before;
        expected.add (log.getFileName());
        EXPECT_EQ (contents(), sorted (expected)) << contents().joinIntoString (" | ");
    }
}

TEST_F (OfflineHostStoppedRender, ASignalIgnoredFromTheStartLeavesItRunning)
{
    // nohup ignores SIGHUP; a script's background job (cmd &) ignores SIGINT and SIGQUIT. Each
    // stays ignored, SIGINT also over the handler JUCE puts on it as it starts.
    const std::vector<int> cases[] = { { SIGHUP }, { SIGINT, SIGQUIT } };

    for (const auto& ignored : cases)
    {
        SCOPED_TRACE (ignored.size() == 1 ? "nohup" : "a background job");
        out.deleteFile();
        const pid_t pid = startMidFile (ignored);
        ASSERT_GT (pid, 0) << log.loadFileAsString();

        for (const int signal : ignored)
        {
            SCOPED_TRACE (offline_host::StopSignals::name (signal));
            ::kill (-pid, signal);
            const auto signalled = temporaryBytes();
            bool grew = false;
            for (int wait = 0; wait < 6000 && ! grew; ++wait)
            {
                grew = temporaryBytes() >= signalled + (1 << 20);
                ::usleep (10000);
            }

            EXPECT_TRUE (grew) << "the render stopped at " << signalled << " bytes";
            EXPECT_NE (offline_host::test::signalMask (pid, "SigIgn") & (1ull << (signal - 1)), 0u) << "not ignored";
        }

        ::kill (-pid, SIGTERM);
        const int status = waitForTool (pid, 60.0);
        EXPECT_TRUE (diedBy (status, SIGTERM)) << describeStatus (status) << "\n" << log.loadFileAsString();
        EXPECT_FALSE (out.exists());
    }
}

TEST_F (OfflineHostStoppedRender, AShellLoopOfRendersStopsAtCtrlC)
{
    // Ctrl-C reaches the shell and its render alike; a shell ends a script on it only when its
    // child died by SIGINT. A child that exits 130 instead is taken to have handled it, and the
    // loop goes on with the next file. (SIGTERM or SIGHUP to the group end the shell itself,
    // whatever the render does: the render's own death by each is in the tests above.)
    const auto inputs = folder.getChildFile ("Harbour Hall live");
    const auto masters = folder.getChildFile ("masters");
    ASSERT_TRUE (inputs.createDirectory());
    ASSERT_TRUE (masters.createDirectory());
    for (const char* set : { "first set.wav", "second set.wav" })
    {
        offline_host::test::writeSparseWav (inputs.getChildFile (set), 48000u * 2u * 1800u);
        ASSERT_TRUE (masters.getChildFile (set).replaceWithText (juce::String ("last week's master of the ") + set));
    }

    const auto script = juce::String ("for f in \"$INPUTS\"/*.wav; do echo \"rendering $f\"; "
                                      "\"$HOST\" render \"$f\" \"$MASTERS/$(basename \"$f\")\" --set oversampling=16x; "
                                      "done; echo \"all rendered\"");

    const pid_t shell =
        startProgram ({ "/bin/bash", "-c", script }, log,
                      { 0,
                        true,
                        { "HOST=" + juce::String (NUBRAY_HOST_EXECUTABLE), "INPUTS=" + inputs.getFullPathName(),
                          "MASTERS=" + masters.getFullPathName() } });
    ASSERT_GT (shell, 0);

    // Mid-file in the first render: its temporary file beside the masters has grown.
    const auto temporaryBytesOfMasters = [&] {
        auto bytes = velto::test::unnamedBytesIn (masters);
        for (const auto& f : masters.findChildFiles (juce::File::findFiles, false, ".*"))
            bytes += f.getSize();
        return bytes;
    };
    for (int wait = 0; wait < 6000 && temporaryBytesOfMasters() < (1 << 20); ++wait)
        ::usleep (10000);
    ASSERT_GE (temporaryBytesOfMasters(), 1 << 20) << log.loadFileAsString();

    ::kill (-shell, SIGINT);
    const int status = waitForTool (shell, 60.0);

    // A loop that went on has started the second render: end whatever is left of the group.
    ::kill (-shell, SIGKILL);
    for (int wait = 0; wait < 6000 && ::kill (-shell, 0) == 0; ++wait)
        ::usleep (10000);

    const auto output = log.loadFileAsString();

    EXPECT_TRUE (diedBy (status, SIGINT)) << describeStatus (status) << "\n" << output;
    EXPECT_TRUE (output.contains ("render stopped by SIGINT")) << output;
    EXPECT_FALSE (output.contains ("rendering " + inputs.getChildFile ("second set.wav").getFullPathName())) << output;
    EXPECT_FALSE (output.contains ("all rendered")) << output;

    for (const char* set : { "first set.wav", "second set.wav" })
    {
        EXPECT_EQ (masters.getChildFile (set).loadFileAsString(), juce::String ("last week's master of the ") + set);
    }
    EXPECT_EQ (masters.findChildFiles (juce::File::findFiles, false, "*").size(), 2) << "a temporary file was left";
}

/** Renders without oversampling into 32-bit floats: ten minutes of stereo input give over 200 MB
    of output in a second or two. */
class OfflineHostFinalSync : public OfflineHostRenderOutput
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        writeShortMix (in);
        offline_host::test::writeSparseWav (longIn, 48000u * 4u * 600u, 2);
    }

    pid_t start (const juce::File& input, const juce::StringArray& environment) const
    {
        return startTool ({ "render", input.getFullPathName(), out.getFullPathName(), "--bits", "32f", "--set",
                            "oversampling=Off", "--block", "4096" },
                          log, { 0, true, environment });
    }

    /** The names in the folder other than the inputs, the output and the log. */
    juce::StringArray others() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
            if (f != in && f != longIn && f != out && f != log)
                names.add (f.getFileName());
        return names;
    }

    const juce::File in = file ("Quarry session, side A.wav");
    const juce::File longIn = file ("Quarry session, sides A and B.wav");
    const juce::File out = file ("Quarry session (master).wav");
    const juce::File log = file ("render log.txt");
};

TEST_F (OfflineHostFinalSync, ASignalWhileTheFinishedFileIsSyncedKeepsTheOldOutput)
{
    // The render waits where the whole file has reached the disk and the rename is next.
    for (const int signal : { SIGINT, SIGTERM, SIGHUP, SIGQUIT })
    {
        SCOPED_TRACE (offline_host::StopSignals::name (signal));
        ASSERT_TRUE (out.replaceWithText ("the master delivered last week"));

        offline_host::test::PausePoint synced ("synced");
        const pid_t pid = start (in, { synced.environment() });
        const bool reached = synced.reached (pid);

        if (reached)
            offline_host::test::signalGroup (pid, signal);

        synced.release();
        const int status = waitForTool (pid, 60.0);
        const auto output = log.loadFileAsString();

        ASSERT_TRUE (reached) << "never synced (" << describeStatus (status) << ")\n" << output;
        EXPECT_TRUE (diedBy (status, signal)) << describeStatus (status) << "\n" << output;
        EXPECT_TRUE (output.contains ("render stopped by " + offline_host::StopSignals::name (signal) + "; "
                                      + out.getFullPathName() + " left as it was"))
            << output;
        EXPECT_FALSE (output.contains ("wrote:")) << output;
        EXPECT_EQ (out.loadFileAsString(), "the master delivered last week");
        EXPECT_TRUE (others().isEmpty()) << others().joinIntoString (" | ");
    }
}

TEST_F (OfflineHostFinalSync, ARenderKilledOutrightLeavesNothing)
{
    // SIGKILL (the kernel's out-of-memory killer, a machine's shutdown) gives no chance to clean
    // up: what the render wrote had no name to leave behind, a few megabytes in or whole and synced.
    for (const bool whole : { false, true })
    {
        SCOPED_TRACE (whole ? "killed once the whole file was synced" : "killed a few megabytes in");
        ASSERT_TRUE (out.replaceWithText ("the master delivered last week"));

        offline_host::test::PausePoint synced ("synced");
        const pid_t pid = start (whole ? in : longIn, { synced.environment() });
        bool reached = false;

        if (whole)
        {
            reached = synced.reached (pid);
        }
        else
        {
            for (int wait = 0; wait < 60000 && ! reached; ++wait)
            {
                reached = velto::test::unnamedBytesIn (folder) >= (2 << 20);
                if (! reached)
                    ::usleep (1000);
            }
        }

        ::kill (pid, SIGKILL);
        synced.release();
        const int status = waitForTool (pid, 60.0);

        ASSERT_TRUE (reached) << describeStatus (status) << "\n" << log.loadFileAsString();
        EXPECT_TRUE (diedBy (status, SIGKILL)) << describeStatus (status);
        EXPECT_EQ (out.loadFileAsString(), "the master delivered last week");
        EXPECT_TRUE (others().isEmpty()) << others().joinIntoString (" | ");
    }
}

TEST_F (OfflineHostFinalSync, AStopSyncsNothingOfWhatItThrowsAway)
{
    // Every sync the host makes is logged with the size and path of the file synced. A finished
    // render syncs its whole file once, before the rename; a stopped one, a few megabytes or
    // 200 MB in, deletes what it wrote unsynced, so that stopping costs nothing however much was
    // written.
    const auto syncLog = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("sync log.txt");
    const juce::StringArray logged { "LD_PRELOAD=" + juce::String (SYNC_LOG_LIBRARY),
                                     "SYNC_LOG=" + syncLog.getFullPathName() };
    const auto syncs = [&] {
        auto lines = juce::StringArray::fromLines (syncLog.loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    };

    {
        syncLog.deleteFile();
        const int status = waitForTool (start (in, logged), 60.0);
        ASSERT_EQ (exitCodeOf (status), 0) << describeStatus (status) << "\n" << log.loadFileAsString();

        const auto synced = syncs();
        ASSERT_EQ (synced.size(), 1) << synced.joinIntoString ("\n");
        EXPECT_EQ (synced[0].getLargeIntValue(), out.getSize()) << synced[0];
        EXPECT_TRUE (synced[0].contains (" " + folder.getFullPathName() + "/")) << synced[0];
        out.deleteFile();
    }

    for (const juce::int64 bytes : { (juce::int64) 2 << 20, (juce::int64) 200 << 20 })
    {
        SCOPED_TRACE (juce::String (bytes >> 20) + " MB written");
        syncLog.deleteFile();
        const pid_t pid = start (longIn, logged);

        juce::int64 written = 0;
        for (int wait = 0; wait < 60000 && written < bytes; ++wait)
        {
            written = velto::test::unnamedBytesIn (folder);
            if (written < bytes)
                ::usleep (1000);
        }

        ::kill (-pid, SIGINT);
        const int status = waitForTool (pid, 60.0);

        EXPECT_GE (written, bytes);
        EXPECT_TRUE (diedBy (status, SIGINT)) << describeStatus (status) << "\n" << log.loadFileAsString();
        EXPECT_FALSE (out.exists());
        EXPECT_TRUE (others().isEmpty()) << others().joinIntoString (" | ");
        EXPECT_EQ (syncs().joinIntoString ("\n"), "") << "synced what it threw away";
    }
}

TEST_F (OfflineHostRenderOutput, APluginThatCannotPrepareWritesNothing)
{
    const auto in = file ("Quiet Orchard, track 4.wav");
    const auto out = file ("Quiet Orchard, track 4 (master).wav");
    const auto log = file ("render log.txt");
    writeShortMix (in);

    const auto runLimited = [&] (const juce::StringArray& args) {
        const pid_t pid = startTool (args, log, underAddressSpaceLimit);
        const int status = waitForTool (pid, 60.0);
        return std::make_pair (exitCodeOf (status), log.loadFileAsString());
    };

    // The same limit leaves room for short blocks: the host itself fits, and what runs out is
    // the plug-in's memory for long ones.
    {
        const auto [exitCode, output] = runLimited ({ "render", in.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ (exitCode, 0) << output;
        offline_host::WavContents rendered;
        juce::String error;
        ASSERT_TRUE (offline_host::readWav (out, rendered, error)) << error;
        EXPECT_GT (rendered.samples.getMagnitude (0, 48000, 48000), 0.1f);
        out.deleteFile();
    }

    for (const bool oldOutput : { true, false })
    {
        SCOPED_TRACE (oldOutput ? "over an old output" : "no old output");
        if (oldOutput)
        {
            ASSERT_TRUE (out.replaceWithText ("the master delivered last week"));
        }

        const auto before = contents();
        const auto [exitCode, output] =
            runLimited ({ "render", in.getFullPathName(), out.getFullPathName(), "--block", "65536" });

        EXPECT_EQ (exitCode, 1) << output;
        EXPECT_TRUE (output.contains ("nubray-host: the plug-in could not prepare for 48000 Hz and blocks of 65536 "
                                      "samples (not enough memory? a smaller --block needs less)"))
            << output;
        EXPECT_FALSE (output.contains ("wrote:")) << output;
        EXPECT_EQ (contents(), before) << contents().joinIntoString (" | ");

        if (oldOutput)
        {
            EXPECT_EQ (out.loadFileAsString(), "the master delivered last week");
        }
        else
        {
            EXPECT_FALSE (out.exists());
        }

        out.deleteFile();
    }

    // Nor does info claim the plug-in prepared.
    const auto [exitCode, output] = runLimited ({ "info", "--block", "65536" });
    EXPECT_EQ (exitCode, 1) << output;
    EXPECT_TRUE (output.contains ("could not prepare for 48000 Hz and blocks of 65536 samples")) << output;
    EXPECT_FALSE (output.contains ("prepared at:")) << output;
}

TEST_F (OfflineHostRenderOutput, UnderAnyAddressSpaceLimitItRendersOrRefusesCleanly)
{
    // Short of memory the failures move with the limit: one value a few megabytes wide crashed
    // where its neighbours refused. From where the host cannot load the plug-in to where renders
    // succeed, in steps of 2.5 MB, each value twice, render and info: the render made without a
    // limit or a refusal with a message, never death by a signal, never a file left. Where the
    // plug-in's own message thread would have no room to start, JUCE would wait 10 s for it at
    // each load: the host refuses before the load instead, and no run takes that long.
    const auto in = file ("Quiet Orchard, track 4.wav");
    writeShortMix (in);
    const auto logs = file ("logs");
    ASSERT_TRUE (logs.createDirectory());
    const auto masterName = juce::String ("Quiet Orchard, track 4 (master).wav");
    const auto reference = renderWithoutLimit (in, 512);

    std::vector<LimitedRun> runs;
    for (rlim_t limit = (rlim_t) 20 << 20; limit <= (rlim_t) 60 << 20; limit += (rlim_t) 5 << 19)
        for (int repeat = 0; repeat < 2; ++repeat)
            for (const bool render : { true, false })
            {
                const auto name = juce::String ((int) (limit >> 10)) + " kB, " + (render ? "render " : "info ")
                    + juce::String (repeat + 1);
                runs.push_back (
                    { limit, file (name).getChildFile (masterName), logs.getChildFile (name + ".txt"), render });
                ASSERT_TRUE (runs.back().folder().createDirectory());
                if (render)
                {
                    ASSERT_TRUE (runs.back().master.replaceWithText ("last week's master"));
                }
            }

    // All at once: each takes a fraction of a second. A load that waited for a thread took 10 s
    // or more.
    runUnderLimits (runs, runs.size(), [&] (const LimitedRun& run) {
        return run.render
            ? juce::StringArray { "render", in.getFullPathName(), run.master.getFullPathName(), "--block", "512" }
            : juce::StringArray { "info", "--block", "512" };
    });

    for (const auto& run : runs)
    {
        EXPECT_LT (run.seconds, 9.0) << run.folder().getFileName() << " waited";
    }

    int rendered = 0, refused = 0;

    for (const auto& run : runs)
    {
        SCOPED_TRACE (run.folder().getFileName());
        const auto output = run.log.loadFileAsString();
        const int exitCode = exitCodeOf (run.status);

        ASSERT_TRUE (exitCode == 0 || exitCode == 1) << describeStatus (run.status) << "\n" << output;
        EXPECT_TRUE (exitCode == 0 || output.contains ("nubray-host: ")) << "a refusal says why:\n" << output;
        ++(exitCode == 0 ? rendered : refused);

        if (! run.render)
        {
            EXPECT_EQ (exitCode == 0, output.contains ("prepared at:")) << output;
            continue;
        }

        const auto& master = run.master;
        if (exitCode == 0)
        {
            EXPECT_TRUE (sameBytes (master, reference)) << "not the render made without a limit";
        }
        else
        {
            EXPECT_EQ (master.loadFileAsString(), "last week's master");
        }

        EXPECT_EQ (run.folder().findChildFiles (juce::File::findFiles, false, "*").size(), 1)
            << "a temporary file was left";
    }

    // The steps run from refusals to renders, for both commands.
    for (const bool render : { true, false })
    {
        SCOPED_TRACE (render ? "render" : "info");
        const auto first =
            std::find_if (runs.begin(), runs.end(), [&] (const LimitedRun& r) { return r.render == render; });
        const auto last =
            std::find_if (runs.rbegin(), runs.rend(), [&] (const LimitedRun& r) { return r.render == render; });
        EXPECT_NE (exitCodeOf (first->status), 0) << "the lowest limit is not low enough";
        EXPECT_EQ (exitCodeOf (last->status), 0) << "the highest limit is too low";
    }

    std::cout << rendered << " runs rendered or reported, " << refused << " refused\n";
}

TEST_F (OfflineHostRenderOutput, AtTheEdgeOfItsMemoryARenderIsTheRenderOrNothing)
{
    // Short of memory the plug-in's preparation can fail in one of its steps and succeed in the
    // next: a host that read the latency from the first rendered the audio late by the latency,
    // its end cut off, and said all went well. Such limits are a few kilobytes wide: every 32 kB
    // over the range where short blocks begin to fit, one malloc arena. Each render is the one
    // made without a limit, byte for byte, or refused with the reason and nothing written. JUCE's
    // own containers do not report a failed allocation and go on with nothing: a process that
    // dies after saying so is JUCE's, and rare.
    const auto in = file ("Quiet Orchard, track 4.wav");
    writeShortMix (in);
    const auto reference = renderWithoutLimit (in, 32);
    const auto runs = file ("runs");
    ASSERT_TRUE (runs.createDirectory());

    std::vector<LimitedRun> all;
    for (rlim_t limit = (rlim_t) 40 << 20; limit <= (rlim_t) 62 << 20; limit += (rlim_t) 32 << 10)
    {
        const auto name = juce::String ((int) (limit >> 10)) + " kB";
        all.push_back ({ limit, runs.getChildFile (name + " (master).wav"), runs.getChildFile (name + ".txt") });
    }

    // A few at a time: each holds tens of megabytes.
    runUnderLimits (all, (size_t) juce::jmax (2, 2 * juce::SystemStats::getNumCpus()), [&] (const LimitedRun& run) {
        return juce::StringArray { "render", in.getFullPathName(), run.master.getFullPathName(), "--block", "32" };
    });

    int whole = 0, refused = 0, inJuce = 0;
    for (const auto& run : all)
    {
        SCOPED_TRACE (run.log.getFileNameWithoutExtension());
        const auto output = run.log.loadFileAsString();
        const int exitCode = exitCodeOf (run.status);

        if (WIFSIGNALED (run.status) && output.contains ("JUCE Assertion failure in juce_"))
        {
            ++inJuce;
            EXPECT_FALSE (run.master.exists());
            continue;
        }

        ASSERT_TRUE (exitCode == 0 || exitCode == 1) << describeStatus (run.status) << "\n" << output;
        ++(exitCode == 0 ? whole : refused);

        if (exitCode == 0)
        {
            EXPECT_TRUE (sameBytes (run.master, reference)) << "not the render made without a limit:\n" << output;
        }
        else
        {
            EXPECT_TRUE (output.contains ("nubray-host: ")) << output;
            EXPECT_FALSE (run.master.exists()) << output;
        }
    }

    EXPECT_GT (whole, 0);
    EXPECT_GT (refused, 0);
    EXPECT_LE (inJuce * 100, (int) all.size()) << inJuce << " of " << all.size() << " ended in JUCE's own code";
    EXPECT_EQ (runs.findChildFiles (juce::File::findFiles, false, ".*").size(), 0) << "a temporary file was left";
    std::cout << whole << " whole, " << refused << " refused, " << inJuce << " ended in JUCE's own code\n";
}

/** A file name of exactly the given bytes of UTF-8: the words as far as they fit (whole
    characters), filled up from a plain sentence, then ".wav". */
juce::String nameOfBytes (const juce::String& words, int bytes)
{
    const auto plain = juce::String ("for the pressing plant before the deadline on Friday morning ");
    auto name = words;
    while ((int) name.getNumBytesAsUTF8() > bytes - 4)
        name = name.dropLastCharacters (1);

    name += plain.substring (0, bytes - 4 - (int) name.getNumBytesAsUTF8());
    return name + ".wav";
}

const juce::String longWords ("Final master of the closing track for the vinyl cut with the long fade and the quiet "
                              "room tone left in at the end as the band asked for it in the last mail before the "
                              "pressing plant deadline on Friday morning, the second attempt after the lacquer came "
                              "back too hot in the low end ");

// Two and three bytes a character: "é", "日本".
const juce::String longAccentedWords (juce::CharPointer_UTF8 (
    "Mastérisation finale du morceau de clôture pour le vinyle, 日本 pressage, fondu long et silence de la salle "
    "gardé à la fin comme le groupe l'a demandé dans le dernier courriel avant la date limite "
    "de l'usine de pressage, deuxième essai après que la laque est revenue trop chaude "));

TEST_F (OfflineHostRenderOutput, OutputNamesUpToTheFileSystemsLimitAreWritten)
{
    const auto in = file ("in.wav");
    writeShortMix (in);

    const struct
    {
        const juce::String& words;
        int bytes;
    } cases[] = { { longWords, 242 }, { longWords, 255 }, { longAccentedWords, 254 }, { longAccentedWords, 255 } };

    for (const auto& c : cases)
    {
        const auto name = nameOfBytes (c.words, c.bytes);
        SCOPED_TRACE (name);
        ASSERT_EQ ((int) name.getNumBytesAsUTF8(), c.bytes);

        const auto run = runTool ({ "render", in.getFullPathName(), file (name).getFullPathName() });
        EXPECT_EQ (run.exitCode, 0) << run.output;

        offline_host::WavContents rendered;
        juce::String error;
        EXPECT_TRUE (offline_host::readWav (file (name), rendered, error)) << error;
        EXPECT_EQ (rendered.samples.getNumSamples(), 96000);
        EXPECT_EQ (contents(), sorted (juce::StringArray (juce::String ("in.wav"), name)))
            << contents().joinIntoString (" | ");
        file (name).deleteFile();
    }
}

TEST_F (OfflineHostRenderOutput, AnOutputNameLongerThanTheFolderTakesIsRefusedBeforeTheWork)
{
    // Half an hour of input: refused only after the render, the name would cost minutes.
    const auto in = file ("Harbour Hall live, second set.wav");
    offline_host::test::writeSparseWav (in, 48000u * 2u * 1800u);
    const auto limit = ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    ASSERT_GT (limit, 0);

    for (const auto* words : { &longWords, &longAccentedWords })
    {
        const auto name = nameOfBytes (*words, (int) limit + 1);
        SCOPED_TRACE (name);
        const auto before = contents();

        const auto run = runTool ({ "render", in.getFullPathName(), file (name).getFullPathName() });

        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains ("nubray-host: the name of " + file (name).getFullPathName() + " is "
                                          + juce::String (limit + 1) + " bytes long; " + folder.getFullPathName()
                                          + " takes names of at most " + juce::String (limit) + " bytes"))
            << run.output;
        EXPECT_FALSE (run.output.contains ("input:")) << "the render began:\n" << run.output;
        EXPECT_EQ (contents(), before) << contents().joinIntoString (" | ");
    }
}

TEST_F (OfflineHostRenderOutput, AnOutputPathThatNamesAFolderIsRefused)
{
    const auto in = file ("in.wav");
    writeShortMix (in);
    const auto masters = folder.getFullPathName() + "/Masters";

    const struct
    {
        juce::String output;
        bool folderExists;
    } cases[] = {
        { masters + "/", false },  { masters + "/", true },   { masters + "/.", false },
        { masters + "/..", true }, { masters + "//", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.output + (c.folderExists ? ", an existing folder" : ", no such folder"));
        juce::File (masters).deleteRecursively();
        if (c.folderExists)
        {
            ASSERT_TRUE (juce::File (masters).createDirectory());
        }

        const auto before = contents();
        const auto run = runTool ({ "render", in.getFullPathName(), c.output });

        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains ("nubray-host: the output \"" + c.output + "\" names a folder; name a file"))
            << run.output;
        EXPECT_EQ (contents(), before) << contents().joinIntoString (" | ");
        EXPECT_EQ (c.folderExists, juce::File (masters).isDirectory());
    }
}

TEST_F (OfflineHostRenderOutput, AnOutputPathLongerThanTheSystemTakesIsRefusedBeforeTheWork)
{
    // A whole path, with its terminating zero, takes at most PATH_MAX bytes (4096 here); the
    // temporary file beside the output must fit as well. Folders of long names nest deep enough
    // that the output's path comes to the limit.
    const auto in = file ("Quiet Orchard, track 4.wav");
    writeShortMix (in);
    const auto limit = ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_PATH_MAX);
    ASSERT_GT (limit, 0);
    const int longest = (int) limit - 1;

    // A folder whose path is of exactly that many bytes, made of names of words and spaces.
    const auto deepFolder = [&] (int pathBytes) {
        const auto words = juce::String::repeatedString ("Harbour Hall live recordings of the second set with the "
                                                         "takes the band kept for the record ",
                                                         3);
        auto deep = folder;
        for (int left = pathBytes - (int) folder.getFullPathName().getNumBytesAsUTF8(); left > 0;)
        {
            const int nameBytes = left > 402 ? 200 : (left > 201 ? left / 2 : left - 1);
            auto name = words.substring (0, nameBytes);
            if (name.endsWithChar (' '))
                name = name.dropLastCharacters (1) + "s";
            deep = deep.getChildFile (name);
            left -= nameBytes + 1;
        }
        EXPECT_TRUE (deep.createDirectory());
        EXPECT_EQ ((int) deep.getFullPathName().getNumBytesAsUTF8(), pathBytes);
        return deep;
    };

    const struct
    {
        int folderBytes, nameBytes;
        juce::String refusal; // empty: rendered
    } cases[] = {
        { longest - 61, 60, {} },
        { longest - 61, 61, " is " + juce::String (longest + 1) + " bytes long" },
        { longest - 30, 20, " leaves its temporary file a path of " },
    };

    for (const auto& c : cases)
    {
        const auto deep = deepFolder (c.folderBytes);
        const auto out = deep.getChildFile (nameOfBytes (longWords, c.nameBytes));
        SCOPED_TRACE (juce::String (out.getFullPathName().getNumBytesAsUTF8()) + " bytes: " + out.getFileName());

        const auto run = runTool ({ "render", in.getFullPathName(), out.getFullPathName() });

        if (c.refusal.isEmpty())
        {
            EXPECT_EQ (run.exitCode, 0) << run.output;
            offline_host::WavContents rendered;
            juce::String error;
            EXPECT_TRUE (offline_host::readWav (out, rendered, error)) << error;
            EXPECT_EQ (rendered.samples.getNumSamples(), 96000);
        }
        else
        {
            EXPECT_EQ (run.exitCode, 1) << run.output;
            EXPECT_TRUE (run.output.contains ("nubray-host: the path " + out.getFullPathName() + c.refusal))
                << run.output;
            EXPECT_TRUE (
                run.output.contains ("; the system takes paths of at most " + juce::String (longest) + " bytes\n"))
                << run.output;
            EXPECT_FALSE (run.output.contains ("input:")) << "the render began:\n" << run.output;
        }

        const auto left = deep.findChildFiles (juce::File::findFiles, false, "*");
        EXPECT_EQ (left.size(), c.refusal.isEmpty() ? 1 : 0);
        folder.getChildFile (deep.getRelativePathFrom (folder).upToFirstOccurrenceOf ("/", false, false))
            .deleteRecursively();
    }
}
