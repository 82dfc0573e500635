// Presets in the offline host: the plug-in's list (factory presets, then the user's files) and
// loading one into the built bundle through its VST3 parameters, checked in the state the
// plug-in itself writes.

#include "AutomaticRelease.h"
#include "PluginHost.h"
#include "Presets.h"
#include "StateFile.h"

#include "ToolRun.h"
#include "support/PresetFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace
{
using offline_host::PluginHost;

// Runs each test with an empty user preset folder and offers helpers for both ends of a preset
// load. writeUserPreset() and presetText() make the files that listPresets() finds, and
// pluginState() and pluginValues() read back what the plug-in saves after a load. Expected values
// are therefore compared with the plug-in's own record, not with what the host believes it has
// set.
class OfflineHostPresets : public testing::Test
{
protected:
    void SetUp() override
    {
        // The check comes before the deletion: if the preset folder is not inside the temporary
        // home, SetUp ends here and the test body does not run.
        const auto home = velto::test::temporaryHome();
        ASSERT_TRUE (offline_host::userPresetFolder().isAChildOf (home));
        productFolder().deleteRecursively();
    }

    void TearDown() override { productFolder().deleteRecursively(); }

    // The parent of the preset folder, so deleting it also removes whatever else is stored beside
    // the presets.
    static juce::File productFolder() { return offline_host::userPresetFolder().getParentDirectory(); }

    static void writeUserPreset (const juce::String& name, const juce::String& text)
    {
        // SetUp has removed the folder, so it is made here on first use; when it exists already
        // the call changes nothing. The text is written unchecked, which lets a test store a
        // broken preset.
        offline_host::userPresetFolder().createDirectory();
        offline_host::userPresetFolder().getChildFile (name + ".veltopreset").replaceWithText (text);
    }

    static juce::String presetText (std::initializer_list<std::pair<const char*, double>> values)
    {
        // Values are in real units, such as 7.25 for a gain in dB, and not in the 0 to 1 range of
        // VST3. An empty list gives a SNAPSHOT without children, which is enough for a preset to
        // be listed.
        juce::XmlElement xml ("SNAPSHOT");
        for (const auto& [id, value] : values)
        {
            auto* child = xml.createNewChildElement ("PARAM");
            child->setAttribute ("id", id);
            child->setAttribute ("value", value);
        }
        return xml.toString();
    }

    // The state that the plug-in writes of itself.
    static std::unique_ptr<juce::XmlElement> pluginState (PluginHost& host)
    {
        // Lets pending messages be handled first, so that recent parameter changes can reach the
        // state before it is saved.
        PluginHost::pumpMessages (100);
        juce::TemporaryFile file (".state");
        juce::String error;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE (offline_host::saveState (*host.getInstance(), file.getFile(), error)) << error;

        juce::MemoryBlock block;
        file.getFile().loadFileAsData (block);
        // The state has two layers. The outer block holds XML whose IComponent element carries
        // text; decoded, that text is a second block with the plug-in's own XML. The result is
        // null when either layer cannot be read, so callers have to check it.
        const auto wrapper = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        if (wrapper == nullptr || wrapper->getChildByName ("IComponent") == nullptr)
            return {};

        juce::MemoryBlock component;
        component.fromBase64Encoding (wrapper->getChildByName ("IComponent")->getAllSubText());
        return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    }

    // The parameter values (real units) in that state.
    static std::map<juce::String, double> pluginValues (PluginHost& host)
    {
        std::map<juce::String, double> values;
        // Only direct PARAM children are read, so values nested deeper, as in the A/B slots, do
        // not mix with the current ones. An unreadable state gives an empty map.
        if (const auto state = pluginState (host))
            for (auto* child : state->getChildWithTagNameIterator ("PARAM"))
                values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");
        return values;
    }

    static std::unique_ptr<PluginHost> loadPlugin()
    {
        // A new instance for each call, so no settings carry over. A failed load is recorded, but
        // the host is still returned.
        auto host = std::make_unique<PluginHost>();
        juce::String error;
        EXPECT_TRUE (host->load (offline_host::builtBundle(), 48000.0, 512, error)) << error;
        return host;
    }
};

TEST_F (OfflineHostPresets, ListIsFactoryPresetsThenUserFilesInPathOrder)
{
    // Written in the reverse of the expected order, so the list has to be sorted. The text file
    // below has another extension and must not show up.
    writeUserPreset ("b mine", presetText ({}));
    writeUserPreset ("A mine", presetText ({}));
    offline_host::userPresetFolder().getChildFile ("notes.txt").replaceWithText ("x");

    juce::StringArray listed;
    for (const auto& preset : offline_host::listPresets (offline_host::userPresetFolder()))
        listed.add (preset.category + ":" + preset.name + (preset.isFactory ? "" : " (file)"));

    // Joining the entries checks order, number, category and origin in one comparison.
    EXPECT_EQ (listed.joinIntoString ("|"),
               "Mastering:Streaming Safe|Mastering:Streaming +4 dB|Mastering:Loud Master|Mastering:CD 16-bit Master|"
               "Vocals:Podcast Voice|Vocals:Vocal Safety|Drums:Punchy Drums|Drums:Drum Bus Catch|Mix:Gentle Catch|"
               "User:A mine (file)|User:b mine (file)");
}

TEST_F (OfflineHostPresets, LoadingReachesThePlugin)
{
    // Holds more than may arrive. The release of 200 must end at 1.0 because automatic release is
    // on, bypass must stay off, and the unknown name must not appear in the state.
    writeUserPreset ("Auto",
                     presetText ({ { "gain", 7.25 },
                                   { "release", 200.0 },
                                   { "autoRelease", 1.0 },
                                   { "oversampling", 4.0 },
                                   { "noiseShaping", 1.0 },
                                   { "lookahead", 3.0 },
                                   { "bypass", 1.0 },
                                   { "unknown", 5.0 } }));

    struct Case
    {
        const char* preset;
        std::map<juce::String, double> expected; // every other parameter at its default
    };

    // The plug-in's eleven parameters. A preset that does not name one must bring it back to this
    // value, so a new parameter has to be added here or the size check below fails.
    const std::map<juce::String, double> defaults {
        { "gain", 0.0 },         { "ceiling", -1.0 },     { "release", 80.0 }, { "lookahead", 1.5 },
        { "style", 0.0 },        { "oversampling", 2.0 }, { "dither", 0.0 },   { "autoRelease", 0.0 },
        { "noiseShaping", 0.0 }, { "link", 100.0 },       { "bypass", 0.0 },
    };

    const Case cases[] = {
        { "CD 16-bit Master", { { "gain", 4.0 }, { "dither", 2.0 } } },
        { "Loud Master", { { "style", 2.0 }, { "gain", 6.0 }, { "release", 40.0 } } },
        { "Gentle Catch", { { "style", 3.0 }, { "gain", 2.0 }, { "release", 200.0 } } },
        { "Auto",
          { { "gain", 7.25 },
            { "release", 1.0 },
            { "autoRelease", 1.0 },
            { "oversampling", 4.0 },
            { "noiseShaping", 1.0 },
            { "lookahead", 3.0 } } },
    };

    const auto presets = offline_host::listPresets (offline_host::userPresetFolder());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.preset);
        auto host = loadPlugin();
        juce::String error;

        // Settings from before the load do not survive it (bypass aside, which presets never touch).
        for (const auto& [id, text] : { std::pair { "link", "30" }, { "ceiling", "-6" }, { "dither", "24-bit" } })
            ASSERT_TRUE (host->setParameterFromText (id, text, error)) << error;

        // Looked up by its exact name in the list made before the loop, which holds factory and
        // user presets alike.
        const auto* preset = offline_host::findPreset (presets, c.preset);
        ASSERT_NE (preset, nullptr);
        ASSERT_TRUE (offline_host::applyPreset (*host, *preset, error)) << error;
        // As the host does once the --set changes after the preset are in.
        offline_host::applyReleaseRule (*host);

        // Starts from the defaults and replaces what the case names. Link and ceiling are named by
        // none of the cases, so the 30 and -6 set above must be back at 100 and -1.
        auto expected = defaults;
        for (const auto& [id, value] : c.expected)
            expected[id] = value;

        const auto actual = pluginValues (*host);
        // With equal sizes and each expected name found below, the state cannot hold an extra
        // parameter.
        ASSERT_EQ (actual.size(), expected.size());
        for (const auto& [id, value] : expected)
        {
            ASSERT_EQ (actual.count (id), 1u) << id;
            // The margin grows with the value, as parameters lose a little precision when scaled
            // to 0 to 1 and back: 0.0201 for a release of 200, and 0.0001 for an expected 0.
            EXPECT_NEAR (actual.at (id), value, std::abs (value) * 1e-4 + 1e-4) << id;
        }
    }
}

