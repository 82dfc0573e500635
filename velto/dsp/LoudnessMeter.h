#pragma once

#include "KWeighting.h"
#include "TruePeakDetector.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace velto
{
/**
    Loudness after ITU-R BS.1770 and EBU R128, with a held true peak. K-weighted energy is
    collected in 100 ms steps; from them come momentary (400 ms) and short-term (3 s)
    loudness, the gated integrated loudness and the loudness range, both kept as 0.1 LU
    histograms so that no reading ever needs the whole measurement.

    The audio thread calls process(); the readings are atomics that any thread may load, and
    the two requests are flags that any thread may raise; the next process() takes them.
    The first two channels are measured; a mono buffer counts as the same signal on both.
*/
class LoudnessMeter
{
public:
    /** Reading of every loudness value and of the true peak while nothing has been measured. */
    static constexpr float noSignal = -120.0f;

    LoudnessMeter() = default;

    /** Designs the K-weighting for the rate and restarts every reading (not on the audio thread). */
    void prepare (double newSampleRate);

    /** Measures one chunk (audio thread); never allocates or locks. */
    void process (const juce::AudioBuffer<float>& buffer);

private:
    static constexpr int numBins = 800; // -70 to +10 LUFS in 0.1 LU
    static constexpr int stepsPerMomentary = 4;
    static constexpr int stepsPerShortTerm = 30;

    void clearMeasurement() noexcept;
    void publishNoSignal() noexcept;
    void finishStep() noexcept;
    void updateIntegrated() noexcept;
    void updateRange() noexcept;
    double meanOfLastSteps (int count) const noexcept;
    void weigh (const float* const* input, int numChannels, int start, int count, double channelWeight) noexcept;
    void weighStereo (const float* left, const float* right, int count) noexcept;

    double sampleRate = 48000.0;
    KWeighting weighting; // shelf, then high pass; passes audio through until prepared
    KWeighting::State filterState[2];
    int stepSamples = 4800;
    int stepCount = 0;
    double stepSum = 0.0;
    std::array<double, stepsPerShortTerm> blockEnergy {};
    int blockWrite = 0;
    int steps = 0;
    std::array<std::uint64_t, numBins> integratedCounts {};
    std::array<double, numBins> integratedSums {};
    std::array<std::uint64_t, numBins> rangeCounts {};
    std::array<double, numBins> rangeSums {};
    TruePeakDetectorT<4, 16> truePeak;
    float heldPeak = 0.0f;
    float publishedPeak = 0.0f; // the held peak truePeakMax was last computed from

public:
    /** Readings in LUFS (true peak in dBTP, range in LU). */
    std::atomic<float> momentary { noSignal }, shortTerm { noSignal }, integrated { noSignal },
        momentaryMax { noSignal }, truePeakMax { noSignal }, loudnessRange { 0.0f };

    /** Requests for the next process(): restart every measurement, or clear the true-peak hold. */
    std::atomic<bool> resetRequested { false }, truePeakResetRequested { false };
};
} // namespace velto
