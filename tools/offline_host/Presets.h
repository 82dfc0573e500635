#pragma once

#include "PluginHost.h"
#include "velto/storage/PresetFile.h"

#include <vector>

namespace offline_host
{
/** One preset as the plug-in lists it: a factory preset, or a user preset file. */
struct Preset
{
    juce::String name;
    juce::String category; // "User" for user presets
    bool isFactory = false;
    juce::File file; // user presets only
};

/** The folder in which the plug-in keeps the user's presets. */
juce::File userPresetFolder();

/** The user's Default preset file, from which every new instance of the plug-in starts when it
    reads as a preset. */
juce::File userDefaultPresetFile();

/** The plug-in's presets in its own order: the factory presets, then the user preset files of
    the folder in path order. */
std::vector<Preset> listPresets (const juce::File& userFolder);

/** The first preset of that name (exact) in list order, or none. */
const Preset* findPreset (const std::vector<Preset>& presets, const juce::String& name);

/** The values a preset sets, (parameter ID, value in real units); for a user preset read from
    its file, which must be a regular file of at most 1 MiB without a DOCTYPE. */
bool readPresetValues (const Preset& preset, velto::PresetFile::Values& values, juce::String& error);

/** Loads a preset's values into the hosted plug-in as the plug-in itself would: every parameter
    but bypass to its default, then the preset's values through the plug-in's own value parsers
    (choices and switches by index). The release rule is left to the caller (applyReleaseRule),
    to apply once to the preset and the changes after it together. */
bool applyPreset (PluginHost& host, const Preset& preset, juce::String& error);

/** Names a preset the plug-in's current one, as its own preset load does: the name goes into
    the plug-in's state, so its editor shows it, marked edited only where the values differ. */
bool makeCurrent (PluginHost& host, const Preset& preset, juce::String& error);
} // namespace offline_host
