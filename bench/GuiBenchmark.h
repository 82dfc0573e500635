#pragma once

#include "Timing.h"

namespace bench
{
/** Prints what the onyx plates cost to render at scales 1 to 3, and what a cached plate costs to draw. */
void runGuiBenchmark (const Options& options);
} // namespace bench
