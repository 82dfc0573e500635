#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace velto
{
/**
    Sliding minimum over the most recent pushes: a monotonic queue in two parallel rings,
    amortised O(1) per push. A block of pushes at once takes prefix and suffix minima over
    window-long segments instead, which has no data-dependent branches, and leaves the queue as
    single pushes would. A window never reaches back past a push it has already dropped: a
    window that grows takes in new pushes only. Audio thread only, except prepare().

    The queue ends and the push count are 64-bit: at a few MHz a 32-bit counter wraps within
    the hour, and the arithmetic on them must stay exact for as long as the host plays.
*/
class MovingMinimum
{
public:
    /** Sizes the rings for windows up to maximumWindow and empties the queue. Allocates. */
    void prepare (int maximumWindow);

    /** Empties the queue; the counters start at startCount (tests start them near a wrap). */
    void reset (std::int64_t startCount = 0) noexcept { head = tail = now = startCount; }

    /** Sets how many of the most recent pushes the minimum covers (1 .. capacity - 1). */
    void setWindow (int newWindow) noexcept
    {
        const int largest = capacity > 1 ? capacity - 1 : 1;
        window = newWindow < 1 ? 1 : (newWindow > largest ? largest : newWindow);
    }

    int getWindow() const noexcept { return window; }
    int getCapacity() const noexcept { return capacity; }
    std::int64_t getPushCount() const noexcept { return now; }

    /** Adds v and returns the minimum of the last `window` values pushed. */
    float push (float v) noexcept
    {
        const auto mask = (std::int64_t) (capacity - 1);

        while (tail > head && values[(size_t) ((tail - 1) & mask)] >= v)
            --tail;

        values[(size_t) (tail & mask)] = v;
        times[(size_t) (tail & mask)] = now;
        ++tail;

        // The value just pushed is younger than any window, so the queue never runs empty here.
        while (now - times[(size_t) (head & mask)] >= window)
            ++head;

        ++now;
        return values[(size_t) (head & mask)];
    }

    /** push() for n values: out[j] = push (in[j]). out may be in. */
    void pushBlock (const float* in, float* out, int n) noexcept;

    /** Takes over another queue's contents and counters (rings prepared alike; no allocation). */
    void copyStateFrom (const MovingMinimum& other) noexcept;

    /**
        Takes over the queue that pushing the smaller of a's and b's values would have left, for
        two queues prepared alike that took their pushes in step under the same windows.
    */
    void copySmallerOf (const MovingMinimum& a, const MovingMinimum& b) noexcept;

private:
    /** Up to `capacity` values of pushBlock. */
    void pushChunk (const float* in, float* out, int n) noexcept;

    std::vector<float> values { 1.0f };
    std::vector<std::int64_t> times { 0 };
    std::vector<float> extended, suffix; // pushBlock's window history and values, and its segments' suffix minima
    int capacity = 1;
    int window = 1;
    std::int64_t head = 0, tail = 0, now = 0;
};
} // namespace velto
