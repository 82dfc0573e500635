#pragma once

#include "ABCompare.h"
#include "AnalyzerFifo.h"
#include "FactoryPreset.h"
#include "LevelMeterSource.h"
#include "LookaheadDelay.h"
#include "LoudnessMatch.h"
#include "ParameterState.h"
#include "Params.h"
#include "PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <set>
#include <vector>

namespace velto
{
class LoudnessMeter;

/**
    Base of every processor of the framework. It fixes the buses, appends the host's bypass
    parameter, owns the parameter state with undo, presets and the audio path around the
    product's effect, and calls the product only through the hooks below.
*/
class VeltoProcessor : public juce::AudioProcessor,
                       private juce::AudioProcessorListener
{
public:
    struct Options
    {
        bool sidechain = false;    // adds a stereo "Sidechain" input, off until the host enables it
        bool monoToStereo = false; // accepts mono in with stereo out
    };

    VeltoProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout, const juce::String& shortName,
                    std::vector<FactoryPreset> factoryPresets, Options options);
    VeltoProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout, const juce::String& shortName,
                    std::vector<FactoryPreset> factoryPresets);
    ~VeltoProcessor() override;

    static BusesProperties makeBuses (const Options& options);

    /** The product's layout with the host's "bypass" parameter appended last. */
    static juce::AudioProcessorValueTreeState::ParameterLayout
        withCommonParameters (juce::AudioProcessorValueTreeState::ParameterLayout layout);

    /** The format version of a stored state tree, 0 when it has none. */
    static int getStateVersion (const juce::ValueTree& state);

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override = 0;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    //==============================================================================
    // Hooks for the product, in this order.

    /** The product's loudness meter with a held true-peak reading, if it has one. */
    virtual LoudnessMeter* getHeldReadingMeter() { return nullptr; }

    /** Allocates for the rate and block size and reports the latency via setEffectLatency. */
    virtual void prepareEffect (double sampleRate, int maximumBlockSize) = 0;

    /** Processes one block in place; sidechain is null unless the host gives one. */
    virtual void processEffect (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain) = 0;

    /** Clears the effect's state. */
    virtual void resetEffect() {}

    /** May write a dry signal that matches the effect's phase; returns whether it did. */
    virtual bool fillPhaseMatchedDry (juce::AudioBuffer<float>& dry, int numChannels, int numSamples);

    /** Runs instead of processEffect while the effect is fully bypassed. */
    virtual void processBypassed (juce::AudioBuffer<float>& main) {}

    /** Brings a stored state of an older version up to date. */
    virtual void migrateState (juce::ValueTree& state, int fromVersion) {}

    /** The latency the current parameters give, or -1 when the product cannot tell. */
    virtual int latencyForCurrentParameters() const { return -1; }

    //==============================================================================
    /** The editor's scale factor kept in the state, 1 when none is stored. */
    float getUiScale() const;

    /** Stores the editor's scale factor in the state, outside the undo history. */
    void setUiScale (float scale);

    /** Stores the effect's latency, moves the dry delay to it and reports it to the host. */
    void setEffectLatency (int samples);

    /** Switches bypass and Match on together, or back; returns whether the comparison is now on. */
    bool toggleBypassCompare();

    //==============================================================================
    juce::UndoManager undoManager { 30000, 30 };

private:
    std::set<int> openGestures;

public:
    ParameterState apvts;

protected:
    juce::AudioParameterBool* bypassParameter = nullptr;
    const bool monoToStereo;

public:
    PresetManager presetManager;
    ABCompare abCompare;

    LevelMeterSource inputMeter, outputMeter;
    AnalyzerFifo inputAnalyzer, outputAnalyzer;

private:
    // The dry path: the main input delayed by the effect's latency, and the ramps around it.
    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> phaseMatchedDry;
    juce::AudioBuffer<float> sidechainCopy;
    LookaheadDelay dryDelay;
    int dryCrossfadeSamples = 441;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> bypassRamp { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> deltaRamp { 0.0f };

public:
    std::atomic<bool> deltaEnabled { false };
    LoudnessMatch loudnessMatch;
    std::atomic<bool> levelMatchEnabled { false };
    bool bypassCompareActive = false;

private:
    bool levelMatchBeforeCompare = false;

    // The latency the product last reported; the audio and message threads both touch it.
    std::atomic<int> effectLatency { 0 };

protected:
    /** Raised after every resetEffect and while fully bypassed; lowered after the next processEffect. */
    bool effectJustReset = true;

    /** Whether the latency-aligned dry signal can be heard now (audio thread). */
    bool dryPathAudible() const;

    /** Clears the dry delay and sets it at once to the effect's latency (audio thread). */
    void resetDryDelay();

private:
    std::atomic<bool> resetRequested { false };

    int phaseBlendPosition = 1 << 30;
    int phaseBlendStart = 0;
    bool snapRamps = true;
    int holdSamples = 0;
    bool holdTracking = false;
    int holdElapsed = 0;
    int growthFadeRemaining = 0;
    int growthFadeLength = 0;
    int holdAfterGrowthFade = 0;
    float growthFadeStartGain = 0.0f;
    double sampleRate = 44100.0;
    int declickLength = 308;
    int declickPosition = 308;
    bool resumePending = false;
    float lastOutput[2] {};
    float declickOffset[2] {};
    juce::uint32 lastBlockMs = 0;
    juce::int64 expectedSamplePosition = -1;

    std::atomic<bool> prepared { false };
    std::atomic<bool> preparing { false };

    // Clears the dry delay and restarts the effect cold (reset requests and stalls).
    void restartEffect();

    //==============================================================================
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    /** Copies a message-thread parameter change into the parameter's "PARAM" child. */
    void writeParameterToState (int parameterIndex);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltoProcessor)
};
} // namespace velto
