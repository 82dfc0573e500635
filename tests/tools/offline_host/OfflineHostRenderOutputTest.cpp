// What a render leaves behind. Stopped by a signal, or with a plug-in that could not prepare, it
// writes nothing: an old output stays as it was and no temporary file is left beside it. Output
// names up to the file system's limit are written; a path that names a folder is refused.

#include "ToolRun.h"
#include "WavFile.h"

#include "support/ScratchFolder.h"

#include <cmath>
#include <csignal>

namespace
{
using offline_host::test::runTool;
using offline_host::test::startTool;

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
};

/** Waits at most the given time for a started tool to end: its wait status, or -1 when it did
    not end (it is then killed). */
int waitForTool (pid_t pid, double seconds)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    int status = 0;

    while (juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        if (::waitpid (pid, &status, WNOHANG) == pid)
            return status;

        ::usleep (5000);
    }

    ::kill (pid, SIGKILL);
    ::waitpid (pid, &status, 0);
    return -1;
}

/** The exit code of a process that exited; -1 when a signal ended it or it did not end. */
int exitCodeOf (int status)
{
    return status >= 0 && WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

/** A stereo render at 48 kHz in blocks of 512 samples needs about 60 MB of address space, and
    the plug-in's preparation for blocks of 65536 about 60 MB more (measured with one malloc
    arena): between the two, the host runs but the plug-in cannot prepare for long blocks. One
    arena, because each thread's own would reserve 64 MB of address space whether used or not
    and make the sum depend on timing. */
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

    /** The size of whatever the render has beside its input and output. */
    juce::int64 temporaryBytes() const
    {
        juce::int64 bytes = 0;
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

        EXPECT_EQ (exitCodeOf (status), 128 + c.signal) << "status " << status << "\n" << output;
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

TEST_F (OfflineHostStoppedRender, UnderNohupAHangupLeavesItRunning)
{
    const pid_t pid = startMidFile ({ SIGHUP });
    ASSERT_GT (pid, 0) << log.loadFileAsString();

    ::kill (-pid, SIGHUP);
    const auto signalled = temporaryBytes();
    bool grew = false;
    for (int wait = 0; wait < 6000 && ! grew; ++wait)
    {
        grew = temporaryBytes() >= signalled + (1 << 20);
        ::usleep (10000);
    }

    EXPECT_TRUE (grew) << "the render stopped at " << signalled << " bytes";

    ::kill (-pid, SIGTERM);
    const int status = waitForTool (pid, 60.0);
    EXPECT_EQ (exitCodeOf (status), 128 + SIGTERM) << log.loadFileAsString();
    EXPECT_FALSE (out.exists());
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

TEST_F (OfflineHostRenderOutput, OutputNamesUpToTheFileSystemsLimitAreWritten)
{
    const auto in = file ("in.wav");
    writeShortMix (in);

    const auto words = juce::String ("Final master of the closing track for the vinyl cut with the long fade and the "
                                     "quiet room tone left in at the end as the band asked for it in the last mail "
                                     "before the pressing plant deadline on Friday morning, the second attempt after "
                                     "the lacquer came back too hot in the low end ");

    for (const int bytes : { 242, 255 })
    {
        SCOPED_TRACE (bytes);
        const auto name = words.substring (0, bytes - 4) + ".wav";
        ASSERT_EQ ((int) name.getNumBytesAsUTF8(), bytes);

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
