#pragma once

#include "Timing.h"

namespace bench
{
/** Prints what one display frame of the limiter's editor costs to paint at scales 1 and 2. */
void runEditorBenchmark (const Options& options);
} // namespace bench
