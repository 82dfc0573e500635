#pragma once

#include <algorithm>
#include <ctime>
#include <limits>

namespace bench
{
/** CPU time used by the calling thread, in seconds. */
inline double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1e-9 * (double) now.tv_nsec;
}

/** The shortest CPU time of several runs of work(): the run least disturbed by the rest of the machine. */
template <typename Work> double bestCpuSeconds (int repeats, Work&& work)
{
    double best = std::numeric_limits<double>::max();

    for (int r = 0; r < std::max (1, repeats); ++r)
    {
        const double start = threadCpuSeconds();
        work();
        best = std::min (best, threadCpuSeconds() - start);
    }

    return best;
}

struct Options
{
    double seconds = 5.0; // audio per run
    int repeats = 3;      // runs per figure, the best is printed
    int style = 0;        // the chain table's "style" (0 Transparent .. 3 Safe)
    int blockSize = 512;  // the chain table's block size (BENCH_BLOCK, for profiling)

    // Restrict the chain table to one rate, True Peak setting or link (for profiling); 0 or -1 is all.
    double onlyRate = 0.0;
    int onlyStage = -1;
    float onlyLink = -1.0f;
};
} // namespace bench
