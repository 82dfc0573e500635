// nubray-bench reads its numbers as nubray-host does: strictly, each within its range. Anything
// else is refused at once with the range named, before any measurement starts.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
struct BenchRun
{
    int exitCode = -1;
    juce::String output; // stdout and stderr
};

// Runs the built benchmark; blockSize, when not null, is given as BENCH_BLOCK. streams says which
// of its standard output and error the output holds.
BenchRun runBench (const juce::StringArray& args, const char* blockSize = nullptr,
                   int streams = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr)
{
    if (blockSize != nullptr)
        ::setenv ("BENCH_BLOCK", blockSize, 1);
    else
        ::unsetenv ("BENCH_BLOCK");

    juce::StringArray command { NUBRAY_BENCH_EXECUTABLE };
    command.addArray (args);
    juce::ChildProcess process;
    BenchRun run;
    EXPECT_TRUE (process.start (command, streams));
    run.output = process.readAllProcessOutput();
    EXPECT_TRUE (process.waitForProcessToFinish (60000));
    run.exitCode = (int) process.getExitCode();
    ::unsetenv ("BENCH_BLOCK");
    return run;
}

TEST (BenchCommandLine, RefusesNumbersOutsideTheirRangeBeforeRunning)
{
    struct Case
    {
        juce::StringArray args;
        const char* blockSize;
        juce::String message;
    };

    const Case cases[] = {
        { { "--chain", "--style", "9" }, nullptr, "--style takes a whole number from 0 to 3" },
        { { "--chain", "--style", "-1" }, nullptr, "--style takes a whole number from 0 to 3" },
        { { "--chain", "--seconds", "abc" }, nullptr, "--seconds takes a number of seconds from 0.5 to 600" },
        { { "--chain", "--seconds", "nan" }, nullptr, "--seconds takes" },
        { { "--chain", "--seconds", "0.25" }, nullptr, "--seconds takes" },
        { { "--reference", "--repeat", "0" }, nullptr, "--repeat takes a whole number from 1 to 100" },
        { { "--reference", "--repeat", "3x" }, nullptr, "--repeat takes" },
        { { "--chain", "--rate", "22050" }, nullptr, "--rate takes 44100, 48000 or 96000" },
        { { "--chain", "--true-peak", "5" }, nullptr, "--true-peak takes a whole number from 0 to 4" },
        { { "--chain", "--link", "75" }, nullptr, "--link takes 50 or 100" },
        { { "--chain", "--seconds" }, nullptr, "--seconds needs a value" },
        { { "--chain", "--profile" }, nullptr, "unknown argument \"--profile\"" },
        { { "--chain" }, "0", "BENCH_BLOCK takes a whole number of samples from 1 to 65536, not \"0\"" },
        { { "--chain" }, "32 samples", "BENCH_BLOCK takes" },
        { { "--chain" }, "131072", "BENCH_BLOCK takes" },
        { { "--chain" }, "", "BENCH_BLOCK takes" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" ")
                      + (c.blockSize != nullptr ? " BENCH_BLOCK=" + juce::String (c.blockSize) : ""));
        const auto run = runBench (c.args, c.blockSize);

        EXPECT_EQ (run.exitCode, 2) << run.output;
        EXPECT_TRUE (run.output.startsWith ("nubray-bench: " + c.message)) << run.output;
        EXPECT_TRUE (run.output.contains ("\nusage: nubray-bench")) << run.output;
        // Its first line once it runs.
        EXPECT_FALSE (run.output.contains ("Instruction-set level")) << run.output;
    }
}

// Help asked for, anywhere but as an option's value, goes to standard output with status 0 and
// nothing runs; a refused command line gets the usage on standard error alone.
TEST (BenchCommandLine, HelpAskedForGoesToStandardOutput)
{
    using juce::ChildProcess;
    const juce::StringArray asked[] = { { "--help" }, { "-h" }, { "--chain", "--style", "9", "--help" } };

    for (const auto& args : asked)
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        const auto standardOutput = runBench (args, nullptr, ChildProcess::wantStdOut);
        const auto standardError = runBench (args, nullptr, ChildProcess::wantStdErr);

        EXPECT_EQ (standardOutput.exitCode, 0) << standardOutput.output;
        EXPECT_TRUE (standardOutput.output.startsWith ("usage: nubray-bench")) << standardOutput.output;
        EXPECT_FALSE (standardOutput.output.contains ("Instruction-set level")) << standardOutput.output;
        EXPECT_EQ (standardError.output, "");
    }

    const auto standardOutput = runBench ({ "--chain", "--help-me" }, nullptr, ChildProcess::wantStdOut);
    const auto standardError = runBench ({ "--chain", "--help-me" }, nullptr, ChildProcess::wantStdErr);
    EXPECT_EQ (standardOutput.exitCode, 2);
    EXPECT_EQ (standardOutput.output, "");
    EXPECT_TRUE (standardError.output.contains ("usage: nubray-bench")) << standardError.output;
}

// The ends of each range are taken, and BENCH_BLOCK reaches the chain table: one figure of half a
// second of audio, which takes a fraction of a second.
TEST (BenchCommandLine, TakesTheEndsOfItsRanges)
{
    const auto run = runBench ({ "--chain", "--style", "3", "--rate", "44100", "--true-peak", "4", "--link", "50.0",
                                 "--seconds", "0.5", "--repeat", "1" },
                               "1");

    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("stereo, 1-sample blocks")) << run.output;
    EXPECT_TRUE (run.output.contains ("style Safe")) << run.output;
    EXPECT_TRUE (run.output.contains ("best of 1 runs")) << run.output;

    // The one row, with a figure in the 16x column alone.
    const auto row =
        run.output.fromFirstOccurrenceOf ("\n   44100    50%", false, false).upToFirstOccurrenceOf ("\n", false, false);
    auto columns = juce::StringArray::fromTokens (row, " ", {});
    columns.removeEmptyStrings();
    ASSERT_EQ (columns.size(), 7) << run.output;
    EXPECT_EQ (columns.joinIntoString (" ", 0, 4), "- - - -") << run.output;
    EXPECT_TRUE (columns[4].endsWith ("x")) << run.output;
}
} // namespace
