// The limiter's gain computer a block at a time: each stage over the whole block, so that the
// vector-friendly stages run as vectors and the recursions run in tight loops of their own.

#include "Limiter.h"

#include "velto/dsp/RingCopy.h"

#include <cstring>

namespace tamrick::fast
{
namespace
{
    // Four floats side by side. Written out because the compiler keeps a comparison that
    // could raise a floating-point flag as a branch, and a loop with a branch stays scalar.
    using Four = float __attribute__ ((vector_size (16)));
    constexpr int four = 4;

    Four loadFour (const float* p) noexcept
    {
        Four v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    void storeFour (float* p, Four v) noexcept
    {
        std::memcpy (p, &v, sizeof (v));
    }

    Four absFour (Four v) noexcept
    {
        using Bits = std::int32_t __attribute__ ((vector_size (16)));
        return (Four) ((Bits) v & 0x7fffffff);
    }
} // namespace

void Limiter::smallerOf (const float* a, const float* b, float* out, int n) noexcept
{
    for (int j = 0; j < n; ++j)
        out[j] = b[j] < a[j] ? b[j] : a[j];
}

void Limiter::peaksOf (const float* const* channels, int numChannels, int n, float* peaks) noexcept
{
    // The same comparisons as std::max (peak, |x|), channel by channel.
    int j = 0;

    for (; j + four <= n; j += four)
    {
        Four peak {};

        for (int c = 0; c < numChannels; ++c)
        {
            const Four x = absFour (loadFour (channels[c] + j));
            peak = peak < x ? x : peak;
        }

        storeFour (peaks + j, peak);
    }

    for (; j < n; ++j)
    {
        float peak = 0.0f;

        for (int c = 0; c < numChannels; ++c)
            peak = std::max (peak, std::abs (channels[c][j]));

        peaks[j] = peak;
    }
}

void Limiter::processLinked (float* const* channels, int numChannels, int n, float* gains) noexcept
{
    peaksOf (channels, numChannels, n, gains);
    gainsFor (gains, gains, n);

    if (numChannels > 0)
        delay.processBlock (channels, numChannels, n, gains);
}

void Limiter::minimaFor (const float* peaks, float* targets, int n) noexcept
{
    const float limit = threshold;
    int j = 0;

    for (; j + four <= n; j += four)
    {
        // As targetFor, four at a time.
        const Four peak = loadFour (peaks + j);
        const Four reduced = limit / peak;
        storeFour (targets + j, peak > limit ? reduced : Four {} + 1.0f);
    }

    for (; j < n; ++j)
        targets[j] = targetFor (peaks[j], limit);

    // Each target waits pendingOffset samples: the first ones come from the ring.
    float* v = frames.data() + boxA.length;
    const int size = pendingMask + 1;
    const int wait = std::min (pendingOffset, n);
    velto::ring::read (pending.data(), size, (pendingWrite - pendingOffset) & pendingMask, v, wait);
    std::copy_n (targets, n - wait, v + wait);
    v[0] = pendingMin < v[0] ? pendingMin : v[0];
    pendingMin = 1.0f;

    const int kept = std::min (n, size);
    velto::ring::write (pending.data(), size, (pendingWrite + n - kept) & pendingMask, targets + n - kept, kept);
    pendingWrite = (pendingWrite + n) & pendingMask;

    // A shrinking window takes effect after windowRestore pushes.
    for (int done = 0; done < n;)
    {
        const int count = windowRestore > 0 ? std::min (n - done, windowRestore) : n - done;
        minimum.pushBlock (v + done, v + done, count);

        if (windowRestore > 0 && (windowRestore -= count) == 0)
            minimum.setWindow (attack + 1);

        done += count;
    }

    currentMin = v[n - 1];
}

void Limiter::gainsFor (const float* peaks, float* gains, int n) noexcept
{
    Limiter* self = this;
    gainsSideBySide (&self, &peaks, &gains, 1, n);
}

void Limiter::minimaOfSmallest (const Limiter* const* others, int count, int n) noexcept
{
    // limit / max (a, b) is min (limit / a, limit / b) exactly, and a minimum over a window of
    // the smaller values is the smaller of the windows' minima.
    const int second = count > 1 ? 1 : 0;
    float* v = frames.data() + boxA.length;
    smallerOf (others[0]->frames.data() + boxA.length, others[second]->frames.data() + boxA.length, v, n);

    // The pending ring where their minimaFor wrote the newest targets, in up to two runs.
    const int size = pendingMask + 1;
    const int kept = std::min (n, size);
    const int start = (pendingWrite + n - kept) & pendingMask;
    const int toEnd = std::min (kept, size - start);
    const float* a = others[0]->pending.data();
    const float* b = others[second]->pending.data();
    smallerOf (a + start, b + start, pending.data() + start, toEnd);
    smallerOf (a, b, pending.data(), kept - toEnd);

    pendingWrite = (pendingWrite + n) & pendingMask;
    pendingMin = 1.0f;
    windowRestore = others[0]->windowRestore;
    minimum.copySmallerOf (others[0]->minimum, others[second]->minimum);
    currentMin = v[n - 1];
}

bool Limiter::inStepWith (const Limiter* const* others, int count) const noexcept
{
    if (count < 1 || count > 2)
        return false;

    for (int k = 0; k < count; ++k)
    {
        const auto& o = *others[k];

        if (o.threshold != threshold || o.attack != attack || o.boxA.length != boxA.length
            || o.pendingMask != pendingMask || o.pendingOffset != pendingOffset || o.pendingWrite != pendingWrite
            || o.windowRestore != windowRestore || o.minimum.getCapacity() != minimum.getCapacity()
            || o.minimum.getWindow() != minimum.getWindow() || o.minimum.getPushCount() != minimum.getPushCount())
            return false;
    }

    return true;
}

void Limiter::gainsSideBySide (Limiter* const* limiters, const float* const* peaks, float* const* gains, int count,
                               int n, bool firstIsLinked) noexcept
{
    jassert (count >= 1 && count <= 3);

    // The stages read the averages' and the minimum's history, about an attack long, around
    // each block: a block much shorter than that goes through sample by sample.
    if (8 * n < limiters[0]->attack)
    {
        for (int k = 0; k < count; ++k)
            for (int j = 0; j < n; ++j)
                gains[k][j] = limiters[k]->gainFor (peaks[k][j]);

        return;
    }
    int chunk = n;

    for (int k = 0; k < count; ++k)
        chunk = std::min (chunk, limiters[k]->minimum.getCapacity());

    const bool derived = firstIsLinked && limiters[0]->inStepWith (limiters + 1, count - 1);

    for (int done = 0; done < n; done += chunk)
    {
        const int length = std::min (chunk, n - done);
        float* out[3] {};

        for (int k = derived ? 1 : 0; k < count; ++k)
        {
            out[k] = gains[k] + done;
            limiters[k]->minimaFor (peaks[k] + done, out[k], length);
        }

        if (derived)
        {
            out[0] = gains[0] + done;
            limiters[0]->minimaOfSmallest (limiters + 1, count - 1, length);
        }

        if (count == 1)
            smoothSideBySide<1> (limiters, out, length);
        else if (count == 2)
            smoothSideBySide<2> (limiters, out, length);
        else
            smoothSideBySide<3> (limiters, out, length);
    }
}

void RunningAverage::readHistory (float* out) const noexcept
{
    const auto size = (std::int64_t) ring.size();
    velto::ring::read (ring.data(), (int) size, (int) ((write - length) & (size - 1)), out, length);
}

void RunningAverage::writeHistory (const float* in) noexcept
{
    const auto size = (std::int64_t) ring.size();
    velto::ring::write (ring.data(), (int) size, (int) ((write - length) & (size - 1)), in, length);
}

template <int count> void Limiter::averageSideBySide (Limiter* const* limiters, int n, float* const* gains) noexcept
{
    // RunningAverage::push on a straight run of values: value j leaves the average when value
    // j + length comes in. The second average's output replaces values the first has finished
    // with, and only the last `length` values go back into each ring: no average reads further.
    struct Lane
    {
        float* a;
        float* b;
        int lengthA, lengthB;
        double sumA, sumB, inverseA, inverseB;
    };

    Lane lanes[count];
    Release r[count];

    for (int k = 0; k < count; ++k)
    {
        auto& l = *limiters[k];
        r[k] = Release (l);
        lanes[k] = { l.frames.data(), l.averaged.data(), l.boxA.length,        l.boxB.length,
                     l.boxA.sum,      l.boxB.sum,        l.boxA.inverseLength, l.boxB.inverseLength };
        l.boxA.readHistory (lanes[k].a);
        l.boxB.readHistory (lanes[k].b);
    }

    for (int j = 0; j < n; ++j)
    {
        for (int k = 0; k < count; ++k)
        {
            auto& x = lanes[k];
            x.sumA += (double) (float) (x.a[x.lengthA + j] - x.a[j]);
            const float a1 = (float) (x.sumA * x.inverseA);
            x.b[x.lengthB + j] = a1;
            x.sumB += (double) (float) (a1 - x.b[j]);
            const float a2 = (float) (x.sumB * x.inverseB);

            if (gains != nullptr)
                gains[k][j] = r[k].step (a2, *limiters[k]);
            else
                x.a[j] = a2;
        }
    }

    for (int k = 0; k < count; ++k)
    {
        auto& l = *limiters[k];
        r[k].save (l);
        l.boxA.sum = lanes[k].sumA;
        l.boxB.sum = lanes[k].sumB;
        l.boxA.write += n;
        l.boxB.write += n;
        l.boxA.writeHistory (lanes[k].a + n);
        l.boxB.writeHistory (lanes[k].b + n);
    }
}

template <int count> void Limiter::releaseSideBySide (Limiter* const* limiters, float* const* gains, int n) noexcept
{
    // The limiters' recursions interleaved: each one's dependent steps can run while another
    // waits for its own. The state lives in locals, so that it stays in registers.
    Release r[count];
    const float* averages[count];

    for (int k = 0; k < count; ++k)
    {
        r[k] = Release (*limiters[k]);
        averages[k] = limiters[k]->frames.data();
    }

    for (int j = 0; j < n; ++j)
        for (int k = 0; k < count; ++k)
            gains[k][j] = r[k].step (averages[k][j], *limiters[k]);

    for (int k = 0; k < count; ++k)
        r[k].save (*limiters[k]);
}
} // namespace tamrick::fast
