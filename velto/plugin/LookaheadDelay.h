#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace velto
{
/**
    A multichannel delay line with an integer delay that changes without a click: a change
    crossfades from the old tap to the new one along a raised cosine. Audio thread only,
    except prepare().
*/
class LookaheadDelay
{
public:
    /** Sizes the ring for delays up to maximumDelay (a power of two strictly above it). */
    void prepare (int numChannels, int maximumDelay);

    /** Clears the history and any crossfade; the delay itself stays. */
    void reset();

    /** Sets the delay at once, ending any crossfade and dropping a pending delay. */
    void setDelay (int samples)
    {
        delay = juce::jmin (samples, capacity - 1);
        fadeRemaining = 0;
        fadeLength = 0;
        pendingDelay = -1;
    }

    /** Crossfades to a new delay; while a crossfade runs the request waits as the pending one. */
    void fadeTo (int samples, int fadeSamples)
    {
        const int d = juce::jmin (samples, capacity - 1);

        if (fadeRemaining > 0)
        {
            pendingDelay = d == delay ? -1 : d;
            return;
        }

        if (d == delay)
            return;

        if (fadeSamples < 1)
        {
            delay = capacity < 1 ? 0 : d;
            pendingDelay = -1;
            return;
        }

        previousDelay = delay;
        delay = d;
        fadeRemaining = fadeLength = fadeSamples;
    }

    /** One time step for all channels: input[c] is written, output[c] receives the delayed sample. */
    void pushFrame (const float* input, float* output, int numChannels)
    {
        const int mask = capacity - 1;

        if (fadeRemaining > 0)
        {
            constexpr float pi = 3.1415927f;
            const float w = 0.5f - 0.5f * std::cos (pi * (1.0f - (float) fadeRemaining / (float) fadeLength));

            for (int c = 0; c < numChannels; ++c)
            {
                auto* line = ring.getWritePointer (c, 0);
                line[writePosition] = input[c];
                const float xNew = line[(writePosition - delay) & mask];
                const float xOld = line[(writePosition - previousDelay) & mask];
                output[c] = xOld + (xNew - xOld) * w;
            }
        }
        else
        {
            for (int c = 0; c < numChannels; ++c)
            {
                auto* line = ring.getWritePointer (c, 0);
                line[writePosition] = input[c];
                output[c] = line[(writePosition - delay) & mask];
            }
        }

        advance();
    }

    /** Single-channel form of pushFrame for owners that loop over channels themselves. */
    float pushSample (float input)
    {
        float out;
        pushFrame (&input, &out, 1);
        return out;
    }

    int getDelay() const noexcept { return delay; }
    int getPendingDelay() const noexcept { return pendingDelay; }
    int getCapacity() const noexcept { return capacity; }
    int getNumChannels() const noexcept { return ring.getNumChannels(); }
    bool isFading() const noexcept { return fadeRemaining > 0; }

private:
    void advance()
    {
        if (fadeRemaining > 0 && --fadeRemaining == 0 && pendingDelay >= 0)
        {
            previousDelay = delay;
            delay = pendingDelay;
            pendingDelay = -1;
            fadeRemaining = fadeLength;
        }

        writePosition = (writePosition + 1) & (capacity - 1);
    }

    juce::AudioBuffer<float> ring;
    int capacity = 1;
    int writePosition = 0;
    int delay = 0;
    int previousDelay = 0;
    int fadeRemaining = 0;
    int fadeLength = 0;
    int pendingDelay = -1;
};
} // namespace velto
