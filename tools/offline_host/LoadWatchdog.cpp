/*
 * A detached thread wakes every 50 ms and compares the monotonic clock with one shared deadline,
 * which a Watch sets when built and clears when destroyed. Watches must not overlap, since the end
 * of one clears the deadline for both.
 */
#include "LoadWatchdog.h"

#include "StopSignals.h"

#include <atomic>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace offline_host
{
namespace
{
    std::atomic<void (*) (int)> whenStuck { nullptr };
    std::atomic<double> deadline { 0.0 }; // seconds on the monotonic clock; 0: no load watched

    double now()
    {
        timespec t {};
        ::clock_gettime (CLOCK_MONOTONIC, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

    void* watch (void*)
    {
        double signalSeen = 0.0;

        for (;;)
        {
            ::usleep (50000);
            const auto until = deadline.load();

            if (until == 0.0)
            {
                signalSeen = 0.0;
                continue;
            }

            // A load that is not stuck sees the signal itself at its next step.
            const int signal = StopSignals::received();
            // Holds the time the signal was first noticed: seen at 10.0, it leads to the call
            // after 12.0, even with a deadline of 35.
            if (signal != 0 && signalSeen == 0.0)
                signalSeen = now();

            if ((signal != 0 && now() > signalSeen + 2.0) || now() > until)
                whenStuck.load() (signal);
        }

        return nullptr;
    }
} // namespace

void LoadWatchdog::start (void (*stuck) (int signal))
{
    // Set before the thread exists and cleared if it cannot be made, so that a Watch then sets no
    // deadline.
    whenStuck = stuck;

    pthread_attr_t attributes;
    ::pthread_attr_init (&attributes);
    ::pthread_attr_setstacksize (&attributes, 64 * 1024);
    ::pthread_attr_setdetachstate (&attributes, PTHREAD_CREATE_DETACHED);

    pthread_t thread;
    if (::pthread_create (&thread, &attributes, watch, nullptr) != 0)
        whenStuck = nullptr;

    ::pthread_attr_destroy (&attributes);
}

LoadWatchdog::Watch::Watch()
{
    if (whenStuck.load() != nullptr)
        deadline = now() + loadSeconds;
}

LoadWatchdog::Watch::~Watch()
{
    deadline = 0.0;
}
} // namespace offline_host