// The editor's header reads the current preset's name from the plug-in's state; the edited mark
// compares the values with that preset's. Making a loaded preset current names it there and
// leaves every value, and the rest of the state, as the load left them.
TEST_F (OfflineHostPresets, MakingCurrentNamesThePresetInThePluginState)
{
    // The accented letter needs fromUTF8, and the ampersand has to be escaped in XML, so the name
    // must survive both the file system and the state's attribute.
    writeUserPreset (juce::String::fromUTF8 ("Caf\xc3\xa9 & Co"), presetText ({ { "gain", 3.5 }, { "style", 1.0 } }));
    const auto presets = offline_host::listPresets (offline_host::userPresetFolder());

    for (const char* name : { "Loud Master", "Caf\xc3\xa9 & Co" })
    {
        const auto presetName = juce::String::fromUTF8 (name);
        SCOPED_TRACE (presetName);
        const auto* preset = offline_host::findPreset (presets, presetName);
        ASSERT_NE (preset, nullptr);

        // A session that the host restored with a larger editor, bypassed.
        auto host = loadPlugin();
        juce::String error;
        // Scale and bypass are set before the preset is applied, so the checks below show that
        // neither the load nor makeCurrent() resets them.
        ASSERT_TRUE (offline_host::setStateAttribute (*host->getInstance(), "uiScale", "1.5", error)) << error;
        ASSERT_TRUE (host->setParameterFromText ("bypass", "On", error)) << error;
        ASSERT_TRUE (offline_host::applyPreset (*host, *preset, error)) << error;
        const auto loaded = pluginState (*host);
        ASSERT_NE (loaded, nullptr);
        // Applying a preset must not name it yet; otherwise the check after makeCurrent() could
        // pass without that call doing anything.
        EXPECT_FALSE (loaded->hasAttribute ("presetName"));
        EXPECT_EQ (loaded->getDoubleAttribute ("uiScale"), 1.5);

        ASSERT_TRUE (offline_host::makeCurrent (*host, *preset, error)) << error;
        const auto current = pluginState (*host);
        ASSERT_NE (current, nullptr);
        EXPECT_EQ (current->getStringAttribute ("presetName"), presetName);

        // The same state but for the name: values, A/B slots, view properties, bypass.
        current->removeAttribute ("presetName");
        // The second argument ignores the order of attributes, which may change when the state is
        // written again. Everything else has to match, including the order of child elements.
        EXPECT_TRUE (current->isEquivalentTo (loaded.get(), true)) << loaded->toString() << "\n" << current->toString();
        EXPECT_EQ (pluginValues (*host)["bypass"], 1.0);
    }
}

