#pragma once

// A small product with factory presets, and a fixture that starts and ends every preset test
// with no preset folder and an empty trash in the temporary home.

#include "support/ParameterAccess.h"
#include "support/PresetFiles.h"
#include "velto/plugin/Trash.h"
#include "velto/plugin/VeltoProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velto::test
{
/** Four parameters (one with automatic release at its minimum) and three factory presets. */
class PresetProduct : public VeltoProcessor
{
public:
    PresetProduct() : VeltoProcessor (makeLayout(), "PresetTest", makePresets()) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (params::decibels ("level", "Level", -24.0f, 24.0f, 0.0f, 0.0f));
        layout.add (params::percent ("mix", "Mix", 0.0f, 100.0f, 100.0f));
        layout.add (params::timeMs ("release", "Release", 1.0f, 1000.0f, 80.0f));
        layout.add (params::fixedToggle ("autoRelease", "Auto Release", false));
        return layout;
    }

    static std::vector<FactoryPreset> makePresets()
    {
        return {
            { "Warm", "Mix", { { "level", 3.0f } }, "A little louder" },
            { "Gentle", "", { { "level", -2.0f }, { "mix", 50.0f } }, "Half wet" },
            { "Slow", "Mix", { { "release", 400.0f } }, "" },
        };
    }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void prepareEffect (double, int) override { setEffectLatency (0); }
    void processEffect (juce::AudioBuffer<float>&, const juce::AudioBuffer<float>*) override {}
};

inline void setNormalised (VeltoProcessor& processor, const char* id, float value)
{
    processor.apvts().getParameter (id)->setValueNotifyingHost (value);
}

/** The files and folders below a folder (hidden ones too), as sorted relative paths. */
inline juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        names.add (f.getRelativePathFrom (folder));
    names.sort (false);
    return names;
}

/** Every preset test runs in the temporary home with no preset folder and an empty trash. */
class PresetFolders : public testing::Test
{
protected:
    void SetUp() override
    {
        // Never the real user folders: the test main points HOME at a temporary folder.
        const auto home = velto::test::temporaryHome();
        ASSERT_TRUE (documentsFolder().isAChildOf (home)) << documentsFolder().getFullPathName();
        ASSERT_TRUE (Trash::getHomeTrash().isAChildOf (home));
        clean();
    }

    void TearDown() override { clean(); }

    static void clean()
    {
        root().deleteRecursively();
        Trash::getHomeTrash().deleteRecursively();
    }

    static juce::File root() { return documentsFolder().getChildFile ("Quorvin Engineering"); }
    static juce::File pluginFolder() { return root().getChildFile ("PresetTest"); }
    static juce::File presetFolder() { return pluginFolder().getChildFile ("Presets"); }
    static juce::File favouritesFile() { return pluginFolder().getChildFile ("Favourites.txt"); }
    static juce::File defaultFile() { return pluginFolder().getChildFile ("Default.veltopreset"); }

    /** Writes a file straight into the user preset folder, as another program might. */
    static juce::File writePresetFile (const juce::String& name, const juce::String& text)
    {
        presetFolder().createDirectory();
        auto file = presetFolder().getChildFile (name + ".veltopreset");
        file.replaceWithText (text);
        return file;
    }

    static juce::String bytesOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize());
    }

    static int indexOf (const PresetManager& presets, const juce::String& name, bool factory)
    {
        for (size_t i = 0; i < presets.entries().size(); ++i)
            if (presets.entries()[i].name == name && presets.entries()[i].isFactory == factory)
                return (int) i;
        return -1;
    }
};
} // namespace velto::test
