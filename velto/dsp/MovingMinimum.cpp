#include "MovingMinimum.h"

#include <algorithm>

namespace velto
{
void MovingMinimum::prepare (int maximumWindow)
{
    capacity = juce::nextPowerOfTwo (juce::jmax (0, maximumWindow) + 1); // strictly above
    values.assign ((size_t) capacity, 1.0f);
    times.assign ((size_t) capacity, 0);
    setWindow (window);
    reset();
}

void MovingMinimum::copyStateFrom (const MovingMinimum& other) noexcept
{
    jassert (capacity == other.capacity);
    const auto n = std::min (values.size(), other.values.size());
    std::copy_n (other.values.begin(), n, values.begin());
    std::copy_n (other.times.begin(), n, times.begin());
    window = std::min (other.window, capacity - 1);
    head = other.head;
    tail = other.tail;
    now = other.now;
}
} // namespace velto
