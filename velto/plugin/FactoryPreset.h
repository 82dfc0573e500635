#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace velto
{
/** One factory preset: values in real units for the parameters it names. */
struct FactoryPreset
{
    juce::String name;
    juce::String category;
    std::vector<std::pair<juce::String, float>> values;
    juce::String description;
};
} // namespace velto
