/*
 * Gives tests a concrete product to drive the shared processor base with: the constructor passes
 * the base two parameters, and the effect hooks report zero latency and leave the buffer
 * untouched.
 */
#pragma once

#include "velto/plugin/VeltoProcessor.h"

#include <vector>

namespace velto::test
{
/** A product with one gain parameter and an effect that passes audio through unchanged. */
class PassThroughProduct : public VeltoProcessor
{
public:
    explicit PassThroughProduct (Options options = {}) : VeltoProcessor (makeLayout(), "TestProduct", {}, options) {}

    // Static because the constructor calls it for an argument to the base, before this object's
    // own part exists.
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (params::decibels ("level", "Level", -24.0f, 24.0f, 0.0f, 0.0f));
        layout.add (params::percent ("mix", "Mix", 0.0f, 100.0f, 100.0f));
        return layout;
    }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void prepareEffect (double, int) override { setEffectLatency (0); }
    void processEffect (juce::AudioBuffer<float>&, const juce::AudioBuffer<float>*) override {}
};
} // namespace velto::test
