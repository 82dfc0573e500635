#include "MovingMinimum.h"

#include <algorithm>
#include <cstring>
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

void MovingMinimum::copySmallerOf (const MovingMinimum& a, const MovingMinimum& b) noexcept
{
    jassert (capacity == a.capacity && capacity == b.capacity && a.now == b.now && a.window == b.window);
    const auto mask = (std::int64_t) (capacity - 1);
    window = std::min (a.window, capacity - 1);
    now = a.now;
    head = tail = a.head;

    // A push stays queued while every later one is larger. Such a push is queued in the queue
    // whose value it took, and the smallest later value is the next queued one in each, so the
    // queue is the two merged by time, pruned as pushes prune it.
    auto i = a.head, k = b.head;

    while (i < a.tail || k < b.tail)
    {
        const auto ta = i < a.tail ? a.times[(size_t) (i & mask)] : now;
        const auto tb = k < b.tail ? b.times[(size_t) (k & mask)] : now;
        const auto t = std::min (ta, tb);
        float v = std::numeric_limits<float>::infinity();

        if (ta == t)
            v = a.values[(size_t) (i++ & mask)];

        if (tb == t)
            v = std::min (v, b.values[(size_t) (k++ & mask)]);

        while (tail > head && values[(size_t) ((tail - 1) & mask)] >= v)
            --tail;

        values[(size_t) (tail & mask)] = v;
        times[(size_t) (tail & mask)] = t;
        ++tail;
    }
}

void MovingMinimum::pushBlock (const float* in, float* out, int n) noexcept
{
    // A block's set-up fills about a window's length: a block much shorter than the window
    // costs less one push at a time.
    if (8 * n < window)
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

    // Positions: w - 1 for the window's history before the chunk, then the chunk, so that
    // minimum j covers positions j .. j + w - 1; e holds the chunk from position w - 1 on.
    // Segments of w positions: a window spans the suffix of one segment and the prefix of the next.
    float* e = extended.data();
    float* s = suffix.data();
    const std::int64_t first = now - history;
    std::copy_n (in, n, e + history);

    // The first segment is the history and the chunk's first value. Only queued pushes can
    // still be a minimum, and the queue's values rise with their times, so the history's
    // suffix minima are each queued value back to the previous one's time. The outputs read
    // the first n + 1 of them at most: a chunk shorter than the window needs no more.
    const float firstValue = in[0];
    const int needed = std::min (n, history) + 1;
    int filled = 0;

    for (auto q = head; q < tail && filled < needed; ++q)
    {
        const auto t = times[(size_t) (q & mask)];

        if (t >= first)
        {
            const float v = values[(size_t) (q & mask)];
            const int upTo = std::min ((int) (t - first) + 1, needed);
            std::fill (s + filled, s + upTo, v < firstValue ? v : firstValue);
            filled = upTo;
        }
    }

    std::fill (s + filled, s + needed, firstValue);
    out[0] = s[0];

    // The other segments: each one's suffix minima (backwards) and prefix minima (forwards) in
    // one loop; the suffix minima reach the segment's start before the prefix needs them.
    const int length = history + n;

    for (int start = w; start < length; start += w)
    {
        const int count = std::min (w, length - start);
        const int end = start + count - 1;
        float forward = infinity;
        float back = infinity;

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

    // The queue as single pushes leave it: the chunk's last values that are each smaller than
    // every later one (the newest always), after the queued pushes that stay in the window and
    // lie below all of those. The new ones go in after the old queue's end, newest last.
    // Few of them are kept (a new minimum going back is rare), so only those are written.
    const auto end = tail;
    const auto top = end + std::min (n, w) - 1;
    auto slot = top;
    const float* chunk = e + history;
    float smallest = chunk[n - 1];

    const auto keep = [&] (int i) {
        values[(size_t) (slot & mask)] = chunk[i];
        times[(size_t) (slot & mask)] = now + i;
        --slot;
        smallest = chunk[i];
    };

    keep (n - 1);
    int i = n - 2;

    if (n <= w && smallest == smallest)
    {
        // A chunk no longer than the window is, after its first value, the last segment, whose
        // suffix minima are the smallest later values: each value is compared with them four
        // at a time, and most groups keep none. (A NaN as the newest value goes the long way.)
        using Four = float __attribute__ ((vector_size (16)));
        using FourMask = std::int32_t __attribute__ ((vector_size (16)));
        const float* later = s + w; // later[i]: the smallest of values i + 1 .. n - 1

        for (; i >= 3; i -= 4)
        {
            Four a, b;
            std::memcpy (&a, chunk + i - 3, sizeof (a));
            std::memcpy (&b, later + i - 3, sizeof (b));
            const FourMask below = a < b;
            std::uint64_t halves[2];
            std::memcpy (halves, &below, sizeof (halves));

            if ((halves[0] | halves[1]) == 0)
                continue;

            for (int k = 3; k >= 0; --k)
                if (below[k] != 0)
                    keep (i - 3 + k);
        }

        for (; i >= 0; --i)
            if (chunk[i] < later[i])
                keep (i);
    }
    else
    {
        for (; i >= n - std::min (n, w); --i)
            if (chunk[i] < smallest)
                keep (i);
    }

    now += n;
    auto from = head;

    while (from < end && times[(size_t) (from & mask)] < now - w)
        ++from;

    auto to = from;

    while (to < end && values[(size_t) (to & mask)] < smallest)
        ++to;

    // The kept old entries move up to just before the new ones.
    const auto gap = slot + 1 - to;

    for (auto q = to - 1; q >= from; --q)
    {
        values[(size_t) ((q + gap) & mask)] = values[(size_t) (q & mask)];
        times[(size_t) ((q + gap) & mask)] = times[(size_t) (q & mask)];
    }

    head = from + gap;
    tail = top + 1;
}
} // namespace velto
