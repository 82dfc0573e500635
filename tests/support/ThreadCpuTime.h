#pragma once

#include <ctime>

namespace velto::test
{
/** The CPU time the calling thread has used, in milliseconds. Unlike wall time it leaves out
    the time other work on a busy machine holds the processor, so costs compared by it hold
    there too. */
inline double threadCpuMilliseconds()
{
    timespec now {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

/** The calling thread's CPU time, in milliseconds, that work takes. */
template <typename Work> double threadCpuMilliseconds (Work&& work)
{
    const auto start = threadCpuMilliseconds();
    work();
    return threadCpuMilliseconds() - start;
}
} // namespace velto::test
