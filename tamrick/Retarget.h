#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tamrick
{
/**
    Gives a smoother a new target, or jumps to it (after a reset). A target that equals the
    present one within float tolerance changes nothing, so a ramp in progress is not restarted.
*/
template <typename Smoother> void retarget (Smoother& smoother, float target, bool jump = false) noexcept
{
    if (jump)
        smoother.setCurrentAndTargetValue (target);
    else if (! juce::approximatelyEqual (target, smoother.getTargetValue()))
        smoother.setTargetValue (target);
}
} // namespace tamrick