TEST_F (OfflineHostPresets, UnreadablePresetChangesNothing)
{
    // The gain in this file is valid, so what sets it apart from a good preset is the document
    // type with its external entity.
    writeUserPreset ("Entity",
                     "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"/etc/hostname\">]>"
                     "<SNAPSHOT><PARAM id=\"gain\" value=\"9\"/></SNAPSHOT>");
    // Spaces after the last element are legal XML, so this preset is well formed and only its
    // size, just over 1 MB, speaks against it.
    writeUserPreset ("Huge", presetText ({ { "gain", 9.0 } }) + juce::String::repeatedString (" ", 1024 * 1024));
    writeUserPreset ("Broken", "<SNAPSHOT><PARAM id=\"gain\"");

    const auto presets = offline_host::listPresets (offline_host::userPresetFolder());
    auto host = loadPlugin();
    juce::String error;
    // 3 differs from the default of 0 and from the 9 in the files, so both a reset and a partly
    // applied preset would show.
    ASSERT_TRUE (host->setParameterFromText ("gain", "3", error)) << error;

    for (const char* name : { "Entity", "Huge", "Broken" })
    {
        SCOPED_TRACE (name);
        const auto* preset = offline_host::findPreset (presets, name);
        ASSERT_NE (preset, nullptr);
        // Cleared each time, so a message from the previous preset cannot satisfy the check below.
        error.clear();
        EXPECT_FALSE (offline_host::applyPreset (*host, *preset, error));
        EXPECT_TRUE (error.isNotEmpty());
    }

    EXPECT_NEAR (pluginValues (*host)["gain"], 3.0, 1e-4);
    EXPECT_EQ (offline_host::findPreset (presets, "No Such Preset"), nullptr);
    EXPECT_EQ (offline_host::findPreset (presets, "loud master"), nullptr); // names are exact
}

TEST_F (OfflineHostPresets, CommandLine)
{
    writeUserPreset ("Mine", presetText ({ { "gain", 2.0 } }));
    const auto out = juce::File::createTempFile (".wav");

    // Returns the exit code and hands the printed text back through "output", which each call
    // replaces.
    const auto run = [&] (juce::StringArray args, juce::String& output) {
        const auto done = offline_host::test::runTool (args);
        output = done.output;
        return done.exitCode;
    };

    juce::String output;
    ASSERT_EQ (run ({ "presets" }, output), 0) << output;
    // The category is padded to 12 columns: "Mastering" is followed by three spaces, "Mix" by nine
    // and "User" by eight.
    EXPECT_TRUE (output.startsWith ("Mastering   Streaming Safe\n")) << output;
    EXPECT_TRUE (output.endsWith ("Mix         Gentle Catch\nUser        Mine\n")) << output;

    for (const char* name : { "Punchy Drums", "Mine" })
    {
        // A single path is given, and it is the output; no input file is named. The --set after
        // the preset must be accepted along with it.
        ASSERT_EQ (run ({ "render", out.getFullPathName(), "--preset", name, "--set", "link=50" }, output), 0)
            << output;
        EXPECT_TRUE (output.contains ("preset: " + juce::String (name) + "\n")) << output;
        // A plain PCM WAV header takes 44 bytes, so a larger file holds more than a bare header.
        EXPECT_GT (out.getSize(), 44);
    }

    EXPECT_EQ (run ({ "render", out.getFullPathName(), "--preset", "Nothing" }, output), 1);
    EXPECT_TRUE (output.contains ("no preset named \"Nothing\"")) << output;
    out.deleteFile();
}
} // namespace
