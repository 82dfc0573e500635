/*
 * Keeps the first of four stop signals in a lock-free atomic and can later end the process by it.
 * catchFromStart() notes which signals are ignored and blocks all four, juceStarted() sets the
 * dispositions again and restores the mask, the work polls received(), and defaultActionsBack()
 * takes the last reading. The signal sets filled by catchFromStart() are read by the two later
 * steps, so it has to run before them.
 */
#include "StopSignals.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace offline_host
{
namespace
{
    std::atomic<int> firstSignal { 0 };
    static_assert (std::atomic<int>::is_always_lock_free, "read and written from a signal handler");

    sigset_t ignoredAtStart, maskAtStart;

    void recordSignal (int signal)
    {
        int none = 0;
        // The exchange succeeds only from 0, so later signals change nothing: SIGINT (2) followed
        // by SIGTERM (15) leaves 2.
        firstSignal.compare_exchange_strong (none, signal);
    }

    void setDisposition (int signal, void (*handler) (int))
    {
        struct sigaction action = {};
        action.sa_handler = handler;
        sigemptyset (&action.sa_mask);
        action.sa_flags = handler == recordSignal ? SA_RESTART : 0; // work in progress carries on to its next step
        ::sigaction (signal, &action, nullptr);
    }
} // namespace

void StopSignals::catchFromStart()
{
    sigset_t held;
    sigemptyset (&ignoredAtStart);
    sigemptyset (&held);

    for (const int signal : handled)
    {
        struct sigaction current = {};

        if (::sigaction (signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            sigaddset (&ignoredAtStart, signal);
        else
            setDisposition (signal, recordSignal);

        // Ignored signals are blocked too, since their disposition could be replaced before
        // juceStarted() sets it again.
        sigaddset (&held, signal);
    }

    ::pthread_sigmask (SIG_BLOCK, &held, &maskAtStart);
}

void StopSignals::juceStarted()
{
    // Dispositions come before the mask: unblocking first would deliver a held signal to whichever
    // handler is installed then.
    for (const int signal : handled)
        setDisposition (signal, sigismember (&ignoredAtStart, signal) ? SIG_IGN : recordSignal);

    ::pthread_sigmask (SIG_SETMASK, &maskAtStart, nullptr);
}

int StopSignals::received() noexcept
{
    return firstSignal.load();
}

int StopSignals::defaultActionsBack()
{
    for (const int signal : handled)
        if (! sigismember (&ignoredAtStart, signal))
            setDisposition (signal, SIG_DFL);

    // Read after the change: an earlier signal is in the record, a later one ends the process, so
    // none is lost in between.
    return received();
}

void StopSignals::endProcessBy (int signal)
{
    // Death by a signal runs no destructors or exit handlers, so output still buffered would be
    // lost.
    std::cout.flush();
    std::cerr.flush();
    std::fflush (nullptr);

    setDisposition (signal, SIG_DFL);

    sigset_t only;
    sigemptyset (&only);
    sigaddset (&only, signal);
    ::pthread_sigmask (SIG_UNBLOCK, &only, nullptr);
    ::raise (signal);

    // Not reached for the four signals, whose default action ends the process.
    ::_exit (128 + signal);
}

juce::String StopSignals::name (int signal)
{
    switch (signal)
    {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGQUIT:
        return "SIGQUIT";
    default:
        return "signal " + juce::String (signal);
    }
}

void StopSignals::pauseAt (const char* moment)
{
    static bool paused = false;
    const char* setting = std::getenv ("NUBRAY_HOST_PAUSE");
    const auto length = std::strlen (moment);

    // The whole moment must match up to the colon: "render" accepts "render:/tmp/f" but not
    // "rendering:/tmp/f".
    if (paused || setting == nullptr || std::strncmp (setting, moment, length) != 0 || setting[length] != ':')
        return;

    paused = true;
    const char* fifo = setting + length + 1;
    struct stat info;

    if (::stat (fifo, &info) != 0 || ! S_ISFIFO (info.st_mode))
        return;

    // Opening for reading waits for the test's end; reading waits for the test to close it.
    int fd = -1;
    while ((fd = ::open (fifo, O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR)
    {
    }

    // Ends at end of file (0) or an error other than EINTR; bytes read are dropped.
    char byte = 0;
    for (ssize_t got = 1; fd >= 0 && (got > 0 || (got < 0 && errno == EINTR));)
        got = ::read (fd, &byte, 1);

    if (fd >= 0)
        ::close (fd);
}
} // namespace offline_host
