#include "Limiter.h"

#include <cstring>

namespace tamrick::fast
{
namespace
{
    int powerOfTwoAbove (int n)
    {
        return juce::nextPowerOfTwo (juce::jmax (0, n) + 1);
    }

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

//==============================================================================
void RunningAverage::prepare (int maximumLength)
{
    ring.assign ((size_t) powerOfTwoAbove (maximumLength), 1.0f);
    setLength (std::max (std::min (length, (int) ring.size() - 1), 1));
    fill (1.0f);
}

void RunningAverage::fill (float v) noexcept
{
    std::fill (ring.begin(), ring.end(), v);
    sum = (double) length * (double) v;
}

void RunningAverage::copyStateFrom (const RunningAverage& other) noexcept
{
    std::copy_n (other.ring.begin(), std::min (ring.size(), other.ring.size()), ring.begin());
    sum = other.sum;
    setLength (other.length);
    write = other.write;
}

//==============================================================================
void Limiter::prepare (const juce::dsp::ProcessSpec& spec)
{
    setRate (spec.sampleRate);

    minimum.prepare (maxLookahead + 2);
    boxA.prepare (maxLookahead + 1);
    boxB.prepare (maxLookahead + 1);
    pending.assign ((size_t) powerOfTwoAbove (maxLookahead + 1), 1.0f);
    frames.assign ((size_t) (minimum.getCapacity() + boxA.getRingSize()), 1.0f);
    averaged.assign ((size_t) (minimum.getCapacity() + boxB.getRingSize()), 1.0f);
    pendingMask = (int) pending.size() - 1;
    pendingWrite = 0;
    pendingOffset = std::min (pendingOffset, pendingMask);
    delay.prepare ((int) spec.numChannels, maxLookahead + 1);

    setLookahead (maxLookahead / 2, maxLookahead / 2);
    reset();
}

void Limiter::reset (std::int64_t counterStart)
{
    minimum.reset (counterStart);
    windowRestore = 0;
    minimum.setWindow (std::max (attack, 0) + 1);

    for (auto* box : { &boxA, &boxB })
    {
        box->fill (1.0f);
        box->write = counterStart;
    }

    delay.reset();
    std::fill (pending.begin(), pending.end(), 1.0f);
    pendingWrite = 0;
    gain = 1.0;
    currentMin = 1.0f;
    pendingMin = 1.0f;
    depthDb = 0.0f;
    releaseProduct = 1.0;
    releaseCount = 0;
    releaseGroupLeft = 0;
}

void Limiter::setLookahead (int attackSamples, int delaySamples)
{
    // Requests beyond the prepared size are shortened so that attack + wait = delay still holds.
    int a = std::max (2, attackSamples);
    int d = std::max (delaySamples, a);
    d = std::min (d, maxLookahead);
    a = std::min (a, d);

    const int currentDelay = delay.getPendingDelay() >= 0 ? delay.getPendingDelay() : delay.getDelay();

    if (a == attack && d == currentDelay)
        return;

    const int oldAttack = attack;

    if (a < oldAttack)
    {
        // The longer window keeps covering the values already queued until they age out.
        windowRestore = std::max (windowRestore, oldAttack + 1);
        minimum.setWindow (std::max (minimum.getWindow(), a + 1));
    }
    else
    {
        windowRestore = 0;
        minimum.setWindow (a + 1);
    }

    attack = a;

    // a / 2 rounds down, so the lengths add up to a + 1 and the two averages span a samples.
    boxA.setLength (std::min (boxA.getRingSize() - 1, a / 2));
    boxB.setLength (std::min (boxB.getRingSize() - 1, a - a / 2 + 1));

    // Targets that a shorter wait would never read are folded into the next one.
    const int newOffset = std::min (pendingMask, d - a);
    float skipMin = 1.0f;

    for (int age = newOffset + 1; age <= pendingOffset; ++age)
        skipMin = std::min (skipMin, pending[(size_t) ((pendingWrite - age) & pendingMask)]);

    // The averages restart at the deepest reduction in flight, so a change of either length
    // never releases what is already queued.
    const float v = std::min ({ skipMin, currentMin, (float) gain });

    if (v < 1.0f)
    {
        boxA.fill (v);
        boxB.fill (v);
        currentMin = v;
    }
    else
    {
        boxA.fill (1.0f);
        boxB.fill (1.0f);
    }

    pendingMin = std::min (pendingMin, skipMin);
    delay.setDelay (d);
    pendingOffset = newOffset;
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
    const int read = (pendingWrite - pendingOffset) & pendingMask;
    const int readToEnd = std::min (wait, size - read);
    std::copy_n (pending.data() + read, readToEnd, v);
    std::copy_n (pending.data(), wait - readToEnd, v + readToEnd);
    std::copy_n (targets, n - wait, v + wait);
    v[0] = pendingMin < v[0] ? pendingMin : v[0];
    pendingMin = 1.0f;

    const int kept = std::min (n, size);
    const int write = (pendingWrite + n - kept) & pendingMask;
    const int writeToEnd = std::min (kept, size - write);
    std::copy_n (targets + n - kept, writeToEnd, pending.data() + write);
    std::copy_n (targets + n - kept + writeToEnd, kept - writeToEnd, pending.data());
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

void Limiter::gainsSideBySide (Limiter* const* limiters, const float* const* peaks, float* const* gains, int count,
                               int n) noexcept
{
    jassert (count >= 1 && count <= 3);

    // The stages read the averages' and the minimum's history, about an attack long, around
    // each block: a block much shorter than that goes through sample by sample.
    if (2 * n < limiters[0]->attack)
    {
        for (int k = 0; k < count; ++k)
            for (int j = 0; j < n; ++j)
                gains[k][j] = limiters[k]->gainFor (peaks[k][j]);

        return;
    }
    int chunk = n;

    for (int k = 0; k < count; ++k)
        chunk = std::min (chunk, limiters[k]->minimum.getCapacity());

    for (int done = 0; done < n; done += chunk)
    {
        const int length = std::min (chunk, n - done);
        float* out[3] {};

        for (int k = 0; k < count; ++k)
        {
            out[k] = gains[k] + done;
            limiters[k]->minimaFor (peaks[k] + done, out[k], length);
        }

        if (count == 1)
            smoothSideBySide<1> (limiters, out, length);
        else if (count == 2)
            smoothSideBySide<2> (limiters, out, length);
        else
            smoothSideBySide<3> (limiters, out, length);
    }
}

namespace
{
    // The last `length` values a ring holds before `write`, and back: the averages' history
    // around a block.
    void fromRing (const std::vector<float>& ring, std::int64_t write, int length, float* out) noexcept
    {
        const int size = (int) ring.size();
        const int start = (int) ((write - length) & (std::int64_t) (size - 1));
        const int toEnd = std::min (length, size - start);
        std::copy_n (ring.data() + start, toEnd, out);
        std::copy_n (ring.data(), length - toEnd, out + toEnd);
    }

    void toRing (std::vector<float>& ring, std::int64_t write, int length, const float* in) noexcept
    {
        const int size = (int) ring.size();
        const int start = (int) ((write - length) & (std::int64_t) (size - 1));
        const int toEnd = std::min (length, size - start);
        std::copy_n (in, toEnd, ring.data() + start);
        std::copy_n (in + toEnd, length - toEnd, ring.data());
    }
} // namespace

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
        fromRing (l.boxA.ring, l.boxA.write, l.boxA.length, lanes[k].a);
        fromRing (l.boxB.ring, l.boxB.write, l.boxB.length, lanes[k].b);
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
        toRing (l.boxA.ring, l.boxA.write, l.boxA.length, lanes[k].a + n);
        toRing (l.boxB.ring, l.boxB.write, l.boxB.length, lanes[k].b + n);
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

void Limiter::copyGainStateFrom (const Limiter& other) noexcept
{
    minimum.copyStateFrom (other.minimum);
    boxA.copyStateFrom (other.boxA);
    boxB.copyStateFrom (other.boxB);
    std::copy_n (other.pending.begin(), std::min (pending.size(), other.pending.size()), pending.begin());
    pendingWrite = other.pendingWrite & pendingMask;
    pendingOffset = std::min (other.pendingOffset, pendingMask);
    currentMin = other.currentMin;
    pendingMin = other.pendingMin;
    windowRestore = other.windowRestore;
    attack = other.attack;
    gain = other.gain;
    depthDb = other.depthDb;
    releaseProduct = other.releaseProduct;
    releaseCount = other.releaseCount;
    // The group's coefficient too: with equal release settings the copy continues identically
    // (with other settings it follows its own from the next refresh).
    coefficient = other.coefficient;
    releaseGroupLeft = other.releaseGroupLeft;
}

void Limiter::setRate (double newRate) noexcept
{
    rate = newRate;
    rateDepthCoefficient = std::exp ((float) (-1.0 / rate));
    depthCoefficient = rateDepthCoefficient;
    clearCaches();
    releaseGroupLeft = 0;
}

void Limiter::setRelease (float milliseconds, float adaptiveAmount) noexcept
{
    // A new release time takes effect with the next releasing sample.
    if (milliseconds != releaseMs || adaptiveAmount != adaptive)
        releaseGroupLeft = 0;

    releaseMs = milliseconds;
    adaptive = adaptiveAmount;
    depthCoefficient = rateDepthCoefficient; // set again on every call: no exponential per call
}

void Limiter::clearCaches() noexcept
{
    releaseKey = std::numeric_limits<float>::quiet_NaN();
}

int Limiter::mainStageLookahead (double baseRate)
{
    // Delay at factor f: f (B + ceil(N / f)) - N (minus 1 with anti-aliasing) <= f B + f - 1,
    // with B the 7.5 ms delay in base-rate samples (one more for rounding in float).
    const int longestDelay = std::max (2, (int) std::ceil (0.0075 * baseRate) + 1);
    return 16 * longestDelay + 15;
}
} // namespace tamrick::fast
