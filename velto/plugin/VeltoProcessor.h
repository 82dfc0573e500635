#pragma once

#include "ABCompare.h"
#include "AnalyzerFifo.h"
#include "BypassCrossfade.h"
#include "DeltaListen.h"
#include "DryPath.h"
#include "FactoryPreset.h"
#include "LevelMeterSource.h"
#include "LoudnessMatch.h"
#include "ParameterState.h"
#include "Params.h"
#include "PresetManager.h"
#include "ResumeDeclick.h"
#include "StallDetector.h"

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
class VeltoProcessor : public juce::AudioProcessor, private juce::AudioProcessorListener, private juce::Timer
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
    static juce::AudioProcessorValueTreeState::ParameterLayout withCommonParameters (
        juce::AudioProcessorValueTreeState::ParameterLayout layout);

    /** The format version of a stored state tree, 0 when it has none. */
    static int getStateVersion (const juce::ValueTree& state);

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    /** The latency, as the output's tail; none while the last preparation failed. */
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
    const juce::String getProgramName (int) override;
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
    // What editors use: readers are const, and every change goes through a named operation.
    // The parameter state and the undo history stay writable because JUCE's attachments and
    // the controls' gestures need them so.

    /** The undo history of parameter edits and named steps. */
    juce::UndoManager& undoManager() noexcept { return undoHistory; }
    const juce::UndoManager& undoManager() const noexcept { return undoHistory; }

    /** The parameter state with its tree; parameters change through their gestures. */
    ParameterState& apvts() noexcept { return parameters; }
    const ParameterState& apvts() const noexcept { return parameters; }

    /** The presets: the list is read-only, loads and files go through its operations. */
    PresetManager& presetManager() noexcept { return presets; }
    const PresetManager& presetManager() const noexcept { return presets; }

    /** The A/B compare: the active slot is read-only, switches go through its operations. */
    ABCompare& abCompare() noexcept { return compare; }
    const ABCompare& abCompare() const noexcept { return compare; }

    /** Levels of the block before and after the effect; a display takes them. */
    LevelMeterSource& inputMeter() noexcept { return inputLevels; }
    LevelMeterSource& outputMeter() noexcept { return outputLevels; }

    /** Mono mixes before and after the effect for spectrum displays, while one switches them on. */
    AnalyzerFifo& inputAnalyzer() noexcept { return inputSpectrum; }
    AnalyzerFifo& outputAnalyzer() noexcept { return outputSpectrum; }

    /** The loudness match, read-only: its published gain is the Match readout. */
    const LoudnessMatch& loudnessMatch() const noexcept { return match; }

    /** Whether Delta listen is on: the output is the effect minus the aligned dry signal. */
    bool deltaEnabled() const noexcept { return deltaOn.load(); }

    /** Switches Delta listen. */
    void setDeltaEnabled (bool on) noexcept { deltaOn.store (on); }

    /** Whether Match is on: the effect is levelled to the input's loudness. */
    bool levelMatchEnabled() const noexcept { return matchOn.load(); }

    /** Switches Match by hand, which ends a bypass comparison (bypass stays as it is), so that
        the next comparison starts from this Match state (message thread). */
    void setLevelMatchEnabled (bool on) noexcept;

    /** Whether the level-matched bypass comparison is on (message thread). */
    bool bypassCompareActive() const noexcept { return compareActive; }

    /** Switches bypass and Match on together, or back; returns whether the comparison is now on. */
    bool toggleBypassCompare();

    /** The editor's scale factor kept in the state, 1 when none is stored. */
    float getUiScale() const;

    /** Stores the editor's scale factor in the state, outside the undo history. */
    void setUiScale (float scale);

    //==============================================================================
    /** Stores the effect's latency, moves the dry delay to it and reports it to the host: at once
        while preparing and on the message thread, from the audio thread through the message thread. */
    void setEffectLatency (int samples);

    /** How often the message thread reports a latency that the audio thread left for it. */
    static constexpr int latencyReportIntervalMs = 5;

    /** Whether the last preparation failed (no memory, an unusable rate) or a block found no memory
        since; the output is silent until a preparation succeeds. */
    bool preparationFailed() const noexcept { return outOfMemory.load(); }

    /** Replaces the millisecond counter that the stall and resume rules read (before processing starts). */
    void setMillisecondClock (StallDetector::Clock clock) { stallDetector.setClock (std::move (clock)); }

    /** The longest block the audio path prepares for; longer blocks are processed in pieces. */
    static constexpr int maxPreparedBlockSize = 65536;

