#pragma once

#include "Timing.h"

namespace bench
{
/** Prints what each stage of the chain costs at 48 kHz stereo, to show where the time goes. */
void runStageBenchmark (const Options& options);
} // namespace bench
