/*
 * Measures the step between the last emitted sample and the new signal, then adds that offset back
 * with a fading weight, carrying its position from call to call.
 */
#include "ResumeDeclick.h"

#include <cmath>

namespace velto
{
void ResumeDeclick::prepare (double sampleRate) noexcept
{
    // At 48 kHz this gives 336 samples; the minimum of 1 keeps the later division valid.
    declickLength = juce::jmax (1, (int) std::lround (0.007 * sampleRate));
    declickPosition = declickLength;
    resumePending = false;
    lastOutput[0] = lastOutput[1] = 0.0f;
}

void ResumeDeclick::process (float* const* output, int numChannels, int numSamples) noexcept
{
    constexpr float pi = 3.1415927f;
    const int channels = juce::jmin (2, numChannels);

    if (numSamples > 0 && resumePending)
    {
        // Weight is 1 at position 0, so the first sample lands exactly on lastOutput.
        for (int c = 0; c < channels; ++c)
            declickOffset[c] = lastOutput[c] - output[c][0];

        declickPosition = 0;
        resumePending = false;
    }

    if (declickPosition < declickLength)
    {
        const int end = (int) juce::jmin ((juce::int64) declickPosition + numSamples, (juce::int64) declickLength);

        for (int c = 0; c < channels; ++c)
            for (int j = declickPosition; j < end; ++j)
                output[c][j - declickPosition] +=
                    declickOffset[c] * 0.5f * (1.0f + std::cos (pi * (float) j / (float) declickLength));

        declickPosition = end;
    }

    // Stored after the correction, so a restart mid-fade continues from what was actually output.
    if (numSamples > 0)
        for (int c = 0; c < channels; ++c)
            lastOutput[c] = output[c][numSamples - 1];
}
} // namespace velto
