#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace velto
{
/**
    Per-channel peak, sum of squares and sample count that the audio thread accumulates and a
    display takes and zeroes. Lock-free: one writer (the audio thread), one reader (the
    message thread); every value is taken by exchange, so each sample counts in one read only.
*/
class LevelMeterSource
{
public:
    static constexpr int maxChannels = 2;

    /** What one channel gathered since the previous read. */
    struct ChannelReading
    {
        int count = 0;
        float peak = 0.0f;
        float sumSquares = 0.0f;
    };

    /** Accumulates a block from its first two channels (audio thread). */
    void push (const juce::AudioBuffer<float>& block) noexcept
    {
        const int numSamples = block.getNumSamples();

        if (numSamples <= 0)
            return;

        const int n = juce::jmin (maxChannels, block.getNumChannels());

        for (int c = 0; c < n; ++c)
        {
            const float* data = block.getReadPointer (c);
            float p = 0.0f, s = 0.0f;

            for (int i = 0; i < numSamples; ++i)
            {
                p = juce::jmax (p, std::abs (data[i]));
                s += data[i] * data[i];
            }

            // Compare-exchange loops, so that a reader's exchange in between is never lost.
            auto stored = peak[c].load (std::memory_order_relaxed);
            while (stored < p && ! peak[c].compare_exchange_weak (stored, p))
            {
            }

            auto sum = sumSquares[c].load (std::memory_order_relaxed);
            while (! sumSquares[c].compare_exchange_weak (sum, sum + s))
            {
            }

            count[c].fetch_add (numSamples);
        }

        numChannels.store (n, std::memory_order_relaxed);
    }

    /** Takes and zeroes both channels (reader); after a mono feed channel 1 repeats channel 0. */
    std::array<ChannelReading, maxChannels> take() noexcept
    {
        std::array<ChannelReading, maxChannels> readings;
        readings[0] = takeChannel (0);
        readings[1] = numChannels.load (std::memory_order_relaxed) >= 2 ? takeChannel (1) : readings[0];
        return readings;
    }

    std::atomic<float> peak[maxChannels] { 0.0f, 0.0f };
    std::atomic<float> sumSquares[maxChannels] { 0.0f, 0.0f };
    std::atomic<int> count[maxChannels] { 0, 0 };

    /** Channels fed by the last non-empty block. */
    std::atomic<int> numChannels { maxChannels };

private:
    ChannelReading takeChannel (int channel) noexcept
    {
        ChannelReading reading;
        reading.count = count[channel].exchange (0);
        reading.peak = peak[channel].exchange (0.0f);
        reading.sumSquares = sumSquares[channel].exchange (0.0f);
        return reading;
    }
};
} // namespace velto
