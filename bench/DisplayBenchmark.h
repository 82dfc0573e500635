#pragma once

#include "Timing.h"

namespace bench
{
/** Prints what a spectrum analyzer trace costs per display frame on the message thread. */
void runDisplayBenchmark (const Options& options);
} // namespace bench
