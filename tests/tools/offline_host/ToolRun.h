#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace offline_host::test
{
/** What a run of the built nubray-host gave. */
struct ToolRun
{
    int exitCode = -1;
    juce::String output; // stdout and stderr
    double seconds = 0.0;
};

/** Runs the built nubray-host with the arguments and waits (at most a minute) for it to end. */
inline ToolRun runTool (juce::StringArray args)
{
    args.insert (0, juce::String (NUBRAY_HOST_EXECUTABLE));
    ToolRun run;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::ChildProcess process;
    EXPECT_TRUE (process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    run.output = process.readAllProcessOutput();
    EXPECT_TRUE (process.waitForProcessToFinish (60000));
    run.exitCode = (int) process.getExitCode();
    run.seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    return run;
}
} // namespace offline_host::test
