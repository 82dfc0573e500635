#include "FirStage.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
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

    // Eight outputs side by side.
    using Lanes = float __attribute__ ((vector_size (32)));

// The 32-byte vectors stay inside the function below, so GCC's note that their calling
// convention depends on AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

    // Pairs of side taps summed into acc: acc[i] += tap[t] * (a[i - t] + b[i + t]) for t = 0 .. h,
    // in that order for every output. Eight outputs stay in a register over all taps, so a
    // short block costs no more per output than a long one; the outputs past the last eight
    // take the same sums one at a time.
    // Built for AVX2 as well, chosen at load time where the processor has it; the arithmetic is
    // the same in both.
    __attribute__ ((target_clones ("avx2", "default"))) void symmetricTaps (float* acc, const float* newest,
                                                                            const float* oldest, const float* taps,
                                                                            int half, int n) noexcept
    {
        constexpr int lanes = 8;
        int i = 0;

        for (; i + lanes <= n; i += lanes)
        {
            Lanes sum, a, b;
            std::memcpy (&sum, acc + i, sizeof (sum));

            for (int t = 0; t <= half; ++t)
            {
                std::memcpy (&a, newest + i - t, sizeof (a));
                std::memcpy (&b, oldest + i + t, sizeof (b));
                sum += taps[t] * (a + b);
            }

            std::memcpy (acc + i, &sum, sizeof (sum));
        }

        for (; i < n; ++i)
        {
            float sum = acc[i];

            for (int t = 0; t <= half; ++t)
                sum += taps[t] * (newest[i - t] + oldest[i + t]);

            acc[i] = sum;
        }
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

    for (int c = 0; c < maxChannels; ++c)
    {
        upHistory[c].assign ((size_t) (maxInput + 2 * upHalf + 1), 0.0f);
        downEvenHistory[c].assign ((size_t) (maxInput + 1 + 2 * downHalf), 0.0f);
        downOddHistory[c].assign ((size_t) (maxInput + 1 + downHalf), 0.0f);
        output[c].assign ((size_t) (2 * maxInput), 0.0f);
    }

    evenScratch.assign ((size_t) maxInput, 0.0f);
}

void FirStage::reset() noexcept
{
    for (int c = 0; c < maxChannels; ++c)
        for (auto* v : { &upHistory[c], &downEvenHistory[c], &downOddHistory[c], &output[c] })
            std::fill (v->begin(), v->end(), 0.0f);
}

void FirStage::up (int channel, const float* input, int n) noexcept
{
    const int kept = 2 * upHalf + 1;
    float* x = upHistory[channel].data();
    float* out = output[channel].data();
    float* even = evenScratch.data();

    // The input is doubled: zero-stuffing halves the level that the kernel's unity gain keeps.
    for (int i = 0; i < n; ++i)
        x[kept + i] = 2.0f * input[i];

    // y[2i] = sum c[2t] (X[i - t] + X[i - 2h - 1 + t]); y[2i + 1] = c[2h + 1] X[i - h].
    std::fill (even, even + n, 0.0f);
    symmetricTaps (even, x + kept, x, upSideTaps.data(), upHalf, n);

    const float* centreTap = x + kept - upHalf;

    for (int i = 0; i < n; ++i)
    {
        out[2 * i] = even[i];
        out[2 * i + 1] = upCentre * centreTap[i];
    }

    std::memmove (x, x + n, sizeof (float) * (size_t) kept);
}

void FirStage::down (int channel, float* destination, int n) noexcept
{
    const int keptEven = 2 * downHalf + 1;
    const int keptOdd = downHalf + 1;
    float* e = downEvenHistory[channel].data();
    float* o = downOddHistory[channel].data();
    const float* y = output[channel].data();

    for (int i = 0; i < n; ++i)
    {
        e[keptEven + i] = y[2 * i];
        o[keptOdd + i] = y[2 * i + 1];
    }

    // y[i] = sum d[2t] (E[i - t] + E[i - 2h - 1 + t]) + d[2h + 1] O[i - h - 1].
    for (int i = 0; i < n; ++i)
        destination[i] = downCentre * o[i];

    symmetricTaps (destination, e + keptEven, e, downSideTaps.data(), downHalf, n);

    std::memmove (e, e + n, sizeof (float) * (size_t) keptEven);
    std::memmove (o, o + n, sizeof (float) * (size_t) keptOdd);
}
} // namespace tamrick::fast
