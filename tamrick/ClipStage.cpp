#include "ClipStage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tamrick
{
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

void ClipStage::setOversampling (double baseRate, int stage) noexcept
{
    const int k = std::clamp (stage, 0, 4);
    const int factor = 1 << k;

    adaaEnabled = factor < 3;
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
    const int n = lowPassDelay;

    for (int j = 0; j < numSamples; ++j)
    {
        const float mix = nextMix (target);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float x = channels[ch][j];
            float wet, dryInput;

            if constexpr (antiAliased)
            {
                // The shaper is one sample late, so the dry signal beside it is too.
                const float previous = clipDryDelay[ch];
                clipDryDelay[ch] = x;
                wet = shaper.process (ch, x) + previous;
                dryInput = previous;
            }
            else
            {
                wet = SoftClipResidual::clip (x);
                dryInput = x;
            }

            float lp = wet;

            for (int s = 0; s < numSections; ++s)
            {
                const auto& q = sections[(size_t) s];
                auto& state = sectionState[ch][s];
                const double in = lp;
                const double out = q.b0 * in + state[0];
                state[0] = q.b1 * in - q.a1 * out + state[1];
                state[1] = q.b2 * in - q.a2 * out;
                lp = (float) out;
            }

            const float ap = allpassCoefficient * (lp - allpassOut[ch]) + allpassIn[ch];
            allpassIn[ch] = lp;
            allpassOut[ch] = ap;

            dryRing[ch][dryRingIndex] = dryInput;
            const float dry = dryRing[ch][(dryRingIndex - n) & (ringSize - 1)];
            channels[ch][j] = mix >= 1.0f ? ap : dry + (ap - dry) * mix;
        }

        dryRingIndex = (dryRingIndex + 1) & (ringSize - 1);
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
