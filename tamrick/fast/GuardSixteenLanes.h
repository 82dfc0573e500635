#pragma once

#include "GuardDetectors.h"

namespace tamrick::fast
{
/** Whether the instruction-set level the kernels use now has AVX-512. */
bool hasSixteenLanes() noexcept;

/**
    GuardDetectors' estimates sixteen samples at a time, on processors with AVX-512: writes
    out[2i] for the first groups of sixteen of the n samples over the history h (as the eight-lane
    estimation does, with the same values) and returns how many samples it estimated, a multiple
    of sixteen; 0 below the AVX-512 level.
*/
int estimateSixteenLanes (const GuardDetectors& d, const float* h, float* out, int n, double threshold) noexcept;
} // namespace tamrick::fast
