#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace offline_host
{
/** What a VST3 module's factory says of itself and of each class it offers. */
struct FactoryInfo
{
    struct ClassInfo
    {
        juce::String category;
        juce::String name;
        juce::String classId;      // 32 hex digits
        juce::String fourCharTail; // the last eight bytes as text
    };

    juce::String vendor, url, email;
    std::vector<ClassInfo> classes;
};

/** The shared library inside a VST3 bundle. */
juce::File moduleBinary (const juce::File& bundle);

/** Reads the factory of an already loaded bundle straight through the VST3 module interface. */
bool readFactoryInfo (const juce::File& bundle, FactoryInfo& info, juce::String& error);
} // namespace offline_host
