#pragma once

#include <algorithm>

namespace velto::ring
{
/** Copies count values out of a ring of `size` from position start (0 .. size - 1) on, round its end. */
template <typename T> void read (const T* ring, int size, int start, T* out, int count) noexcept
{
    const int toEnd = std::min (count, size - start);
    std::copy_n (ring + start, toEnd, out);
    std::copy_n (ring, count - toEnd, out + toEnd);
}

/** Copies count values into a ring of `size` from position start (0 .. size - 1) on, round its end. */
template <typename T> void write (T* ring, int size, int start, const T* in, int count) noexcept
{
    const int toEnd = std::min (count, size - start);
    std::copy_n (in, toEnd, ring + start);
    std::copy_n (in + toEnd, count - toEnd, ring);
}
} // namespace velto::ring
