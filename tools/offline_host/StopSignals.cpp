#include "StopSignals.h"

#include <atomic>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <unistd.h>

namespace offline_host
{
namespace
{
    std::atomic<int> firstSignal { 0 };
    static_assert (std::atomic<int>::is_always_lock_free, "read and written from a signal handler");

    sigset_t ignoredAtStart;
    bool ignoredNoted = false;

    void recordSignal (int signal)
    {
        int none = 0;
        firstSignal.compare_exchange_strong (none, signal);
    }
} // namespace

void StopSignals::noteIgnoredAtStart()
{
    sigemptyset (&ignoredAtStart);

    for (const int signal : handled)
    {
        struct sigaction current = {};

        if (::sigaction (signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            sigaddset (&ignoredAtStart, signal);
    }

    ignoredNoted = true;
}

StopSignals::StopSignals()
{
    firstSignal.store (0);

    struct sigaction action = {};
    action.sa_handler = recordSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART; // reads and writes in progress carry on; the work checks between steps

    for (size_t i = 0; i < std::size (handled); ++i)
        if (! (ignoredNoted && sigismember (&ignoredAtStart, handled[i])))
            installed[i] = ::sigaction (handled[i], &action, &previous[i]) == 0;
}

StopSignals::~StopSignals()
{
    for (size_t i = 0; i < std::size (handled); ++i)
        if (installed[i])
            ::sigaction (handled[i], &previous[i], nullptr);
}

int StopSignals::received() noexcept
{
    return firstSignal.load();
}

void StopSignals::endProcessBy (int signal)
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush (nullptr);

    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset (&action.sa_mask);
    ::sigaction (signal, &action, nullptr);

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
} // namespace offline_host
