#pragma once

#include "GuardDetectors.h"

namespace tamrick::fast
{
/**
    GuardDetectors' estimates of n samples one at a time over the history h (h[i] to h[i + 63]
    and the 32 samples before: the window of sample i), written to out[2i], with the values
    that the detectors' grouped estimates give.
*/
void estimateSingles (const GuardDetectors& d, const float* h, float* out, int n) noexcept;

/**
    The same for a short block of the channel through its sums in progress, which it moves on
    by the block (and builds from the history first when they are not current). A block that
    cannot reach the threshold gives zeros, as GuardDetectors' blocks do.
*/
void estimateFromPartialSums (GuardDetectors& d, int channel, const float* h, float* out, int n,
                              float threshold) noexcept;
} // namespace tamrick::fast
