#pragma once

#include "velto/dsp/KWeighting.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace velto
{
/**
    Levels the effect's output to the loudness of the dry signal: both are K-weighted and
    measured over the last three seconds (30 blocks of 100 ms), and the output is scaled by the
    gain that makes them equally loud, within +-24 dB, gliding with a 1.5 s time constant.
    With matching off the gain glides back to unity. Audio thread, except publishedGainDb.
*/
class LoudnessMatch
{
public:
    static constexpr int numBlocks = 30;

    /** Designs the filters for the rate and clears everything back to unity gain. */
    void prepare (double sampleRate);

    /** Measures dry and output and scales output in place (channels 0 and 1 at most). */
    void process (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& output, int numChannels,
                  int numSamples, bool enabled) noexcept;

    /** The linear gain the output glides to. */
    double getTargetGain() const noexcept { return targetGain; }

    /** The linear gain applied to the latest sample. */
    double getAppliedGain() const noexcept { return appliedGain; }

    /** Samples per measurement block. */
    int getBlockLength() const noexcept { return blockLength; }

    /** The applied gain in dB, for the editor's readout. */
    std::atomic<float> publishedGainDb { 0.0f };

private:
    void clearMeasurement() noexcept;
    void completeBlock() noexcept;

    KWeighting weighting;
    KWeighting::State dryState[2], wetState[2];

    int blockLength = 4800;
    int blockCount = 0;
    double blockSums[2] {};
    double dryBlocks[numBlocks] {};
    double wetBlocks[numBlocks] {};
    int writeIndex = 0;
    int filled = 0;
    bool active = false;
    double appliedGain = 1.0;
    double targetGain = 1.0;
    double glideCoefficient = 0.00001;
};
} // namespace velto
