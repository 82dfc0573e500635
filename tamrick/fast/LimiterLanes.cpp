// The averages and the release of two or three limiters in one loop, a SIMD lane per limiter:
// under a partial link the linked limiter and the channel limiters run with equal lookaheads.
// Each lane does what RunningAverage::push and Release::step do, in the same order and in the
// same precision, with selects in place of the release's branch; a lane whose group of
// releasing samples ends takes the scalar refresh at the same point as the scalar code.

#include "Limiter.h"

#include "velto/dsp/InstructionSet.h"

#include <cstring>

namespace tamrick::fast
{
namespace
{
// The 32-byte vectors pass between the helpers below only inside inlined code, so GCC's
// note that their calling convention depends on AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

    constexpr int lanes = 4;
    using Doubles = double __attribute__ ((vector_size (8 * lanes)));
    using Longs = std::int64_t __attribute__ ((vector_size (8 * lanes)));
    using Floats = float __attribute__ ((vector_size (4 * lanes)));

    template <typename Vector, typename T> inline __attribute__ ((always_inline)) Vector load (const T* p) noexcept
    {
        Vector v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    template <typename Vector, typename T> inline __attribute__ ((always_inline)) void store (T* p, Vector v) noexcept
    {
        std::memcpy (p, &v, sizeof (v));
    }

    // Written out lane by lane: GCC then widens in one instruction where __builtin_convertvector
    // takes two halves through memory.
    inline __attribute__ ((always_inline)) Doubles widen (Floats v) noexcept
    {
        return Doubles { v[0], v[1], v[2], v[3] };
    }

    template <int count> inline __attribute__ ((always_inline)) bool any (const Longs& mask) noexcept
    {
        std::int64_t bits = 0;

        for (int k = 0; k < count; ++k)
            bits |= mask[k];

        return bits != 0;
    }
} // namespace

void Limiter::smoothInLanes (Limiter* const* limiters, int count, float* const* gains, int n) noexcept
{
    // The first average's history in front of the minima; its differences (value j + length
    // in, value j out) side by side, a frame's lanes in four floats, after the second average's.
    float* differences = limiters[0]->laneAverages.data() + lanes * limiters[0]->averaged.size();
    const int lengthA = limiters[0]->boxA.length;
    const float* a[lanes] {};

    for (int k = 0; k < count; ++k)
    {
        auto& l = *limiters[k];
        l.boxA.readHistory (l.frames.data());
        l.boxB.readHistory (l.averaged.data());
        a[k] = l.frames.data();
    }

    int j = 0;

    for (; j + lanes <= n; j += lanes)
    {
        // Four frames of each limiter, turned into four frames of lanes.
        Floats r[lanes] {};

        for (int k = 0; k < count; ++k)
            r[k] = load<Floats> (a[k] + lengthA + j) - load<Floats> (a[k] + j);

        const Floats low01 = __builtin_shufflevector (r[0], r[1], 0, 4, 1, 5);
        const Floats high01 = __builtin_shufflevector (r[0], r[1], 2, 6, 3, 7);
        const Floats low23 = __builtin_shufflevector (r[2], r[3], 0, 4, 1, 5);
        const Floats high23 = __builtin_shufflevector (r[2], r[3], 2, 6, 3, 7);
        store (differences + lanes * j, __builtin_shufflevector (low01, low23, 0, 1, 4, 5));
        store (differences + lanes * (j + 1), __builtin_shufflevector (low01, low23, 2, 3, 6, 7));
        store (differences + lanes * (j + 2), __builtin_shufflevector (high01, high23, 0, 1, 4, 5));
        store (differences + lanes * (j + 3), __builtin_shufflevector (high01, high23, 2, 3, 6, 7));
    }

    for (; j < n; ++j)
        for (int k = 0; k < lanes; ++k)
            differences[lanes * j + k] = k < count ? a[k][lengthA + j] - a[k][j] : 0.0f;

    // The second average's values side by side, a frame's lanes in four floats; unused lanes zero.
    const int lengthB = limiters[0]->boxB.length;
    float* side = limiters[0]->laneAverages.data();
    std::fill_n (side, lanes * lengthB, 0.0f);

    for (int k = 0; k < count; ++k)
        for (int j = 0; j < lengthB; ++j)
            side[lanes * j + k] = limiters[k]->averaged[(size_t) j];

    if (count == 2)
        runTwoLanes (limiters, gains, n);
    else
        runThreeLanes (limiters, gains, n);

    for (int k = 0; k < count; ++k)
    {
        auto& l = *limiters[k];

        for (int j = n; j < n + lengthB; ++j)
            l.averaged[(size_t) j] = side[lanes * j + k];

        l.boxA.write += n;
        l.boxB.write += n;
        l.boxA.writeHistory (l.frames.data() + n);
        l.boxB.writeHistory (l.averaged.data() + n);
    }
}

template <int count>
inline __attribute__ ((always_inline)) void Limiter::runLanes (Limiter* const* limiters, float* const* gains,
                                                               int n) noexcept
{
    // Lanes past count run on constants (no refresh ever falls due there) and are never read.
    double sumsA[lanes] {}, sumsB[lanes] {}, inversesA[lanes] {}, inversesB[lanes] {}, held[lanes] {};
    double coefficients[lanes] {}, products[lanes] {};
    std::int64_t counts[lanes] {}, groupsLeft[lanes] {}, due[lanes] {};
    float* out[lanes] {};
    float* b = limiters[0]->laneAverages.data();
    const float* differences = b + lanes * limiters[0]->averaged.size();
    const int lengthB = limiters[0]->boxB.length;

    for (int k = 0; k < lanes; ++k)
    {
        groupsLeft[k] = std::numeric_limits<std::int32_t>::max();
        inversesA[k] = inversesB[k] = 1.0;
    }

    for (int k = 0; k < count; ++k)
    {
        auto& l = *limiters[k];
        sumsA[k] = l.boxA.sum;
        sumsB[k] = l.boxB.sum;
        inversesA[k] = l.boxA.inverseLength;
        inversesB[k] = l.boxB.inverseLength;
        held[k] = l.gain;
        coefficients[k] = l.coefficient;
        products[k] = l.releaseProduct;
        counts[k] = l.releaseCount;
        groupsLeft[k] = l.releaseGroupLeft;
        out[k] = gains[k];
    }

    Doubles a = load<Doubles> (sumsA), s = load<Doubles> (sumsB), g = load<Doubles> (held);
    Doubles c = load<Doubles> (coefficients), p = load<Doubles> (products);
    Longs counted = load<Longs> (counts), left = load<Longs> (groupsLeft);
    const Doubles ia = load<Doubles> (inversesA), ib = load<Doubles> (inversesB);
    const Doubles floor = Doubles {} + (double) gainFloor;

    for (int j = 0; j < n; ++j)
    {
        // The averages (RunningAverage::push), the second one's ring being b.
        a += widen (load<Floats> (differences + lanes * j));
        const Floats a1 = __builtin_convertvector(a * ia, Floats);
        store (b + lanes * (lengthB + j), a1);
        s += widen (a1 - load<Floats> (b + lanes * j));
        const Doubles a2 = widen (__builtin_convertvector(s * ib, Floats));

        // The release (Release::step): the releasing lanes fold their previous gain into the
        // product and count down their group.
        const Longs isReleasing = ~(g > a2);
        const Doubles previous = widen (__builtin_convertvector(g, Floats));
        p = isReleasing ? p * (previous > floor ? previous : floor) : p;
        counted -= isReleasing;
        left += isReleasing;
        const Longs dueNow = isReleasing & (left < 0);

        if (any<count> (dueNow))
        {
            store (due, dueNow);
            store (coefficients, c);
            store (products, p);
            store (counts, counted);
            store (groupsLeft, left);
            refreshLanes (limiters, count, due, coefficients, products, counts, groupsLeft);
            c = load<Doubles> (coefficients);
            p = load<Doubles> (products);
            counted = load<Longs> (counts);
            left = load<Longs> (groupsLeft);
        }

        g = isReleasing ? a2 + (g - a2) * c : a2;
        const Floats result = __builtin_convertvector(g, Floats);

        for (int k = 0; k < count; ++k)
            out[k][j] = result[k];
    }

    store (sumsA, a);
    store (sumsB, s);
    store (held, g);
    store (coefficients, c);
    store (products, p);
    store (counts, counted);
    store (groupsLeft, left);

    for (int k = 0; k < count; ++k)
    {
        auto& l = *limiters[k];
        l.boxA.sum = sumsA[k];
        l.boxB.sum = sumsB[k];
        l.gain = held[k];
        l.coefficient = coefficients[k];
        l.releaseProduct = products[k];
        l.releaseCount = (int) counts[k];
        l.releaseGroupLeft = (int) groupsLeft[k];
    }
}

// Built for AVX2 as well, chosen by the instruction-set level; the arithmetic is the same in both
// (no fused multiply-add).
#if VELTO_X86
template <int count>
__attribute__ ((target ("avx2"))) void Limiter::runLanesAvx2 (Limiter* const* limiters, float* const* gains,
                                                              int n) noexcept
{
    runLanes<count> (limiters, gains, n);
}
#endif

void Limiter::runTwoLanes (Limiter* const* limiters, float* const* gains, int n) noexcept
{
#if VELTO_X86
    if (velto::isa::chosen() >= velto::isa::Level::avx2)
        return runLanesAvx2<2> (limiters, gains, n);
#endif
    runLanes<2> (limiters, gains, n);
}

void Limiter::runThreeLanes (Limiter* const* limiters, float* const* gains, int n) noexcept
{
#if VELTO_X86
    if (velto::isa::chosen() >= velto::isa::Level::avx2)
        return runLanesAvx2<3> (limiters, gains, n);
#endif
    runLanes<3> (limiters, gains, n);
}

void Limiter::refreshLanes (Limiter* const* limiters, int count, const std::int64_t* due, double* coefficients,
                            double* products, std::int64_t* counts, std::int64_t* groupsLeft) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        if (due[k] == 0)
            continue;

        auto& l = *limiters[k];
        l.releaseProduct = products[k];
        l.releaseCount = (int) counts[k];
        l.refreshRelease();
        coefficients[k] = l.coefficient;
        products[k] = l.releaseProduct;
        counts[k] = l.releaseCount;
        groupsLeft[k] = l.releaseGroupLeft;
    }
}
} // namespace tamrick::fast
