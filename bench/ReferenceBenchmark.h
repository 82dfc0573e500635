#pragma once

#include "Timing.h"

namespace bench
{
/**
    Prints, from one interleaved run, the real-time factor of x42-dpl (true-peak mode) and of the
    whole processor at 48 kHz stereo on the same driven material, with their ratio, the cost of a
    partial stereo link, 16x, and blocks of 32 and 1 sample against 512.
*/
void runReferenceBenchmark (const Options& options);
} // namespace bench
