#pragma once

#include "GuardDetectors.h"

namespace tamrick::fast
{
/**
    GuardDetectors' estimates of n samples one at a time over the history h, on processors with
    AVX-512, with the values of the eight-lane build's one-sample path; returns false (and
    writes nothing) where the processor lacks AVX-512.
*/
bool estimateSinglesSixteenLanes (const GuardDetectors& d, const float* h, float* out, int n) noexcept;

/**
    The estimates of a short block of n samples of the channel (history h, as in
    estimateSinglesSixteenLanes) through the channel's sums in progress, with the same values.
    A quiet block gives zeros, as GuardDetectors' blocks do, and still moves its sums on.
    Returns false where the processor lacks AVX-512.
*/
bool estimateFromPartialSums (GuardDetectors& d, int channel, const float* h, float* out, int n, bool quiet) noexcept;
} // namespace tamrick::fast
