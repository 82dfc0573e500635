#pragma once

#include "FactoryPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace velto
{
/** The product's presets: the factory list for now; storage and browsing come later. */
class PresetManager
{
public:
    PresetManager (juce::AudioProcessorValueTreeState& state, const juce::String& shortName,
                   std::vector<FactoryPreset> factoryPresets);

    const std::vector<FactoryPreset>& getFactoryPresets() const noexcept { return factoryPresets; }
    const juce::String& getShortName() const noexcept { return shortName; }

private:
    juce::AudioProcessorValueTreeState& state;
    juce::String shortName;
    std::vector<FactoryPreset> factoryPresets;
};
} // namespace velto
