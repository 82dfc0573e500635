#include "ClipLowPass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tamrick
{
namespace
{
    // Both channels of a section side by side.
    using Pair = double __attribute__ ((vector_size (16)));
    using FloatPair = float __attribute__ ((vector_size (8)));

    Pair splat (double x) noexcept
    {
        return Pair { x, x };
    }
} // namespace

ClipLowPass::Design ClipLowPass::design (double baseRate, int stage) noexcept
{
    Design design;
    const int factor = 1 << std::clamp (stage, 0, 4);

    if (baseRate < 40000.0)
        return design;

    design.enabled = true;
    const double rate = baseRate * factor;
    const double cutoff = baseRate <= 50000.0 ? 20000.0 : 23500.0;
    const double w = 2.0 * 3.141592653589793238 * cutoff / rate;
    const double cosW = std::cos (w), sinW = std::sin (w);

    // 2Q of the four sections of an 8th-order Butterworth low pass.
    constexpr double twoQ[numSections] = { 1.01959116, 1.20268978, 1.79995244, 5.1258309 };

    for (int s = 0; s < numSections; ++s)
    {
        const double alpha = sinW / twoQ[s];
        const double a0 = 1.0 + alpha;
        auto& section = design.sections[(size_t) s];
        section.b0 = (1.0 - cosW) / 2.0 / a0;
        section.b1 = (1.0 - cosW) / a0;
        section.b2 = section.b0;
        section.a1 = -2.0 * cosW / a0;
        section.a2 = (1.0 - alpha) / a0;

        // Group delay at DC of a section with the numerator (1 + z^-1)^2.
        design.delay += 1.0 - (section.a1 + 2.0 * section.a2) / (1.0 + section.a1 + section.a2);
    }

    // The allpass makes up the fraction to a whole N of 0.5 to 1.5 samples.
    const double z = std::nearbyint (design.delay);
    design.wholeDelay = z < 0.0 ? 1 : (int) std::min (z, 254.0) + 1;
    const double d = std::clamp ((double) design.wholeDelay - design.delay, 0.5, 1.5);
    design.allpassCoefficient = (float) ((1.0 - d) / (1.0 + d));
    design.delayBase = (design.wholeDelay + factor - 1) / factor;
    return design;
}

void ClipLowPass::setSections (const std::array<Section, numSections>& newSections) noexcept
{
    sections = newSections;
    reset();
}

void ClipLowPass::reset() noexcept
{
    std::memset (state, 0, sizeof (state));
}

void ClipLowPass::process (float* left, float* right, int numChannels, int numSamples) noexcept
{
    // Transposed direct form II in double, each section's output rounded to float before the
    // next. The second lane carries channel 1, or a copy of channel 0 that is thrown away.
    if (numChannels < 2)
        right = left;

    Pair b0[numSections], b1[numSections], b2[numSections], a1[numSections], a2[numSections];
    Pair s1[numSections], s2[numSections];

    for (int s = 0; s < numSections; ++s)
    {
        const auto& q = sections[(size_t) s];
        b0[s] = splat (q.b0);
        b1[s] = splat (q.b1);
        b2[s] = splat (q.b2);
        a1[s] = splat (q.a1);
        a2[s] = splat (q.a2);
        s1[s] = Pair { state[0][s][0], state[numChannels > 1 ? 1 : 0][s][0] };
        s2[s] = Pair { state[0][s][1], state[numChannels > 1 ? 1 : 0][s][1] };
    }

    // One section's step on its next sample; the output is rounded to float before the next section.
    const auto step = [&] (int s, Pair in) noexcept {
        const Pair out = b0[s] * in + s1[s];
        s1[s] = b1[s] * in - a1[s] * out + s2[s];
        s2[s] = b2[s] * in - a2[s] * out;
        return __builtin_convertvector(__builtin_convertvector(out, FloatPair), Pair);
    };

    // Pipelined: at step t section s works on sample t - s, so the four sections' recursions
    // run side by side instead of one after the other. Each section still sees its samples
    // in order with the same arithmetic, so the result is the same as sample by sample.
    Pair between[numSections] {}; // between[s]: the input waiting for section s
    const int steps = numSamples + numSections - 1;

    const auto pipelineStep = [&] (int t, bool checked) noexcept {
        for (int s = numSections - 1; s >= 0; --s)
        {
            const int j = t - s;

            if (checked && (j < 0 || j >= numSamples))
                continue;

            const Pair in = s == 0 ? Pair { left[j], right[j] } : between[s];
            const Pair out = step (s, in);

            if (s == numSections - 1)
            {
                left[j] = (float) out[0];
                right[j] = (float) out[1];
            }
            else
            {
                between[s + 1] = out;
            }
        }
    };

    const int steadyStart = numSections - 1, steadyEnd = numSamples;
    int t = 0;

    for (; t < std::min (steadyStart, steps); ++t)
        pipelineStep (t, true);

    for (; t < steadyEnd; ++t)
        pipelineStep (t, false);

    for (; t < steps; ++t)
        pipelineStep (t, true);

    for (int s = 0; s < numSections; ++s)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            state[c][s][0] = s1[s][c];
            state[c][s][1] = s2[s][c];
        }
    }
}
} // namespace tamrick
