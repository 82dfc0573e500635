#include "FirStage.h"

#include "velto/dsp/InstructionSet.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tamrick::fast
{
namespace
{
    std::vector<float> designHalfBand (float transitionWidth)
    {
        // 90 dB of stop-band attenuation.
        auto coefficients =
            juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, -90.0f);
        const auto* raw = coefficients->getRawCoefficients();
        return std::vector<float> (raw, raw + coefficients->getFilterOrder() + 1);
    }

    void splitKernel (const std::vector<float>& kernel, int& order, int& half, std::vector<float>& side, float& centre)
    {
        order = (int) kernel.size() - 1;
        half = (order - 2) / 4;
        side.resize ((size_t) half + 1);

        for (int t = 0; t <= half; ++t)
            side[(size_t) t] = kernel[(size_t) (2 * t)];

        centre = kernel[(size_t) (2 * half + 1)];
    }

    // Eight values side by side: four frames of two interleaved channels.
    using Lanes = float __attribute__ ((vector_size (32)));
    constexpr int lanes = 8;

// The 32-byte vectors stay inside the function below, so GCC's note that their calling
// convention depends on AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

    // Pairs of side taps summed into interleaved frames, for t = 0 .. h in that order for every
    // value whatever the block length: acc[f] = c centre[f] + sum tap[t] (a[f - 2t] + b[f + 2t]),
    // starting from 0 without a centre. The values go eight at a time, rounded up: acc and the
    // histories have room for the lanes past the end, whose sums nobody reads.
    // This and the helpers below are built for AVX2 as well, chosen by the instruction-set level;
    // the arithmetic is the same in both.
    inline __attribute__ ((always_inline)) void symmetricTapsIn (float* acc, const float* newest, const float* oldest,
                                                                 const float* taps, int half, int count,
                                                                 const float* centre, float centreTap) noexcept
    {
        // Four groups at a time while they fit: four independent sums keep the adder busy, where
        // one group alone would wait on its own previous sum at every tap.
        constexpr int groups = 4;
        int f = 0;

        for (; f + groups * lanes <= count; f += groups * lanes)
        {
            Lanes sum[groups] {}, a, b;

            if (centre != nullptr)
            {
                for (int g = 0; g < groups; ++g)
                {
                    std::memcpy (&a, centre + f + g * lanes, sizeof (a));
                    sum[g] = centreTap * a;
                }
            }

#pragma GCC unroll 2
            for (int t = 0; t <= half; ++t)
            {
                for (int g = 0; g < groups; ++g)
                {
                    std::memcpy (&a, newest + f + g * lanes - 2 * t, sizeof (a));
                    std::memcpy (&b, oldest + f + g * lanes + 2 * t, sizeof (b));
                    sum[g] += taps[t] * (a + b);
                }
            }

            std::memcpy (acc + f, sum, sizeof (sum));
        }

        for (; f < count; f += lanes)
        {
            Lanes sum {}, a, b;

            if (centre != nullptr)
            {
                std::memcpy (&a, centre + f, sizeof (a));
                sum = centreTap * a;
            }

#pragma GCC unroll 4
            for (int t = 0; t <= half; ++t)
            {
                std::memcpy (&a, newest + f - 2 * t, sizeof (a));
                std::memcpy (&b, oldest + f + 2 * t, sizeof (b));
                sum += taps[t] * (a + b);
            }

            std::memcpy (acc + f, &sum, sizeof (sum));
        }
    }

#if VELTO_X86
    __attribute__ ((target ("avx2"))) void symmetricTapsAvx2 (float* acc, const float* newest, const float* oldest,
                                                              const float* taps, int half, int count,
                                                              const float* centre, float centreTap) noexcept
    {
        symmetricTapsIn (acc, newest, oldest, taps, half, count, centre, centreTap);
    }
#endif

    // Out of line, so that the callers' paths for short blocks stay small.
    __attribute__ ((noinline)) void symmetricTaps (float* acc, const float* newest, const float* oldest,
                                                   const float* taps, int half, int count, const float* centre,
                                                   float centreTap) noexcept
    {
#if VELTO_X86
        if (velto::isa::chosen() >= velto::isa::Level::avx2)
            return symmetricTapsAvx2 (acc, newest, oldest, taps, half, count, centre, centreTap);
#endif
        symmetricTapsIn (acc, newest, oldest, taps, half, count, centre, centreTap);
    }

    // The same sums for at most four values (two frames), four lanes wide and inline: a block
    // of a sample or two spares the call and the wider lanes. Without FMA in this build, as in
    // the builds of symmetricTaps, each product is rounded before its sum.
    inline void symmetricTapsFew (float* acc, const float* newest, const float* oldest, const float* taps, int half,
                                  const float* centre, float centreTap) noexcept
    {
        using Quad = float __attribute__ ((vector_size (16)));
        Quad sum {}, a, b;

        if (centre != nullptr)
        {
            std::memcpy (&a, centre, sizeof (a));
            sum = centreTap * a;
        }

        // Unrolled, the loop's own counting costs less per tap; the sum runs in the same order.
#pragma GCC unroll 4
        for (int t = 0; t <= half; ++t)
        {
            std::memcpy (&a, newest - 2 * t, sizeof (a));
            std::memcpy (&b, oldest + 2 * t, sizeof (b));
            sum += taps[t] * (a + b);
        }

        std::memcpy (acc, &sum, sizeof (sum));
    }

    // Either form by the number of values.
    inline void symmetricSums (float* acc, const float* newest, const float* oldest, const float* taps, int half,
                               int count, const float* centre, float centreTap) noexcept
    {
        if (count <= 4)
            symmetricTapsFew (acc, newest, oldest, taps, half, centre, centreTap);
        else
            symmetricTaps (acc, newest, oldest, taps, half, count, centre, centreTap);
    }

    // Pairs of two streams swapped across: a[2i] = p[2i], a[2i + 1] = s q[2i], b[2i] = p[2i + 1],
    // b[2i + 1] = s q[2i + 1], for values first .. count - 1 (both even). Interleaved frames
    // become two channels' even and odd samples, and two channels' samples become even and
    // odd frames.
    inline void swapPairsFrom (int first, float* a, float* b, const float* p, const float* q, float s,
                               int count) noexcept
    {
        for (int f = first; f < count; f += 2)
        {
            const float q0 = s * q[f], q1 = s * q[f + 1], p1 = p[f + 1];
            a[f] = p[f];
            a[f + 1] = q0;
            b[f] = p1;
            b[f + 1] = q1;
        }
    }

    inline __attribute__ ((always_inline)) void swapPairLanesIn (float* a, float* b, const float* p, const float* q,
                                                                 float s, int count) noexcept
    {
        int f = 0;

        for (; f + lanes <= count; f += lanes)
        {
            Lanes x, y;
            std::memcpy (&x, p + f, sizeof (x));
            std::memcpy (&y, q + f, sizeof (y));
            y = s * y;
            const Lanes first = __builtin_shufflevector (x, y, 0, 8, 2, 10, 4, 12, 6, 14);
            const Lanes second = __builtin_shufflevector (x, y, 1, 9, 3, 11, 5, 13, 7, 15);
            std::memcpy (a + f, &first, sizeof (first));
            std::memcpy (b + f, &second, sizeof (second));
        }

        swapPairsFrom (f, a, b, p, q, s, count);
    }

#if VELTO_X86
    __attribute__ ((target ("avx2"))) void swapPairLanesAvx2 (float* a, float* b, const float* p, const float* q,
                                                              float s, int count) noexcept
    {
        swapPairLanesIn (a, b, p, q, s, count);
    }
#endif

    __attribute__ ((noinline)) void swapPairLanes (float* a, float* b, const float* p, const float* q, float s,
                                                   int count) noexcept
    {
#if VELTO_X86
        if (velto::isa::chosen() >= velto::isa::Level::avx2)
            return swapPairLanesAvx2 (a, b, p, q, s, count);
#endif
        swapPairLanesIn (a, b, p, q, s, count);
    }

    // The same for any count; a short block stays here rather than paying for the call.
    inline void swapPairs (float* a, float* b, const float* p, const float* q, float s, int count) noexcept
    {
        if (count < lanes)
            swapPairsFrom (0, a, b, p, q, s, count);
        else
            swapPairLanes (a, b, p, q, s, count);
    }

    // Frames read past the newest by the rounded-up lanes.
    constexpr int padFrames = lanes / 2;

    // Moves a history's last `kept` frames, which end at frame `end`, to end at frame `to` instead.
    void moveBack (std::vector<float>& history, int end, int kept, int to) noexcept
    {
        float* h = history.data();
        std::memmove (h + 2 * (to - kept), h + 2 * (end - kept), sizeof (float) * (size_t) (2 * kept));
    }
} // namespace

