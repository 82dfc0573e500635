#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velto
{
/**
    The Delta listen: the aligned dry signal subtracted from the output, faded in and out over
    20 ms. With Delta fully on, an effect that changes nothing gives silence. Audio thread,
    except prepare().
*/
class DeltaListen
{
public:
    /** Sizes the ramp for the rate and stands at the switch's state. */
    void prepare (double sampleRate, bool enabled);

    /** Subtracts the dry signal by the ramp's weight; nothing while Delta is off and at rest. */
    void process (bool enabled, const float* const* dry, float* const* output, int numChannels,
                  int numSamples) noexcept;

    /** Whether any of the dry signal is being subtracted, or is about to be. */
    bool isActive() const noexcept { return deltaRamp.isSmoothing() || deltaRamp.getTargetValue() > 0.0f; }

private:
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> deltaRamp { 0.0f };
};
} // namespace velto
