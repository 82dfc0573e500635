#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace velto
{
/**
    Per-channel peak, sum of squares and sample count that the audio thread accumulates and a
    display takes and zeroes. One writer (the audio thread), one reader (the message thread).

    The writer accumulates into one of two slots and the reader takes the other, so that a
    reading always holds whole blocks: a peak, a sum and a count from the same samples. The
    writer never locks or waits; it only retries its slot choice when the reader has just
    switched slots. The reader waits for a block that is being added to the slot it takes.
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
    void push (const juce::AudioBuffer<float>& block) noexcept;

    /** Takes and zeroes both channels (reader); after a mono feed channel 1 repeats channel 0. */
    std::array<ChannelReading, maxChannels> take() noexcept;

    /** Channels fed by the last non-empty block. */
    std::atomic<int> numChannels { maxChannels };

private:
    struct Slot
    {
        std::array<ChannelReading, maxChannels> channels {};
        int fedChannels = 0; // channels of the slot's last block; 0 while empty
    };

    int acquireWriterSlot() noexcept;

    Slot slots[2];
    std::atomic<bool> busy[2] { false, false };
    std::atomic<int> writerSlot { 0 };
};
} // namespace velto
