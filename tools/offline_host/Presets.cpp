#include "Presets.h"

#include "StateFile.h"
#include "velto/storage/PresetFile.h"
#include "velto/storage/PresetFolder.h"
#include "velto/storage/UntrustedFile.h"

#include <cmath>

namespace offline_host
{
namespace
{
    struct FactoryPresetData
    {
        const char* name;
        const char* category;
        std::vector<std::pair<const char*, double>> values;
    };

    // Written at build time from the plug-in's own factory presets.
    const FactoryPresetData factoryPresets[] = {
#include "FactoryPresets.inc"
    };

    // The plug-in's short name, which names its preset folder.
    const juce::String productName ("Tamrick");
    // The attribute of the plug-in's state that names its current preset.
    const juce::String presetNameAttribute ("presetName");

    juce::String utf8 (const char* text)
    {
        return juce::String::fromUTF8 (text);
    }

    // A value in real units as the parameter's normalised value: choices and switches count
    // their steps, everything else goes through the plug-in's own text parser.
    float normalisedValue (juce::AudioProcessorParameter& parameter, double value)
    {
        const auto steps = parameter.getNumSteps();

        if (parameter.isDiscrete() && steps > 1)
            return juce::jlimit (0.0f, 1.0f, static_cast<float> (std::round (value) / (steps - 1)));

        return parameter.getValueForText (juce::String (value, 6));
    }
} // namespace

juce::File userPresetFolder()
{
    return velto::PresetFolder (productName).getUserDirectory();
}

juce::File userDefaultPresetFile()
{
    return velto::PresetFolder (productName).getUserDefaultFile();
}

std::vector<Preset> listPresets (const juce::File& userFolder)
{
    std::vector<Preset> presets;

    for (const auto& preset : factoryPresets)
    {
        const auto category = utf8 (preset.category);
        presets.push_back ({ utf8 (preset.name), category.isEmpty() ? juce::String ("Factory") : category, true, {} });
    }

    for (const auto& file : velto::PresetFolder::findPresetsIn (userFolder))
        presets.push_back ({ file.getFileNameWithoutExtension(), "User", false, file });

    return presets;
}

const Preset* findPreset (const std::vector<Preset>& presets, const juce::String& name)
{
    for (const auto& preset : presets)
        if (preset.name == name)
            return &preset;

    return nullptr;
}

bool readPresetValues (const Preset& preset, velto::PresetFile::Values& values, juce::String& error)
{
    values.clear();

    if (preset.isFactory)
    {
        for (const auto& factory : factoryPresets)
            if (utf8 (factory.name) == preset.name)
                for (const auto& [id, value] : factory.values)
                    values.emplace_back (utf8 (id), value);

        return true;
    }

    // Presets are outside input: a regular file of at most 1 MiB, read whole and parsed from
    // the text, DOCTYPEs refused.
    juce::String text;

    if (! velto::UntrustedFile::readText (preset.file, text))
    {
        error = "cannot read " + preset.file.getFullPathName() + " (missing, not a plain file or larger than 1 MiB)";
        return false;
    }

    const auto xml = velto::UntrustedFile::parseXml (text);

    if (xml == nullptr)
    {
        error = preset.file.getFullPathName() + " is not a preset file";
        return false;
    }

    // Children of any tag count, as in the plug-in.
    values = velto::PresetFile::values (*xml);
    return true;
}

bool applyPreset (PluginHost& host, const Preset& preset, juce::String& error)
{
    velto::PresetFile::Values values;

    if (host.getInstance() == nullptr || ! readPresetValues (preset, values, error))
        return false;

    const auto* bypass = host.parameterWithId ("bypass");

    for (auto* parameter : host.getInstance()->getParameters())
        if (parameter != bypass)
            parameter->setValueNotifyingHost (parameter->getDefaultValue());

    for (const auto& [id, value] : values)
    {
        auto* parameter = host.parameterWithId (id);

        // Unknown IDs, the bypass and values that are not numbers are skipped, as in the plug-in.
        if (parameter != nullptr && parameter != bypass && std::isfinite (value))
            parameter->setValueNotifyingHost (normalisedValue (*parameter, value));
    }

    return true;
}

bool makeCurrent (PluginHost& host, const Preset& preset, juce::String& error)
{
    if (host.getInstance() == nullptr
        || ! setStateAttribute (*host.getInstance(), presetNameAttribute, preset.name, error))
        return false;

    // The plug-in applies a state on its own message thread.
    PluginHost::pumpMessages (50);
    return true;
}
} // namespace offline_host
