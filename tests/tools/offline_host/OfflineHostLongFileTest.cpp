// A long input through the offline host: the render reads, processes and writes a block at a
// time, so what it holds in memory does not grow with the file.
//
// The input is a sparse 2 GB mono 16-bit file (a truthful header, zeros for data), rendered under
// a 3 GB address-space limit that holding its samples (4 bytes each, in and out) would overrun at
// once. Rendering all of it takes minutes, so the tool's peak memory is read after 16 MB and after
// 64 MB of output and the tool is then stopped: the two must be the same.

#include "ToolRun.h"

#include <csignal>
#include <iostream>

namespace
{
// A number from a line "Name: value" of a file under /proc/PID; -1 when there is none.
juce::int64 procValue (pid_t pid, const char* file, const juce::String& name)
{
    const auto text = juce::File ("/proc/" + juce::String (pid) + "/" + file).loadFileAsString();

    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.startsWith (name + ":"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

    return -1;
}
} // namespace

TEST (OfflineHostLongFile, MemoryDoesNotGrowWithTheFile)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("velto-long");
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());

    const juce::uint32 dataBytes = 0x7fff0000u; // 1,073,709,056 frames, over six hours
    const auto in = folder.getChildFile ("in.wav"), log = folder.getChildFile ("log.txt");
    offline_host::test::writeSparseWav (in, dataBytes);

    const rlim_t limit = (rlim_t) 3 << 30;
    const pid_t pid = offline_host::test::startTool (
        { "render", in.getFullPathName(), folder.getChildFile ("out.wav").getFullPathName() }, log, { limit });
    ASSERT_GT (pid, 0);

    juce::int64 early = -1, late = -1;
    int status = 0;
    bool ended = false;
    const auto deadline = juce::Time::getMillisecondCounter() + 120000;

    while (late < 0 && ! ended && juce::Time::getMillisecondCounter() < deadline)
    {
        ended = ::waitpid (pid, &status, WNOHANG) == pid;
        const auto written = procValue (pid, "io", "wchar");
        const auto peak = procValue (pid, "status", "VmHWM"); // peak resident memory, kB

        if (early < 0 && written >= (16 << 20))
            early = peak;
        else if (early >= 0 && written >= (64 << 20))
            late = peak;

        ::usleep (10000);
    }

    if (! ended)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, &status, 0);
    }

    const auto output = log.loadFileAsString();
    EXPECT_FALSE (ended) << "ended early, status " << status << ":\n" << output;
    EXPECT_TRUE (output.contains ("input: 16-bit PCM, 1 ch, 48000 Hz, 1073709056 frames")) << output;
    ASSERT_GT (early, 0) << output;
    ASSERT_GT (late, 0) << output;

    std::cout << "peak resident memory: " << early << " kB after 16 MB of output, " << late << " kB after 64 MB\n";

    // 48 MB more written (24 million frames, 96 MB as floats in and out) and no more memory.
    EXPECT_LT (late - early, 4096) << early << " kB after 16 MB, " << late << " kB after 64 MB";
    EXPECT_LT (late, 512 * 1024);

    folder.deleteRecursively();
}
