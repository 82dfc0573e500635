#pragma once

#include "TamrickIds.h"

#include "velto/plugin/VeltoProcessor.h"

namespace tamrick
{
/** The limiter's processor: the object the plug-in's creation hook returns. */
class TamrickProcessor : public velto::VeltoProcessor
{
public:
    TamrickProcessor();
    ~TamrickProcessor() override;

    /** The ten limiter parameters, in host order. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    /** The nine factory presets, in browser order. */
    static std::vector<velto::FactoryPreset> createPresets();

    juce::AudioProcessorEditor* createEditor() override;
    double getTailLengthSeconds() const override;

    void prepareEffect (double sampleRate, int maximumBlockSize) override;
    void processEffect (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain) override;
    void processBypassed (juce::AudioBuffer<float>& main) override;

private:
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

public:
    /** Deepest total gain change of the last chunk, in dB (relaxed atomic for the editor). */
    std::atomic<float> gainReductionDb { 0.0f };

    /** Deepest gain change since the display last took it, in dB. */
    std::atomic<float> gainReductionMinDb { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamrickProcessor)
};
} // namespace tamrick
