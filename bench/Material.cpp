/*
 * Synthesizes the stereo test signal sample by sample from a beat clock, mixes the voices
 * differently into the two channels and scales the result to a peak of 1. The random generator has
 * a fixed seed, so equal arguments give equal material and figures can be compared between runs.
 */
#include "Material.h"

#include <cmath>

namespace bench
{
juce::AudioBuffer<float> makeProgramme (double sampleRate, double seconds)
{
    const int length = (int) std::lround (sampleRate * seconds);
    juce::AudioBuffer<float> buffer (2, length);
    juce::Random random (2024);
    const double twoPi = juce::MathConstants<double>::twoPi;
    const double beat = 60.0 / 124.0;
    const double bassNotes[] = { 55.0, 55.0, 65.41, 49.0 };
    const double chord[] = { 220.0, 261.63, 329.63, 392.0 };

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double inBeat = std::fmod (t, beat);
        const int beatIndex = (int) (t / beat);
        const double inEighth = std::fmod (t, beat / 2);

        // The exponential inside the sine bends the pitch: the frequency starts at 48 + 1.6 * 35 =
        // 104 Hz and falls towards 48 Hz.
        const double kick = 0.8 * std::sin (twoPi * (48.0 * inBeat + 1.6 * (1.0 - std::exp (-inBeat * 35.0))))
            * std::exp (-inBeat * 7.0);
        // Beats count from 0, so the snare sounds on the second and fourth of each bar.
        const double snare = beatIndex % 2 == 1
            ? (0.5 * (2.0 * random.nextDouble() - 1.0) + 0.2 * std::sin (twoPi * 185.0 * inBeat))
                * std::exp (-inBeat * 16.0)
            : 0.0;
        const double hat = 0.15 * (2.0 * random.nextDouble() - 1.0) * std::exp (-inEighth * 70.0);
        // The note changes every four beats: beat 9 gives index 2, 65.41 Hz.
        const double bass =
            0.35 * std::sin (twoPi * bassNotes[(beatIndex / 4) % 4] * t) * (0.6 + 0.4 * std::exp (-inBeat * 4.0));

        double pad = 0.0;
        for (double hz : chord)
            pad += std::sin (twoPi * hz * t + hz) + 0.3 * std::sin (twoPi * 2.0 * hz * t);

        const double bed = 0.02 * (2.0 * random.nextDouble() - 1.0);
        const double common = kick + bass + bed;

        // The hat has opposite signs in the two channels and the snare differs in level, so left
        // and right are not identical.
        buffer.setSample (0, i, (float) (common + snare + 0.8 * hat + 0.05 * pad));
        buffer.setSample (1, i, (float) (common + 0.8 * snare - 0.6 * hat + 0.05 * std::cos (pad)));
    }

    // One gain for both channels keeps their balance; only the louder one is sure to reach 1.
    const float peak = std::max (buffer.getMagnitude (0, 0, length), buffer.getMagnitude (1, 0, length));
    buffer.applyGain (1.0f / peak);
    return buffer;
}
} // namespace bench
