#pragma once

#include "Timing.h"

namespace bench
{
/** Prints the processor's real-time factors for every True Peak setting at 44.1, 48 and 96 kHz, link 100 % and 50 %. */
void runChainBenchmark (const Options& options);
} // namespace bench
