#include "ClipStage.h"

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

    Pair splat (double x) noexcept { return Pair { x, x }; }
} // namespace

ClipStage::ClipStage()
{
    prepare ({ baseRate, 16, maxChannels });
}

void ClipStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    baseRate = spec.sampleRate;
    const auto size = (size_t) std::max (1, (int) spec.maximumBlockSize) << 4;

    for (int c = 0; c < maxChannels; ++c)
    {
        wetScratch[c].assign (size, 0.0f);
        dryScratch[c].assign (size, 0.0f);
    }

    mixScratch.assign (size, 0.0f);
}

ClipStage::LowPassDesign ClipStage::designLowPass (double baseRate, int stage) noexcept
{
    LowPassDesign design;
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

void ClipStage::setOversampling (int stage) noexcept
{
    const int k = std::clamp (stage, 0, 4);
    const int factor = 1 << k;

    adaaEnabled = isAntiAliasedAt (k);
    std::fill (std::begin (clipDryDelay), std::end (clipDryDelay), 0.0f);
    clipPathActive = false;
    mixStep = (float) (1.0 / (0.02 * baseRate * factor));

    const auto design = designLowPass (baseRate, k);
    lowPassEnabled = design.enabled;
    sections = design.sections;
    lowPassDelay = design.wholeDelay;
    allpassCoefficient = design.allpassCoefficient;
    lowPassDelayBase = design.delayBase;

    std::memset (sectionState, 0, sizeof (sectionState));
    std::fill (std::begin (allpassIn), std::end (allpassIn), 0.0f);
    std::fill (std::begin (allpassOut), std::end (allpassOut), 0.0f);
    std::memset (dryRing, 0, sizeof (dryRing));
    dryRingIndex = 0;
}

void ClipStage::reset() noexcept
{
    std::fill (std::begin (clipDryDelay), std::end (clipDryDelay), 0.0f);
    clipPathActive = false;
    std::memset (sectionState, 0, sizeof (sectionState));
    std::fill (std::begin (allpassIn), std::end (allpassIn), 0.0f);
    std::fill (std::begin (allpassOut), std::end (allpassOut), 0.0f);
    std::memset (dryRing, 0, sizeof (dryRing));
}

void ClipStage::process (float* const* channels, int numChannels, int numSamples, bool loud, bool jumpToTarget) noexcept
{
    const float target = loud ? 1.0f : 0.0f;

    if (jumpToTarget)
        clipMix = target;

    const bool active = (loud || clipMix > 0.0f || lowPassEnabled) && adaaEnabled;

    if (active && ! clipPathActive)
        shaper.clear();

    clipPathActive = active;
    const int c = std::clamp (numChannels, 0, maxChannels);

    if (lowPassEnabled)
    {
        // Outside the Loud style, once the mix has reached 0, the clipped path cannot be heard:
        // only the delay-matched dry path runs. The clipped path is rebuilt from the dry ring's
        // history when it is needed again.
        if (! loud && clipMix == 0.0f)
        {
            if (adaaEnabled)
                processDryPath<true> (channels, c, numSamples);
            else
                processDryPath<false> (channels, c, numSamples);

            wetPathIdle = true;
            return;
        }

        if (wetPathIdle)
        {
            rebuildWetPath (c);
            wetPathIdle = false;
        }

        if (adaaEnabled)
            processWithLowPass<true> (channels, c, numSamples, target);
        else
            processWithLowPass<false> (channels, c, numSamples, target);
    }
    else
    {
        if (adaaEnabled)
            processWithoutLowPass<true> (channels, c, numSamples, target);
        else
            processWithoutLowPass<false> (channels, c, numSamples, target);
    }
}

template <bool antiAliased>
void ClipStage::processWithLowPass (float* const* channels, int numChannels, int numSamples, float target) noexcept
{
    // Three passes per piece of scratch: clip and mix, the sections on both channels at once,
    // then the allpass, the dry ring and the mix.
    const int scratch = (int) mixScratch.size();

    for (int start = 0; start < numSamples; start += scratch)
    {
        const int n = std::min (scratch, numSamples - start);

        for (int j = 0; j < n; ++j)
            mixScratch[(size_t) j] = nextMix (target);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float* x = channels[ch] + start;
            float* wet = wetScratch[ch].data();
            float* dry = dryScratch[ch].data();

            for (int j = 0; j < n; ++j)
            {
                if constexpr (antiAliased)
                {
                    // The shaper is one sample late, so the dry signal beside it is too.
                    const float previous = clipDryDelay[ch];
                    clipDryDelay[ch] = x[j];
                    wet[j] = shaper.process (ch, x[j]) + previous;
                    dry[j] = previous;
                }
                else
                {
                    wet[j] = SoftClipResidual::clip (x[j]);
                    dry[j] = x[j];
                }
            }
        }

        runSections (numChannels, n);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float* lp = wetScratch[ch].data();
            const float* dryInput = dryScratch[ch].data();
            const float* mix = mixScratch.data();
            float* out = channels[ch] + start;
            float* ring = dryRing[ch];
            float apIn = allpassIn[ch], apOut = allpassOut[ch];
            int index = dryRingIndex;

            for (int j = 0; j < n; ++j)
            {
                const float ap = allpassCoefficient * (lp[j] - apOut) + apIn;
                apIn = lp[j];
                apOut = ap;

                ring[index] = dryInput[j];
                const float dry = ring[(index - lowPassDelay) & (ringSize - 1)];
                out[j] = mix[j] >= 1.0f ? ap : dry + (ap - dry) * mix[j];
                index = (index + 1) & (ringSize - 1);
            }

            allpassIn[ch] = apIn;
            allpassOut[ch] = apOut;
        }

        dryRingIndex = (dryRingIndex + n) & (ringSize - 1);
    }
}

