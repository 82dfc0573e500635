#include "MovingMinimum.h"

#include <algorithm>
#include <limits>

namespace velto
{
void MovingMinimum::prepare (int maximumWindow)
{
    capacity = juce::nextPowerOfTwo (juce::jmax (0, maximumWindow) + 1); // strictly above
    values.assign ((size_t) capacity, 1.0f);
    times.assign ((size_t) capacity, 0);
    extended.assign ((size_t) (2 * capacity), 1.0f);
    suffix.assign ((size_t) (2 * capacity), 1.0f);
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

void MovingMinimum::pushBlock (const float* in, float* out, int n) noexcept
{
    // A block goes through a window's history as well: a block much shorter than the window
    // costs less one push at a time.
    if (4 * n < window)
    {
        for (int j = 0; j < n; ++j)
            out[j] = push (in[j]);

        return;
    }

    for (int done = 0; done < n;)
    {
        const int count = std::min (n - done, capacity);
        pushChunk (in + done, out + done, count);
        done += count;
    }
}

void MovingMinimum::pushChunk (const float* in, float* out, int n) noexcept
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    const auto mask = (std::int64_t) (capacity - 1);
    const int w = window;
    const int history = w - 1;

    // The window's history before the chunk, then the chunk: minimum j covers e[j .. j + w - 1].
    // Only the queued pushes can still be a minimum; the others count as infinite.
    float* e = extended.data();
    const std::int64_t first = now - history;
    std::fill_n (e, history, infinity);

    for (auto q = head; q < tail; ++q)
    {
        const auto t = times[(size_t) (q & mask)];

        if (t >= first)
            e[t - first] = values[(size_t) (q & mask)];
    }

    std::copy_n (in, n, e + history);

    // Segments of w values: a window spans the suffix of one segment and the prefix of the
    // next. Each segment's suffix minima (backwards) and prefix minima (forwards) run in one
    // loop; the suffix minima reach the segment's start before the prefix needs them.
    float* s = suffix.data();
    const int length = history + n;
    float back = infinity;

    for (int i = w - 1; i >= 0; --i)
    {
        back = e[i] < back ? e[i] : back;
        s[i] = back;
    }

    out[0] = s[0];

    for (int start = w; start < length; start += w)
    {
        const int count = std::min (w, length - start);
        const int end = start + count - 1;
        float forward = infinity;
        back = infinity;

        for (int j = 0; j < count; ++j)
        {
            const float b = e[end - j];
            back = b < back ? b : back;
            s[end - j] = back;

            const float f = e[start + j];
            forward = f < forward ? f : forward;
            const float older = s[start + j - history];
            out[start + j - history] = older < forward ? older : forward;
        }
    }

    // The queue as single pushes leave it: newest first, each push of the last window that is
    // smaller than every later one (the newest always).
    now += n;
    head = tail = now;
    float smallest = infinity;

    for (int i = length - 1; i >= length - w; --i)
    {
        const float v = e[i];
        const auto slot = (size_t) ((head - 1) & mask);
        values[slot] = v;
        times[slot] = first + i;
        const bool kept = v < smallest || i == length - 1;
        head -= kept ? 1 : 0;
        smallest = kept ? v : smallest;
    }
}
} // namespace velto
