#include "PresetManager.h"

namespace velto
{
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& stateToUse, const juce::String& name,
                              std::vector<FactoryPreset> presets)
    : state (stateToUse), shortName (name), factoryPresets (std::move (presets))
{
}
} // namespace velto
