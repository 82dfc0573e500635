/*
 * Measures the dry signal and the output through the same K-weighting and scales the output
 * towards equal loudness. process() adds up squares per sample, completeBlock() turns each
 * finished 100 ms block into a new target gain, and the applied gain glides to that target sample
 * by sample. prepare() has to run first, as it derives the filters, block length and glide from
 * the sample rate.
 */
#include "LoudnessMatch.h"

#include <algorithm>
#include <cmath>

namespace velto
{
namespace
{
    // Mean square of -70 LUFS, the BS.1770 absolute gate.
    constexpr double gateMeanSquare = 1.1724653045822981e-7;
    constexpr float maxGainDb = 24.0f;
} // namespace

void LoudnessMatch::prepare (double sampleRate)
{
    weighting = KWeighting::design (sampleRate);
    blockLength = juce::jmax (1, (int) std::round (0.1 * sampleRate));
    // One-pole glide: after 1.5 s, 72000 samples at 48 kHz, the gain has covered about 63% of the
    // way to a fixed target.
    glideCoefficient = 1.0 - std::exp (-1.0 / (1.5 * sampleRate));
    clearMeasurement();
    appliedGain = 1.0;
    targetGain = 1.0;
    publishedGainDb.exchange (0.0f);
}

// Leaves both gains alone, so process() can start a new measurement without a jump in level.
void LoudnessMatch::clearMeasurement() noexcept
{
    for (int c = 0; c < 2; ++c)
        dryState[c] = wetState[c] = {};

    blockSums[0] = blockSums[1] = 0.0;
    blockCount = 0;
    std::fill (std::begin (dryBlocks), std::end (dryBlocks), 0.0);
    std::fill (std::begin (wetBlocks), std::end (wetBlocks), 0.0);
    writeIndex = 0;
    filled = 0;
}

void LoudnessMatch::completeBlock() noexcept
{
    dryBlocks[writeIndex] = blockSums[0];
    wetBlocks[writeIndex] = blockSums[1];
    blockSums[0] = blockSums[1] = 0.0;
    blockCount = 0;
    writeIndex = (writeIndex + 1) % numBlocks;

    // The first gain comes from the fifth block on (half a second of measurement).
    if (filled >= 4)
    {
        // filled does not count the block just stored, hence the + 1. Until the ring is full the
        // used entries are the first ones, so summing from index 0 misses nothing; after that the
        // order does not matter.
        const int blocks = juce::jmin (filled + 1, numBlocks);
        double dry = 0.0, wet = 0.0;

        for (int b = 0; b < blocks; ++b)
        {
            dry += dryBlocks[b];
            wet += wetBlocks[b];
        }

        const double samples = (double) blocks * blockLength;

        // Either side below the gate freezes the target.
        if (dry / samples >= gateMeanSquare && wet / samples >= gateMeanSquare)
        {
            // A ratio of mean squares, hence 10 and not 20: dry at four times wet gives 6.02 dB, a
            // linear gain of 2. The gate above keeps wet from being zero.
            const auto g = juce::jlimit (-maxGainDb, maxGainDb, (float) (10.0 * std::log10 (dry / wet)));
            targetGain = std::pow (10.0, (double) g / 20.0);
        }
    }

    filled = juce::jmin (filled + 1, numBlocks);
}

void LoudnessMatch::process (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& output, int numChannels,
                             int numSamples, bool enabled) noexcept
{
    const int c = juce::jmin (2, numChannels, dry.getNumChannels(), output.getNumChannels());

    if (enabled)
    {
        if (! active)
        {
            // A new measurement; the gain glides on from where it was.
            clearMeasurement();
            active = true;
        }

        const float* dryData[2] {};
        float* outData[2] {};

        for (int ch = 0; ch < c; ++ch)
        {
            dryData[ch] = dry.getReadPointer (ch);
            outData[ch] = output.getWritePointer (ch);
        }

        for (int i = 0; i < numSamples; ++i)
        {
            for (int ch = 0; ch < c; ++ch)
            {
                const double d = weighting.process ((double) dryData[ch][i], dryState[ch]);
                // Measured before the gain is applied below, so the match does not react to its
                // own correction.
                const double w = weighting.process ((double) outData[ch][i], wetState[ch]);
                blockSums[0] += d * d;
                blockSums[1] += w * w;
            }

            if (++blockCount >= blockLength)
                completeBlock();

            appliedGain += (targetGain - appliedGain) * glideCoefficient;

            for (int ch = 0; ch < c; ++ch)
                outData[ch][i] *= (float) appliedGain;
        }
    }
    else
    {
        active = false;
        // Also the target after Match is switched on again, until the fifth block of the new
        // measurement is complete.
        targetGain = 1.0;

        // The glide only approaches unity, so the last 0.0001 dB or so is snapped; from then on
        // the output passes untouched.
        if (std::abs (appliedGain - 1.0) < 0.00001)
        {
            appliedGain = 1.0;

            // Unchanged while Match stays off: no locked exchange per block.
            if (publishedGainDb.load (std::memory_order_relaxed) != 0.0f)
                publishedGainDb.exchange (0.0f);

            return;
        }

        float* outData[2] {};

        for (int ch = 0; ch < c; ++ch)
            outData[ch] = output.getWritePointer (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            appliedGain += (1.0 - appliedGain) * glideCoefficient;

            for (int ch = 0; ch < c; ++ch)
                outData[ch][i] *= (float) appliedGain;
        }
    }

    // The applied gain stays above zero because its targets do, so the logarithm is finite.
    publishedGainDb.exchange ((float) (20.0 * std::log10 (appliedGain)));
}
} // namespace velto
