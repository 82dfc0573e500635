#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "velto/dsp/RingCopy.h"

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

    /**
        n time steps of the channels in place, each delayed sample multiplied by gains[i] (no
        gains: unity): the same as pushFrame per step followed by the multiplication, channel by
        channel while no crossfade runs.
    */
    void processBlock (float* const* channels, int numChannels, int n, const float* gains)
    {
        constexpr int maxFrame = 16;
        jassert (numChannels <= maxFrame);

        if (fadeRemaining > 0)
        {
            for (int i = 0; i < n; ++i)
            {
                float frame[maxFrame];

                for (int c = 0; c < numChannels; ++c)
                    frame[c] = channels[c][i];

                pushFrame (frame, frame, numChannels);

                const float g = gains != nullptr ? gains[i] : 1.0f;

                for (int c = 0; c < numChannels; ++c)
                    channels[c][i] = frame[c] * g;
            }

            return;
        }

        const int mask = capacity - 1;

        // A few samples: a masked step per sample costs less than the copies' calls.
        if (n < shortBlock && ring.getNumSamples() >= capacity)
        {
            for (int c = 0; c < numChannels; ++c)
            {
                float* line = ring.getWritePointer (c, 0);
                float* x = channels[c];

                for (int i = 0; i < n; ++i)
                {
                    const int w = (writePosition + i) & mask;
                    line[w] = x[i];
                    x[i] = line[(w - delay) & mask];

                    if (gains != nullptr)
                        x[i] *= gains[i];
                }
            }

            writePosition = (writePosition + n) & mask;
            return;
        }

        // Each piece is written into the ring whole and then read back from `delay` samples
        // earlier: contiguous copies instead of a masked step per sample. A piece is at most
        // capacity - delay long, so its writes never reach a sample it still has to read.
        const int piece = juce::jmax (1, capacity - delay);

        for (int start = 0; start < n; start += piece)
        {
            const int m = juce::jmin (piece, n - start);
            const int readPosition = (writePosition - delay) & mask;

            for (int c = 0; c < numChannels; ++c)
            {
                float* line = ring.getWritePointer (c, 0);
                float* x = channels[c] + start;

                velto::ring::write (line, capacity, writePosition, x, m);
                velto::ring::read (line, capacity, readPosition, x, m);

                if (gains != nullptr)
                    for (int i = 0; i < m; ++i)
                        x[i] *= gains[start + i];
            }

            writePosition = (writePosition + m) & mask;
        }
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

    static constexpr int shortBlock = 16;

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
