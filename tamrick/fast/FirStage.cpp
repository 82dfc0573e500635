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

    // Eight values side by side: four frames of two interleaved channels.
    using Lanes = float __attribute__ ((vector_size (32)));
    constexpr int lanes = 8;

// The 32-byte vectors stay inside the function below, so GCC's note that their calling
// convention depends on AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

    // Pairs of side taps summed into interleaved frames: acc[f] += tap[t] * (a[f - 2t] + b[f + 2t])
    // for t = 0 .. h, in that order for every value, whatever the block length. The values go
    // eight at a time, rounded up: acc and both histories have room for the lanes past the
    // end, whose sums nobody reads.
    // Built for AVX2 as well, chosen at load time where the processor has it; the arithmetic is
    // the same in both.
    __attribute__ ((target_clones ("avx2", "default"))) void symmetricTaps (float* acc, const float* newest,
                                                                            const float* oldest, const float* taps,
                                                                            int half, int count) noexcept
    {
        for (int f = 0; f < count; f += lanes)
        {
            Lanes sum, a, b;
            std::memcpy (&sum, acc + f, sizeof (sum));

            for (int t = 0; t <= half; ++t)
            {
                std::memcpy (&a, newest + f - 2 * t, sizeof (a));
                std::memcpy (&b, oldest + f + 2 * t, sizeof (b));
                sum += taps[t] * (a + b);
            }

            std::memcpy (acc + f, &sum, sizeof (sum));
        }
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

    upHistory.assign ((size_t) (2 * (keptUp + room() + padFrames)), 0.0f);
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

    upPos = 2 * upHalf + 1;
    downPos = 2 * downHalf + 1;
}

void FirStage::up (const float* const* inputs, int channels, int n) noexcept
{
    const int kept = 2 * upHalf + 1;

    if (upPos + n > kept + room())
    {
        moveBack (upHistory, upPos, kept, kept);
        upPos = kept;
    }

    // The input is doubled: zero-stuffing halves the level that the kernel's unity gain keeps.
    float* x = upHistory.data() + 2 * upPos;

    for (int c = 0; c < maxChannels; ++c)
        for (int i = 0; i < n; ++i)
            x[2 * i + c] = c < channels ? 2.0f * inputs[c][i] : 0.0f;

    // y[2i] = sum c[2t] (X[i - t] + X[i - 2h - 1 + t]); y[2i + 1] = c[2h + 1] X[i - h].
    float* even = frameScratch.data();
    std::fill (even, even + 2 * n, 0.0f);
    symmetricTaps (even, x, x - 2 * kept, upSideTaps.data(), upHalf, 2 * n);

    const float* centreTap = x - 2 * upHalf;

    for (int c = 0; c < std::min (channels, maxChannels); ++c)
    {
        float* out = output[c].data();

        for (int i = 0; i < n; ++i)
        {
            out[2 * i] = even[2 * i + c];
            out[2 * i + 1] = upCentre * centreTap[2 * i + c];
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

    for (int c = 0; c < maxChannels; ++c)
    {
        const float* y = c < channels ? output[c].data() : nullptr;

        for (int i = 0; i < n; ++i)
        {
            e[2 * i + c] = y != nullptr ? y[2 * i] : 0.0f;
            o[2 * i + c] = y != nullptr ? y[2 * i + 1] : 0.0f;
        }
    }

    // y[i] = sum d[2t] (E[i - t] + E[i - 2h - 1 + t]) + d[2h + 1] O[i - h - 1].
    float* acc = frameScratch.data();
    const float* centreTap = o - 2 * keptOdd;

    for (int f = 0; f < 2 * n; ++f)
        acc[f] = downCentre * centreTap[f];

    symmetricTaps (acc, e, e - 2 * keptEven, downSideTaps.data(), downHalf, 2 * n);

    for (int c = 0; c < std::min (channels, maxChannels); ++c)
        for (int i = 0; i < n; ++i)
            destinations[c][i] = acc[2 * i + c];

    downPos += n;
}
} // namespace tamrick::fast
