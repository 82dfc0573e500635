#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace bench
{
/**
    Programme-like stereo material: kick, snare and hats, a bass line, a chord pad and a noise
    bed, peaking at 0 dBFS. Driven into the limiter it keeps it working most of the time.
*/
juce::AudioBuffer<float> makeProgramme (double sampleRate, double seconds);
} // namespace bench