void FirStage::design (int j)
{
    // Transition widths as fractions of the stage's output rate; the first stage, which sets
    // the pass band, is twice as steep.
    const float scale = j == 0 ? 0.5f : 1.0f;
    const float w1 = 0.1f * scale;
    float w2 = 0.12f * scale;

    // Keep the stage's up-and-down delay a whole number of samples at its output rate.
    for (int attempt = 0; attempt < 24; ++attempt)
    {
        upKernel = designHalfBand (w1);
        downKernel = designHalfBand (w2);

        const double halfSum = (double) (upKernel.size() + downKernel.size() - 2) / 2.0;

        if (std::abs (halfSum - std::round (halfSum)) < 0.001)
            break;

        w2 *= 0.97f;
    }

    splitKernel (upKernel, upOrder, upHalf, upSideTaps, upCentre);
    splitKernel (downKernel, downOrder, downHalf, downSideTaps, downCentre);
}

void FirStage::prepare (int maxInputLength)
{
    maxInput = std::max (1, maxInputLength);
    const int keptUp = 2 * upHalf + 1, keptDown = 2 * downHalf + 1;

    upHistory.assign ((size_t) (2 * (keptUp + maxLag + room() + padFrames)), 0.0f);
    downEvenHistory.assign ((size_t) (2 * (keptDown + room() + padFrames)), 0.0f);
    downOddHistory.assign (downEvenHistory.size(), 0.0f);

    for (auto& o : output)
        o.assign ((size_t) (2 * maxInput), 0.0f);

    frameScratch.assign ((size_t) (2 * maxInput + lanes), 0.0f);
    reset();
}

