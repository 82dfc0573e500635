#include "ClipStage.h"

#include "velto/dsp/RingCopy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tamrick
{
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

void ClipStage::setOversampling (int stage) noexcept
{
    const int k = std::clamp (stage, 0, 4);
    const int factor = 1 << k;

    adaaEnabled = isAntiAliasedAt (k);
    std::fill (std::begin (clipDryDelay), std::end (clipDryDelay), 0.0f);
    clipPathActive = false;
    mixStep = (float) (1.0 / (0.02 * baseRate * factor));

    const auto design = ClipLowPass::design (baseRate, k);
    lowPassEnabled = design.enabled;
    lowPass.setSections (design.sections);
    lowPassDelay = design.wholeDelay;
    allpassCoefficient = design.allpassCoefficient;
    lowPassDelayBase = design.delayBase;

    std::fill (std::begin (allpassIn), std::end (allpassIn), 0.0f);
    std::fill (std::begin (allpassOut), std::end (allpassOut), 0.0f);
    std::memset (dryRing, 0, sizeof (dryRing));
    dryRingIndex = 0;
}

void ClipStage::reset() noexcept
{
    std::fill (std::begin (clipDryDelay), std::end (clipDryDelay), 0.0f);
    clipPathActive = false;
    lowPass.reset();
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

        lowPass.process (wetScratch[0].data(), wetScratch[1].data(), numChannels, n);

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
    constexpr int mask = ringSize - 1;
    const int n = numSamples;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* x = channels[ch];
        float* ring = dryRing[ch];
        const float previous = clipDryDelay[ch];

        // Beside the anti-aliased clipper the dry signal is one sample late, as in the full path.
        auto dryInput = [&] (int j) { return antiAliased ? (j == 0 ? previous : x[j - 1]) : x[j]; };

        if (n > 0 && n + lowPassDelay < ringSize)
        {
            // A block that cannot wrap onto the ring places it still has to read: its dry
            // inputs go into the ring, then the block reads its delayed samples back, in copies.
            const float lastInput = x[n - 1];
            const int written = antiAliased ? dryRingIndex + 1 : dryRingIndex;

            if constexpr (antiAliased)
                ring[dryRingIndex] = previous;

            velto::ring::write (ring, ringSize, written & mask, x, antiAliased ? n - 1 : n);
            velto::ring::read (ring, ringSize, (dryRingIndex - lowPassDelay) & mask, x, n);

            if constexpr (antiAliased)
                clipDryDelay[ch] = lastInput;
        }
        else if (n < ringSize)
        {
            float last = previous;
            int index = dryRingIndex;

            for (int j = 0; j < n; ++j)
            {
                const float input = antiAliased ? last : x[j];
                last = x[j];
                ring[index] = input;
                x[j] = ring[(index - lowPassDelay) & mask];
                index = (index + 1) & mask;
            }

            if constexpr (antiAliased)
                clipDryDelay[ch] = last;
        }
        else
        {
            // A block at least as long as the ring: the block moves on in place, the ring's
            // last samples come in front, and the block's last dry inputs take the ring's places.
            const int lag = lowPassDelay + (antiAliased ? 1 : 0); // from input to output
            float earlier[ringSize], newest[ringSize];

            for (int i = 0; i < lowPassDelay; ++i)
                earlier[i] = ring[(dryRingIndex - lowPassDelay + i) & mask];

            for (int k = 0; k < ringSize; ++k)
                newest[k] = dryInput (n - ringSize + k);

            const float lastInput = x[n - 1];
            std::memmove (x + lag, x, sizeof (float) * (size_t) (n - lag));

            if constexpr (antiAliased)
                x[lowPassDelay] = previous;

            std::copy (earlier, earlier + lowPassDelay, x);

            for (int k = 0; k < ringSize; ++k)
                ring[(dryRingIndex + n - ringSize + k) & mask] = newest[k];

            if constexpr (antiAliased)
                clipDryDelay[ch] = lastInput;
        }
    }

    dryRingIndex = (dryRingIndex + numSamples) & mask;
}

void ClipStage::rebuildWetPath (int numChannels) noexcept
{
    // The shaper, the sections and the allpass restart from silence and run over the dry ring's
    // history, the last 256 samples; the shaper's state is exact after two of them and the
    // filter's start has died away by the end.
    shaper.clear();
    lowPass.reset();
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
                    const float input =
                        age + 1 < ringSize ? ring[(dryRingIndex + age + 1) & (ringSize - 1)] : clipDryDelay[ch];
                    wet[j] = shaper.process (ch, input) + dryInput;
                }
                else
                {
                    wet[j] = SoftClipResidual::clip (dryInput);
                }
            }
        }

        lowPass.process (wetScratch[0].data(), wetScratch[1].data(), numChannels, n);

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