template <bool antiAliased>
void ClipStage::processDryPath (float* const* channels, int numChannels, int numSamples) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* x = channels[ch];
        float* ring = dryRing[ch];
        float previous = clipDryDelay[ch];
        int index = dryRingIndex;

        for (int j = 0; j < numSamples; ++j)
        {
            // Beside the anti-aliased clipper the dry signal is one sample late, as in the full path.
            const float dryInput = antiAliased ? previous : x[j];
            previous = x[j];
            ring[index] = dryInput;
            x[j] = ring[(index - lowPassDelay) & (ringSize - 1)];
            index = (index + 1) & (ringSize - 1);
        }

        if constexpr (antiAliased)
            clipDryDelay[ch] = previous;
    }

    dryRingIndex = (dryRingIndex + numSamples) & (ringSize - 1);
}

void ClipStage::rebuildWetPath (int numChannels) noexcept
{
    // The shaper, the sections and the allpass restart from silence and run over the dry ring's
    // history, the last 256 samples; the shaper's state is exact after two of them and the
    // filter's start has died away by the end.
    shaper.clear();
    std::memset (sectionState, 0, sizeof (sectionState));
    std::fill (std::begin (allpassIn), std::end (allpassIn), 0.0f);
    std::fill (std::begin (allpassOut), std::end (allpassOut), 0.0f);

    const int scratch = (int) mixScratch.size();

    for (int start = 0; start < ringSize; start += scratch)
    {
        const int n = std::min (scratch, ringSize - start);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float* ring = dryRing[ch];
            float* wet = wetScratch[ch].data();

            for (int j = 0; j < n; ++j)
            {
                const int age = start + j; // 0 is the oldest entry
                const float dryInput = ring[(dryRingIndex + age) & (ringSize - 1)];

                if (adaaEnabled)
                {
                    // The dry input is the previous clipper input; the newest input is clipDryDelay.
                    const float input = age + 1 < ringSize ? ring[(dryRingIndex + age + 1) & (ringSize - 1)]
                                                           : clipDryDelay[ch];
                    wet[j] = shaper.process (ch, input) + dryInput;
                }
                else
                {
                    wet[j] = SoftClipResidual::clip (dryInput);
                }
            }
        }

        runSections (numChannels, n);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float* lp = wetScratch[ch].data();

            for (int j = 0; j < n; ++j)
            {
                const float ap = allpassCoefficient * (lp[j] - allpassOut[ch]) + allpassIn[ch];
                allpassIn[ch] = lp[j];
                allpassOut[ch] = ap;
            }
        }
    }
}

void ClipStage::runSections (int numChannels, int numSamples) noexcept
{
    // Transposed direct form II in double, each section's output rounded to float before the
    // next. The second lane carries channel 1, or a copy of channel 0 that is thrown away.
    float* left = wetScratch[0].data();
    float* right = numChannels > 1 ? wetScratch[1].data() : wetScratch[0].data();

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
        s1[s] = Pair { sectionState[0][s][0], sectionState[numChannels > 1 ? 1 : 0][s][0] };
        s2[s] = Pair { sectionState[0][s][1], sectionState[numChannels > 1 ? 1 : 0][s][1] };
    }

    // One section's step on its next sample; the output is rounded to float before the next section.
    const auto step = [&] (int s, Pair in) noexcept
    {
        const Pair out = b0[s] * in + s1[s];
        s1[s] = b1[s] * in - a1[s] * out + s2[s];
        s2[s] = b2[s] * in - a2[s] * out;
        return __builtin_convertvector (__builtin_convertvector (out, FloatPair), Pair);
    };

    // Pipelined: at step t section s works on sample t - s, so the four sections' recursions
    // run side by side instead of one after the other. Each section still sees its samples
    // in order with the same arithmetic, so the result is the same as sample by sample.
    Pair between[numSections] {}; // between[s]: the input waiting for section s
    const int steps = numSamples + numSections - 1;

    const auto pipelineStep = [&] (int t, bool checked) noexcept
    {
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
            sectionState[c][s][0] = s1[s][c];
            sectionState[c][s][1] = s2[s][c];
        }
    }
}

template <bool antiAliased>
void ClipStage::processWithoutLowPass (float* const* channels, int numChannels, int numSamples, float target) noexcept
{
    for (int j = 0; j < numSamples; ++j)
    {
        const float mix = nextMix (target);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float x = channels[ch][j];

            if constexpr (antiAliased)
            {
                const float previous = clipDryDelay[ch];
                clipDryDelay[ch] = x;
                channels[ch][j] = mix > 0.0f ? previous + mix * shaper.process (ch, x) : previous;
            }
            else
            {
                if (mix >= 1.0f)
                    channels[ch][j] = SoftClipResidual::clip (x);
                else if (mix > 0.0f)
                    channels[ch][j] = x + (SoftClipResidual::clip (x) - x) * mix;
            }
        }
    }
}
} // namespace tamrick
