#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

/** How startTool starts the tool (and startProgram any other). */
struct StartOptions
{
    rlim_t addressSpace = 0;            // an address-space limit in bytes; 0: none
    bool ownProcessGroup = false;       // a group of its own, as a shell starts a foreground job
    juce::StringArray environment {};   // NAME=VALUE entries over the test's own environment
    std::vector<int> ignoredSignals {}; // ignored from the start, as nohup ignores SIGHUP
};

/** Starts a program (a path, then its arguments), its output and errors going into a log file,
    and returns its process ID without waiting. */
inline pid_t startProgram (const juce::StringArray& command, const juce::File& log, StartOptions options = {})
{
    std::vector<std::string> strings;
    for (const auto& arg : command)
        strings.push_back (arg.toStdString());

    // A given entry replaces an inherited one of the same name: the first of two would win.
    std::vector<std::string> variables;
    const auto nameOf = [] (const std::string& entry) { return entry.substr (0, entry.find ('=')); };
    for (char** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string entry (*variable);
        if (std::none_of (options.environment.begin(), options.environment.end(),
                          [&] (const juce::String& given) { return nameOf (given.toStdString()) == nameOf (entry); }))
            variables.push_back (entry);
    }
    for (const auto& variable : options.environment)
        variables.push_back (variable.toStdString());

    std::vector<char*> argv, envp;
    for (auto& s : strings)
        argv.push_back (s.data());
    argv.push_back (nullptr);
    for (auto& s : variables)
        envp.push_back (s.data());
    envp.push_back (nullptr);

    const int fd = ::open (log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t pid = ::fork();

    if (pid == 0)
    {
        // Only calls that are safe between fork and exec.
        if (options.addressSpace != 0)
        {
            const rlimit limit { options.addressSpace, options.addressSpace };
            ::setrlimit (RLIMIT_AS, &limit);
        }

        if (options.ownProcessGroup)
            ::setpgid (0, 0);

        // No core file from a tool that ends by SIGQUIT, as one stopped by Ctrl-backslash does.
        const rlimit noCore { 0, 0 };
        ::setrlimit (RLIMIT_CORE, &noCore);

        // The signals a terminal sends at their defaults, as a shell starts a foreground job,
        // whatever the test itself was started with.
        for (const int number : { SIGINT, SIGQUIT, SIGHUP, SIGTERM })
            ::signal (number,
                      std::find (options.ignoredSignals.begin(), options.ignoredSignals.end(), number)
                              != options.ignoredSignals.end()
                          ? SIG_IGN
                          : SIG_DFL);

        ::dup2 (fd, 1);
        ::dup2 (fd, 2);
        ::execve (argv[0], argv.data(), envp.data());
        ::_exit (127);
    }

    // Also from here, as a shell does, so that the group exists whichever side runs first.
    if (options.ownProcessGroup && pid > 0)
        ::setpgid (pid, pid);

    ::close (fd);
    return pid;
}

/** Starts the built nubray-host with the arguments, as startProgram does. */
inline pid_t startTool (const juce::StringArray& args, const juce::File& log, StartOptions options = {})
{
    auto command = args;
    command.insert (0, NUBRAY_HOST_EXECUTABLE);
    return startProgram (command, log, std::move (options));
}

/** A 16-bit 48 kHz WAV file (mono unless told) whose data chunk holds dataBytes of zeros, none
    of them on disk. */
inline void writeSparseWav (const juce::File& file, juce::uint32 dataBytes, int channels = 1)
{
    juce::MemoryOutputStream header;
    header.write ("RIFF", 4);
    header.writeInt ((int) (36 + dataBytes));
    header.write ("WAVEfmt ", 8);
    header.writeInt (16);
    header.writeShort (1);
    header.writeShort ((short) channels);
    header.writeInt (48000);
    header.writeInt (96000 * channels);
    header.writeShort ((short) (2 * channels));
    header.writeShort (16);
    header.write ("data", 4);
    header.writeInt ((int) dataBytes);

    ASSERT_TRUE (file.replaceWithData (header.getData(), header.getDataSize()));
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) (header.getDataSize() + dataBytes)), 0);
}
} // namespace offline_host::test
