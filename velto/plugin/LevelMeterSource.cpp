#include "LevelMeterSource.h"

#include <thread>

namespace velto
{
int LevelMeterSource::acquireWriterSlot() noexcept
{
    // Mark the slot busy, then make sure the reader did not switch away from it in between: in
    // the single order of these sequentially consistent operations either the reader sees the
    // mark and waits, or this sees the switch and moves to the other slot.
    for (;;)
    {
        const int i = writerSlot.load();
        busy[i].store (true);

        if (writerSlot.load() == i)
            return i;

        busy[i].store (false);
    }
}

void LevelMeterSource::push (const juce::AudioBuffer<float>& block) noexcept
{
    const int numSamples = block.getNumSamples();

    if (numSamples <= 0)
        return;

    const int n = juce::jmin (maxChannels, block.getNumChannels());
    float peaks[maxChannels] {}, sums[maxChannels] {};

    for (int c = 0; c < n; ++c)
    {
        const float* data = block.getReadPointer (c);

        for (int i = 0; i < numSamples; ++i)
        {
            peaks[c] = juce::jmax (peaks[c], std::abs (data[i]));
            sums[c] += data[i] * data[i];
        }
    }

    const int i = acquireWriterSlot();
    auto& slot = slots[i];

    for (int c = 0; c < n; ++c)
    {
        auto& channel = slot.channels[(size_t) c];
        channel.peak = juce::jmax (channel.peak, peaks[c]);
        channel.sumSquares += sums[c];
        channel.count += numSamples;
    }

    slot.fedChannels = n;
    busy[i].store (false, std::memory_order_release);
    numChannels.store (n, std::memory_order_relaxed);
}

std::array<LevelMeterSource::ChannelReading, LevelMeterSource::maxChannels> LevelMeterSource::take() noexcept
{
    const int taken = writerSlot.load();
    writerSlot.store (1 - taken);

    // A block may still be going into the slot just taken; adding one takes microseconds.
    while (busy[taken].load (std::memory_order_acquire))
        std::this_thread::yield();

    auto& slot = slots[taken];
    auto readings = slot.channels;
    const int fed = slot.fedChannels > 0 ? slot.fedChannels : numChannels.load (std::memory_order_relaxed);

    if (fed < 2)
        readings[1] = readings[0];

    slot = Slot();
    return readings;
}
} // namespace velto
