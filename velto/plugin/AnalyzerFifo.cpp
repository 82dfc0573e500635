/*
 * Mixes each block to mono and appends it to a ring buffer, in two runs when the free space wraps
 * past the end. The reader sees the samples only once finishedWrite() is called.
 */
#include "AnalyzerFifo.h"

namespace velto
{
void AnalyzerFifo::push (const juce::AudioBuffer<float>& block) noexcept
{
    const int numChannels = block.getNumChannels();

    if (! enabled.load (std::memory_order_relaxed) || numChannels == 0)
        return;

    const float* left = block.getReadPointer (0);
    const float* right = numChannels >= 2 ? block.getReadPointer (1) : nullptr;

    int start1, size1, start2, size2;
    // The two sizes together may be less than the block when space is short.
    fifo.prepareToWrite (block.getNumSamples(), start1, size1, start2, size2);

    const auto write = [&] (int destination, int source, int size) {
        for (int i = 0; i < size; ++i)
            buffer[destination + i] =
                right != nullptr ? (left[source + i] + right[source + i]) / 2.0f : left[source + i];
    };

    write (start1, 0, size1);
    write (start2, size1, size2);
    fifo.finishedWrite (size1 + size2);
}
} // namespace velto
