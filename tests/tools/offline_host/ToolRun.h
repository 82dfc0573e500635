#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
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

/** Runs the built nubray-host with the arguments and waits (at most a minute) for it to end;
    streams says which of its standard output and error the output holds (both unless told). */
inline ToolRun runTool (juce::StringArray args,
                        int streams = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr)
{
    args.insert (0, juce::String (NUBRAY_HOST_EXECUTABLE));
    ToolRun run;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::ChildProcess process;
    EXPECT_TRUE (process.start (args, streams));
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

/** Waits at most the given time for a started tool to end: its wait status, or -1 when it did
    not end (it is then killed). */
inline int waitForTool (pid_t pid, double seconds)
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
inline int exitCodeOf (int status)
{
    return status >= 0 && WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

/** Whether a process ended by the signal, which a shell reports as 128 plus its number. */
inline bool diedBy (int status, int signal)
{
    return status >= 0 && WIFSIGNALED (status) && WTERMSIG (status) == signal;
}

inline juce::String describeStatus (int status)
{
    if (status < 0)
        return "did not end";
    if (WIFSIGNALED (status))
        return "ended by signal " + juce::String (WTERMSIG (status));
    return "exited with " + juce::String (WEXITSTATUS (status));
}

/** One of the signal masks /proc shows for a process's main thread ("SigPnd", "ShdPnd",
    "SigBlk", "SigIgn", "SigCgt"): bit n - 1 for signal n. */
inline unsigned long long signalMask (pid_t pid, const char* name)
{
    const auto status = juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString();

    for (const auto& line : juce::StringArray::fromLines (status))
        if (line.startsWith (juce::String (name) + ":"))
            return (unsigned long long) line.fromFirstOccurrenceOf (":", false, false).trim().getHexValue64();

    return 0;
}

/** Sends the signal to the process's group, as a terminal sends what is typed at it, and waits
    (a minute at most) until the process has taken it, unless it holds the signal back (blocked). */
inline void signalGroup (pid_t pid, int signal)
{
    ::kill (-pid, signal);
    const auto bit = 1ull << (signal - 1);

    for (int wait = 0; wait < 60000; ++wait)
    {
        const auto pending = signalMask (pid, "SigPnd") | signalMask (pid, "ShdPnd");

        if ((pending & bit) == 0 || (signalMask (pid, "SigBlk") & bit) != 0)
            return;

        ::usleep (1000);
    }
}

/**
    A moment at which a started nubray-host waits for the test (NUBRAY_HOST_PAUSE), so that the
    test can signal it exactly there: start the tool with environment(), wait until reached(),
    signal it, then release() it. The FIFO lies in the test's HOME, away from the files a test
    lists.
*/
class PausePoint
{
public:
    explicit PausePoint (const juce::String& momentName)
        : moment (momentName),
          fifo (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("nubray-host pause"))
    {
        fifo.deleteFile();
        EXPECT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    }

    ~PausePoint()
    {
        release();
        fifo.deleteFile();
    }

    PausePoint (const PausePoint&) = delete;
    PausePoint& operator= (const PausePoint&) = delete;

    juce::String environment() const { return "NUBRAY_HOST_PAUSE=" + moment + ":" + fifo.getFullPathName(); }

    /** Waits (a minute at most) until the process waits at the moment; false when it ended or
        never got there. */
    bool reached (pid_t pid)
    {
        for (int wait = 0; wait < 60000; ++wait)
        {
            // A writer's open succeeds once the tool has the FIFO open for reading.
            end = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (end >= 0)
                return true;

            siginfo_t info {};
            if (::waitid (P_PID, (id_t) pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
                return false;

            ::usleep (1000);
        }

        return false;
    }

    /** Lets the process go on. */
    void release()
    {
        if (end >= 0)
            ::close (end);
        end = -1;
    }

private:
    const juce::String moment;
    const juce::File fifo;
    int end = -1;
};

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