int FirStage::room() const noexcept
{
    return std::max (maxInput, 256);
}

void FirStage::reset() noexcept
{
    for (auto* v : { &upHistory, &downEvenHistory, &downOddHistory, &output[0], &output[1], &frameScratch })
        std::fill (v->begin(), v->end(), 0.0f);

    upPos = 2 * upHalf + 1 + maxLag;
    downPos = 2 * downHalf + 1;
}

void FirStage::up (const float* const* inputs, int channels, int n, int lag) noexcept
{
    // The history keeps the kernel's frames and those a lag may reach back to.
    const int kept = 2 * upHalf + 1 + maxLag;

    if (upPos + n > kept + room())
    {
        moveBack (upHistory, upPos, kept, kept);
        upPos = kept;
    }

    // The input is doubled: zero-stuffing halves the level that the kernel's unity gain keeps.
    float* x = upHistory.data() + 2 * upPos;

    for (int i = 0; i < n; ++i)
    {
        x[2 * i] = channels > 0 ? 2.0f * inputs[0][i] : 0.0f;
        x[2 * i + 1] = channels > 1 ? 2.0f * inputs[1][i] : 0.0f;
    }

    // y[2i] = sum c[2t] (X[i - t] + X[i - 2h - 1 + t]); y[2i + 1] = c[2h + 1] X[i - h].
    float* even = frameScratch.data();
    const float* newest = x - 2 * std::clamp (lag, 0, maxLag);
    symmetricSums (even, newest, newest - 2 * (2 * upHalf + 1), upSideTaps.data(), upHalf, 2 * n, nullptr, 0.0f);

    const float* centreTap = newest - 2 * upHalf;

    if (channels >= 2)
    {
        swapPairs (output[0].data(), output[1].data(), even, centreTap, upCentre, 2 * n);
    }
    else if (channels == 1)
    {
        float* out = output[0].data();

        for (int i = 0; i < n; ++i)
        {
            out[2 * i] = even[2 * i];
            out[2 * i + 1] = upCentre * centreTap[2 * i];
        }
    }

    upPos += n;
}

void FirStage::down (float* const* destinations, int channels, int n) noexcept
{
    const int keptEven = 2 * downHalf + 1;
    const int keptOdd = downHalf + 1;

    if (downPos + n > keptEven + room())
    {
        moveBack (downEvenHistory, downPos, keptEven, keptEven);
        moveBack (downOddHistory, downPos, keptOdd, keptEven);
        downPos = keptEven;
    }

    float* e = downEvenHistory.data() + 2 * downPos;
    float* o = downOddHistory.data() + 2 * downPos;

    if (channels >= 2)
    {
        swapPairs (e, o, output[0].data(), output[1].data(), 1.0f, 2 * n);
    }
    else
    {
        const float* y = channels > 0 ? output[0].data() : nullptr;

        for (int i = 0; i < n; ++i)
        {
            e[2 * i] = y != nullptr ? y[2 * i] : 0.0f;
            o[2 * i] = y != nullptr ? y[2 * i + 1] : 0.0f;
            e[2 * i + 1] = o[2 * i + 1] = 0.0f;
        }
    }

    // y[i] = sum d[2t] (E[i - t] + E[i - 2h - 1 + t]) + d[2h + 1] O[i - h - 1].
    float* acc = frameScratch.data();
    symmetricSums (acc, e, e - 2 * keptEven, downSideTaps.data(), downHalf, 2 * n, o - 2 * keptOdd, downCentre);

    if (channels >= 2)
    {
        for (int i = 0; i < n; ++i)
        {
            destinations[0][i] = acc[2 * i];
            destinations[1][i] = acc[2 * i + 1];
        }
    }
    else if (channels == 1)
    {
        for (int i = 0; i < n; ++i)
            destinations[0][i] = acc[2 * i];
    }

    downPos += n;
}
} // namespace tamrick::fast