protected:
    juce::AudioParameterBool* bypassParameter = nullptr;
    const bool monoToStereo;

    /** Raised after every resetEffect and while fully bypassed; lowered after the next processEffect. */
    bool effectJustReset = true;

    /** Whether the latency-aligned dry signal can be heard now (audio thread). */
    bool dryPathAudible() const;

    /** Clears the dry delay and sets it at once to the effect's latency (audio thread). */
    void resetDryDelay();

    /** The loudness match itself, for a product that publishes a reading of its own (a preview). */
    LoudnessMatch& mutableLoudnessMatch() noexcept { return match; }

private:
    juce::UndoManager undoHistory { 30000, 30 };
    std::set<int> openGestures;
    ParameterState parameters;
    PresetManager presets;
    ABCompare compare;

    LevelMeterSource inputLevels, outputLevels;
    AnalyzerFifo inputSpectrum, outputSpectrum;

    // The audio path around the effect, in the order a block passes through it.
    juce::AudioBuffer<float> mainView, sidechainView; // the buses of a block where they are views
    juce::AudioBuffer<float> sidechainCopy;
    StallDetector stallDetector;
    DryPath dryPath;
    BypassCrossfade bypassCrossfade;
    DeltaListen deltaListen;
    ResumeDeclick resumeDeclick;

    std::atomic<bool> deltaOn { false };
    LoudnessMatch match;
    std::atomic<bool> matchOn { false };
    bool compareActive = false;
    bool levelMatchBeforeCompare = false;

    // The latency the product last reported; the audio and message threads both touch it.
    std::atomic<int> effectLatency { 0 };

    // A latency the audio thread found for the host, or none (-1): JUCE's report to the host
    // goes through its message queue, which locks and allocates, so the timer makes it.
    static constexpr int noLatencyToReport = -1;
    std::atomic<int> latencyToReport { noLatencyToReport };

    std::atomic<bool> resetRequested { false };

    std::atomic<bool> prepared { false };
    std::atomic<bool> preparing { false };
    std::atomic<bool> outOfMemory { false };

    /** Memory held while the audio path prepares; free at all other times. */
    juce::HeapBlock<char, true> preparationReserve;

    /** The room made for a stored state before it is written. */
    static constexpr size_t stateRoom = 64 << 10;

    /** getStateInformation and setStateInformation; both may throw when memory runs out. */
    void writeState (juce::MemoryBlock& destData);
    void restoreState (const void* data, int sizeInBytes);

    /** Sizes and resets the audio path and prepares the effect; may throw when memory runs out. */
    void prepareAudioPath (double sampleRate, int blockSize);

    /** How much memory a preparation for the block size must leave free. */
    size_t reserveFor (int blockSize) const noexcept;

    /** processBlock once prepared; may throw when a longer block than before finds no memory. */
    void processPrepared (juce::AudioBuffer<float>& buffer);

    /** The audio path for a block of at most maxPreparedBlockSize samples starting at host position samplePos. */
    void processPiece (juce::AudioBuffer<float>& buffer, juce::int64 samplePos);

    /** Runs the effect and mixes the dry signal into its output as the bypass crossfade says. */
    void runEffect (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>* sidechain, float* const* output,
                    int numChannels);

    /** Passes the aligned dry signal while the effect is fully bypassed. */
    void passDry (juce::AudioBuffer<float>& main, int numChannels);

    // Clears the dry delay and restarts the effect cold (reset requests and stalls).
    void restartEffect (bool snapNextBlock);

    // Sets each parameter to the value its child of a restored tree holds.
    void setParametersExactlyTo (const juce::ValueTree& tree);

    /** Reports the latency the audio thread left, unless a preparation has reported another since. */
    void timerCallback() override;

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
