#pragma once

#include <cmath>

namespace tamrick::fast
{
/**
    The gain of one channel under a partial stereo link: the linked gain times (own / linked)
    raised to 1 - link, so link 1 gives the linked gain and link 0 the channel's own.
*/
inline float blendLinkedGain (float linked, float own, float link) noexcept
{
    if (link >= 1.0f || own == linked)
        return linked;

    return linked * std::pow (own / linked, 1.0f - link);
}
/**
    blendLinkedGain for n frames: out[j] from linked[j], own[j] and link[j]. Eight frames side by
    side, the power from the ratio's exponent bits and two short series in float (within about
    1e-6 of pow over ratios of 100 dB); ratios beyond 1e-30 .. 1e30 take blendLinkedGain. Every
    frame gets the same arithmetic wherever it falls in a block.
*/
void blendLinkedGains (const float* linked, const float* own, const float* link, float* out, int n) noexcept;
} // namespace tamrick::fast
