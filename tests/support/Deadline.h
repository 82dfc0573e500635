#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace velto::test
{
/**
    Ends the test process with a message when the scope is not left in time: a loop that never
    ends then fails at once with its name, instead of holding the suite until CTest's timeout.
*/
class ScopedDeadline
{
public:
    ScopedDeadline (double seconds, const char* what)
        : watchdog ([this, seconds, what] {
              std::unique_lock lock (mutex);
              if (! left.wait_for (lock, std::chrono::duration<double> (seconds), [this] { return done; }))
              {
                  std::fprintf (stderr, "Deadline of %.0f s passed: %s\n", seconds, what);
                  std::fflush (stderr);
                  std::_Exit (1);
              }
          })
    {
    }

    ~ScopedDeadline()
    {
        {
            const std::lock_guard lock (mutex);
            done = true;
        }
        left.notify_one();
        watchdog.join();
    }

private:
    std::mutex mutex;
    std::condition_variable left;
    bool done = false;
    std::thread watchdog;
};
} // namespace velto::test
