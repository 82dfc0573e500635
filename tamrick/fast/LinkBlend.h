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
} // namespace tamrick::fast
