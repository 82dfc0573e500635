#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace velto
{
/** Stereo sample pairs from an audio thread to one goniometer; single producer, single consumer. */
struct StereoScopeFifo
{
    /** A ring of the given number of pairs (one slot stays free to tell full from empty). */
    explicit StereoScopeFifo (int capacity = 32768) : fifo (capacity), pairs ((size_t) capacity) {}

    /** Appends pairs in time order; what does not fit is dropped, the writer never waits (audio thread). */
    void push (const float* left, const float* right, int count) noexcept
    {
        int start1, size1, start2, size2;
        fifo.prepareToWrite (count, start1, size1, start2, size2);
        for (int i = 0; i < size1; ++i)
            pairs[(size_t) (start1 + i)] = { left[i], right[i] };
        for (int i = 0; i < size2; ++i)
            pairs[(size_t) (start2 + i)] = { left[size1 + i], right[size1 + i] };
        fifo.finishedWrite (size1 + size2);
    }

    juce::AbstractFifo fifo;
    std::vector<std::pair<float, float>> pairs;
};
} // namespace velto
