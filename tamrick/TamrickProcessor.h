#pragma once

#include "CachedConversion.h"
#include "ClipStage.h"
#include "Dither.h"
#include "LatencyDuck.h"
#include "StyleConfig.h"
#include "TamrickIds.h"
#include "fast/MainLimiter.h"
#include "fast/Oversampler.h"
#include "fast/TruePeakGuard.h"

#include "velto/dsp/HistoryFifo.h"
#include "velto/dsp/LoudnessMeter.h"
#include "velto/plugin/VeltoProcessor.h"

#include <atomic>
#include <memory>
#include <vector>

namespace tamrick
{
/**
    The limiter's processor: the object the plug-in's creation hook returns. Per chunk of a
    host block it normalises the input to the ceiling, oversamples, soft-clips (Loud),
    limits with lookahead, comes back down, guards the true peak, applies the delayed ceiling,
    the latency duck and dither, and feeds the displays and the loudness meter.
*/
class TamrickProcessor : public velto::VeltoProcessor
{
public:
    TamrickProcessor();
    ~TamrickProcessor() override;

    /** The ten limiter parameters, in host order. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    /** The nine factory presets, in browser order. */
    static std::vector<velto::FactoryPreset> createPresets();

    /** The editor; none when there is not the memory for it. */
    juce::AudioProcessorEditor* createEditor() override;

    velto::LoudnessMeter* getHeldReadingMeter() override { return &loudnessMeter; }
    void prepareEffect (double sampleRate, int maximumBlockSize) override;
    void processEffect (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain) override;
    void resetEffect() override;
    void processBypassed (juce::AudioBuffer<float>& main) override;
    int latencyForCurrentParameters() const override;

    /**
        The base rates the chain prepares for, far beyond any real one; a host asking for a rate
        outside them gets the chain at the nearest, which bounds what preparation allocates.
    */
    static constexpr double minSampleRate = 1000.0, maxSampleRate = 3072000.0;

    /** The longest chunk the chain prepares for; longer host blocks run in chunks of this size. */
    static constexpr int maxChunkSize = 32768;

    /** The DSP stages of the chain, kept together in one heap object. */
    struct FastDsp
    {
        fast::Oversampler oversampler;
        ClipStage clip;              // soft clip, post-clip low pass and its dry path
        fast::MainLimiter mainStage; // linked and per-channel limiters at the oversampled rate
        fast::TruePeakGuard guard;   // detectors and guard limiters at the base rate
    };

private:
    //==============================================================================
    // Set-up (TamrickProcessorSetup.cpp)

    /** What configure() reads: Style and True Peak indices, Lookahead and Release times (as read, or made safe). */
    struct Settings
    {
        int style = -1, stage = -1;
        float lookaheadMs = 0.0f, releaseMs = 0.0f;

        bool operator== (const Settings& other) const noexcept
        {
            return style == other.style && stage == other.stage && lookaheadMs == other.lookaheadMs
                && releaseMs == other.releaseMs;
        }
    };

    /** Applies Style, True Peak and Lookahead to the stages and reports the latency; ducks first when it changes. */
    void configure()
    {
        // Each parameter is read once, so that what is applied and what is remembered agree.
        const Settings raw { styleParam->getIndex(), oversamplingParam->getIndex(), lookaheadParam->get(),
                             releaseParam->get() };

        // The same values as when the last pass settled, release included: nothing to apply, and
        // the chunk's style and release mode stand (short host blocks come here at every call).
        if (! (settled && ! effectJustReset && raw == settledRaw))
            applySettings (raw);
    }

    /** configure() for parameter values that may differ from the settled ones. */
    void applySettings (const Settings& raw);

    /** Release of the main limiters for a style: the knob's time, or automatic at its minimum. */
    void applyRelease (const StyleConfig& style, float releaseMs);

    /** Automatic release: the time that follows the measured depth; the main stage keeps it up to date. */
    void applyAutoRelease (const StyleConfig& style);

    /** Whether a "release" value stands at its minimum, which selects automatic release. */
    bool releaseIsAutomatic (float releaseMs) noexcept;

    /** The lookahead delay in base-rate samples for a Lookahead time, as configure() computes it. */
    int lookaheadDelaySamples (float lookaheadMs) const noexcept;

    /**
        The main limiter's delay (oversampled samples) for a lookahead delay B at a stage, after
        the clip stage's latency: it makes the oversampled path B plus the low pass's delay in
        whole base-rate samples.
    */
    static int mainLimiterDelay (int delay, int stage, int clipLatency, int lowPassDelayBase) noexcept;

