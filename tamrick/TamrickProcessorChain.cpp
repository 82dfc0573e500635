// The chain on the audio thread: blocks split into chunks, and per chunk the normalisation to
// the ceiling, the oversampled clip and limit stages, the true-peak guard, the delayed ceiling
// with the duck and dither, and the display feeds.

#include "Decibels.h"
#include "Retarget.h"
#include "SafeParameters.h"
#include "TamrickProcessor.h"

#include <cmath>

namespace tamrick
{
namespace
{
    float largestMagnitude (const float* const* channels, int numChannels, int i) noexcept
    {
        float peak = 0.0f;

        for (int c = 0; c < numChannels; ++c)
            peak = std::max (peak, std::abs (channels[c][i]));

        return peak;
    }
} // namespace

void TamrickProcessor::processEffect (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>*)
{
    configure();

    const int n = buffer.getNumSamples();

    // A block without samples (hosts send them to pass on parameter changes) has nothing to
    // limit and nothing to show.
    if (n == 0)
        return;

    if (n <= maxBlockSize && ! duck.isFadingOut())
    {
        processChunk (buffer);
        return;
    }

    // Chunks of at most the prepared size; a fade out ends its chunk where it reaches silence,
    // so that the next configure() applies the pending change exactly there.
    const int channels = std::min (buffer.getNumChannels(), 2);

    for (int pos = 0; pos < n;)
    {
        if (pos > 0)
            configure();

        int len = std::min (n - pos, maxBlockSize);

        if (duck.isFadingOut())
            len = std::min (len, duck.samplesToSilence());

        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), channels, pos, len);
        processChunk (chunk);
        pos += len;
    }
}

void TamrickProcessor::processBypassed (juce::AudioBuffer<float>&)
{
    gainReductionDb.store (0.0f, std::memory_order_relaxed);
}

void TamrickProcessor::processChunk (juce::AudioBuffer<float>& chunk)
{
    // processEffect has configured the chain for this chunk.
    const int numChannels = std::min (chunk.getNumChannels(), 2);
    const int n = std::min (chunk.getNumSamples(), maxBlockSize);
    const auto& style = *chunkStyle;
    float* channels[2] {};

    for (int c = 0; c < numChannels; ++c)
        channels[c] = chunk.getWritePointer (c);

    // Read once per chunk: the detector value of the display frames.
    const float det = loudnessMeter.shortTerm.load (std::memory_order_relaxed);

    limitChunk (channels, numChannels, n, style);

    // The guard works on the base-rate signal and adds its reduction to the main stage's.
    guard.setThreshold (guardThreshold.get (style.guardMarginDb, [&style] (float) { return style.guardThreshold(); }));
    guard.process (channels, numChannels, n, mainStage.getLink(), sampleGain.data());

    float deepest = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        sampleGainDb[(size_t) i] = decibels (sampleGain[(size_t) i]);
        deepest = std::min (deepest, sampleGainDb[(size_t) i]);
    }

    duck.process (duckGains.data(), n);

    const int ditherIndex = safeIndex (*ditherParam);
    dither.setMode (ditherIndex == 1 ? Dither::bits24 : (ditherIndex == 2 ? Dither::bits16 : Dither::off),
                    noiseShapingParam->get());

    for (int c = 0; c < numChannels; ++c)
        dither.process (channels[c], c, n, ceilingDelayed.data(), duckGains.data());

    pushHistory (chunk, numChannels, det);
    publishGainReduction (deepest);
    loudnessMeter.process (chunk);
}

void TamrickProcessor::limitChunk (float* const* channels, int numChannels, int n, const StyleConfig& style)
{
    const int stage = oversampler.getStage();
    const int factor = 1 << stage;

    normalise (channels, numChannels, n);

    auto up = oversampler.processUp ({ channels, (size_t) numChannels, (size_t) n });
    float* os[2] {};

    for (int ch = 0; ch < numChannels; ++ch)
        os[ch] = up.getChannelPointer ((size_t) ch);

    // Stereo link: after a reset it starts at its target.
    mainStage.setLink (safeValue (*linkParam) / 100.0f, effectJustReset);

    // The input level for the display, before clipping: the largest magnitude of each base-rate
    // sample's frames, times its ceiling (a positive factor keeps the order, so scaling the
    // largest is scaling each).
    for (int i = 0; i < n; ++i)
    {
        float largest = 0.0f;

        for (int c = 0; c < numChannels; ++c)
            for (int j = i * factor; j < (i + 1) * factor; ++j)
                largest = std::max (largest, std::abs (os[c][j]));

        inputPeak[(size_t) i] = std::max (inputPeak[(size_t) i], largest * ceilingNow[(size_t) i]);
    }

    clip.process (os, numChannels, n * factor, style.softClip, effectJustReset);
    mainStage.process (os, numChannels, n, chunkAutomaticRelease, style.releaseScale, sampleGain.data());
    oversampler.processDown ({ channels, (size_t) numChannels, (size_t) n });
}

void TamrickProcessor::normalise (float* const* channels, int numChannels, int n)
{
    // Gain and ceiling, smoothed over 50 ms; after a reset they start at their targets.
    const float gainTarget = gainLinear.get (safeValue (*gainParam), linearFromDb);
    const float ceilingTarget = ceilingLinear.get (safeValue (*ceilingParam), linearFromDb);

    retarget (gainSmoother, gainTarget, effectJustReset);
    retarget (ceilingSmoother, ceilingTarget, effectJustReset);

    if (effectJustReset)
        std::fill (ceilingRing.begin(), ceilingRing.end(), ceilingTarget);

    // The ceiling sits at 1 from here to the output stage, which applies the ceiling again,
    // delayed by the latency so that it meets the audio that was limited against it.
    const int ringMask = (int) ceilingRing.size() - 1;

    for (int i = 0; i < n; ++i)
    {
        const float c = ceilingSmoother.getNextValue();
        ceilingNow[(size_t) i] = c;
        ceilingRing[(size_t) ceilingWrite] = c;
        ceilingDelayed[(size_t) i] = ceilingRing[(size_t) ((ceilingWrite - ceilingDelay) & ringMask)];
        inputPeak[(size_t) i] = 0.0f;

        const float g = gainSmoother.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] *= g / c;

        ceilingWrite = (ceilingWrite + 1) & ringMask;
    }
}

void TamrickProcessor::pushHistory (const juce::AudioBuffer<float>& chunk, int channels, float det)
{
    const int numChannels = std::min (channels, chunk.getNumChannels());
    const float* const* data = chunk.getArrayOfReadPointers();
    const int n = chunk.getNumSamples();

    for (int i = 0; i < n; ++i)
    {
        const float out = largestMagnitude (data, numChannels, i);
        historyFifo.accumulate (inputPeak[(size_t) i], out, sampleGainDb[(size_t) i], det);
    }
}

void TamrickProcessor::publishGainReduction (float deepestDb)
{
    gainReductionDb.store (deepestDb, std::memory_order_relaxed);

    float held = gainReductionMinDb.load (std::memory_order_relaxed);

    while (deepestDb < held && ! gainReductionMinDb.compare_exchange_weak (held, deepestDb, std::memory_order_relaxed))
    {
    }
}
} // namespace tamrick