    /**
        The chain's latency in base-rate samples from its stages' latencies: the oversampler's
        round trip, the oversampled path through the clip stage and the main limiter (a whole
        number of base-rate samples at the stage's factor), and the base-rate stages after it.
    */
    static int chainLatency (int oversamplerLatency, int oversampledPath, int stage) noexcept;

    //==============================================================================
    // Processing (TamrickProcessorChain.cpp)

    /** Runs the chain on one chunk of at most maxBlockSize samples, in place, as configure() last set it. */
    void processChunk (juce::AudioBuffer<float>& chunk);

    /** The normalisation, oversampled clip and limit stages and the way down. */
    void limitChunk (float* const* channels, int numChannels, int n, const StyleConfig& style);

    /** Input gain and normalisation to the ceiling, and the delayed ceiling for the output. */
    void normalise (float* const* channels, int numChannels, int n);

    /** Feeds the history FIFO with a finished chunk. */
    void pushHistory (const juce::AudioBuffer<float>& chunk, int channels, float det);

    /** Publishes the chunk's deepest gain change to the editor. */
    void publishGainReduction (float deepestDb);

    //==============================================================================
    juce::AudioParameterFloat* gainParam = nullptr;
    juce::AudioParameterFloat* ceilingParam = nullptr;
    juce::AudioParameterFloat* releaseParam = nullptr;
    juce::AudioParameterFloat* lookaheadParam = nullptr;
    juce::AudioParameterChoice* styleParam = nullptr;
    juce::AudioParameterChoice* oversamplingParam = nullptr;
    juce::AudioParameterChoice* ditherParam = nullptr;
    juce::AudioParameterBool* autoReleaseParam = nullptr;
    juce::AudioParameterBool* noiseShapingParam = nullptr;
    juce::AudioParameterFloat* linkParam = nullptr;

    double sampleRate = 44100.0;
    int maxBlockSize = 512;

    std::unique_ptr<FastDsp> fastDsp;
    fast::Oversampler& oversampler;
    fast::MainLimiter& mainStage;
    ClipStage& clip;
    fast::TruePeakGuard& guard;

    Dither dither;

    int configuredStage = -1, configuredAttack = -1, configuredDelay = -1;
    bool reconfigurePending = false;

    // The settings of the last complete configure(), which found nothing waiting for the duck,
    // and the parameter values they came from.
    bool settled = false;
    Settings settledSettings, settledRaw;

    // What configure() last read for the chunks: the style and whether release is automatic.
    const StyleConfig* chunkStyle = &StyleConfig::forIndex (0);
    bool chunkAutomaticRelease = false;

    // What applyRelease last gave the main stage; cleared when a reset or stage change may have undone it.
    bool releaseApplied = false, appliedAutomatic = false;
    float appliedReleaseMs = 0.0f;
    const StyleConfig* appliedStyle = nullptr;

    LatencyDuck duck;
    std::vector<float> duckGains;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> gainSmoother { 1.0f },
        ceilingSmoother { 1.0f };
    CachedConversion<float> gainLinear, ceilingLinear; // the smoothers' targets from "gain" and "ceiling"
    CachedConversion<bool> automaticRelease;           // "release" at its minimum
    CachedConversion<float> guardThreshold;            // the style's guard margin as a gain
    std::vector<float> ceilingNow;                     // smoothed linear ceiling per sample of the chunk
    std::vector<float> ceilingRing;                    // the same, delayed by the latency
    std::vector<float> ceilingDelayed;                 // the delayed ceiling per sample of the chunk
    int ceilingWrite = 0;
    int ceilingDelay = 0;

    std::vector<float> inputPeak;    // input level after gain, per sample of the chunk
    std::vector<float> sampleGain;   // smallest gain per sample of the chunk, main stage times guard
    std::vector<float> sampleGainDb; // the same in dB

public:
    /** Display feed of levels and gain change (read by the limiter's screen). */
    velto::HistoryFifo historyFifo;

    /** Deepest total gain change of the last chunk, in dB (relaxed atomic for the editor). */
    std::atomic<float> gainReductionDb { 0.0f };

    /** Deepest gain change since the display last took it, in dB; the display takes it by exchanging 0 in. */
    std::atomic<float> gainReductionMinDb { 0.0f };

    /** Output loudness and held true peak. */
    velto::LoudnessMeter loudnessMeter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamrickProcessor)
};
} // namespace tamrick
