// The preset list: loading as one undo step, stepping with wrap-around, revert, and the edited
// test against the current preset.

#include "PresetTestProduct.h"

#include "support/MessagePump.h"
#include "support/TestProducts.h"

namespace
{
using namespace velto::test;
using velto::PresetManager;

using PresetList = PresetFolders;

juce::String undoNames (velto::VeltoProcessor& processor)
{
    processor.apvts().copyState(); // settle values the parameter state has not copied yet
    return processor.undoManager().getUndoDescriptions().joinIntoString ("|");
}

juce::String currentName (const PresetManager& presets)
{
    return presets.currentIndex() < 0 ? juce::String ("-") : presets.entries()[(size_t) presets.currentIndex()].name;
}

TEST_F (PresetList, FactoryPresetsThenUserFilesInPathOrder)
{
    writePresetFile ("b", presetText ({}, "second"));
    writePresetFile ("A", presetText ({}, "first"));
    writePresetFile ("c", "not a preset");
    presetFolder().getChildFile ("folder.veltopreset").createDirectory();
    presetFolder().getChildFile ("notes.txt").replaceWithText ("x");

    PresetProduct processor;
    const auto& entries = processor.presetManager().entries();
    juce::StringArray listed;
    for (const auto& e : entries)
        listed.add (e.name + "/" + e.category + "/" + juce::String (e.factoryIndex) + "/" + e.description + "/"
                    + e.file.getFileName());

    EXPECT_EQ (listed.joinIntoString ("|"),
               "Warm/Mix/0/A little louder/|Gentle//1/Half wet/|Slow/Mix/2//|"
               "A/User/-1/first/A.veltopreset|b/User/-1/second/b.veltopreset|"
               "c/User/-1//c.veltopreset");
    EXPECT_EQ (PresetManager::displayCategory (entries[1]), "Factory");
    EXPECT_EQ (PresetManager::displayCategory (entries[0]), "Mix");
}

TEST_F (PresetList, CurrentIndexNamesAListedEntryOrNone)
{
    writePresetFile ("Mine", presetText ({}));
    PresetProduct processor;
    auto& presets = processor.presetManager();
    const auto count = (int) presets.entries().size();

    for (int index = 0; index < count; ++index)
    {
        presets.setCurrent (index, presets.entries()[(size_t) index].name);
        EXPECT_EQ (presets.currentIndex(), index);
        EXPECT_EQ (presets.entryAt (index), &presets.entries()[(size_t) index]);
    }

    for (int index : { -5, -1, count, count + 7 })
    {
        presets.setCurrent (0, "Warm");
        presets.setCurrent (index, "Gone");
        EXPECT_EQ (presets.currentIndex(), -1) << index;
        EXPECT_EQ (presets.entryAt (index), nullptr) << index;
        EXPECT_EQ (presets.getCurrentName(), "Gone");
    }

    // The current preset's file goes away: the list read again has nothing at its old index.
    const auto mine = indexOf (presets, "Mine", false);
    ASSERT_TRUE (presets.load (mine));
    ASSERT_TRUE (presetFolder().getChildFile ("Mine.veltopreset").deleteFile());
    presets.rescan();
    EXPECT_EQ (presets.currentIndex(), -1);
    EXPECT_EQ (presets.entryAt (mine), nullptr);
}

TEST_F (PresetList, LoadIsOneNamedUndoStep)
{
    writePresetFile ("Mine", presetText ({ { "level", -4.0 }, { "mix", 10.0 } }));
    PresetProduct processor;
    auto& presets = processor.presetManager();
    setReal (processor, "level", 7.0f);
    setReal (processor, "release", 300.0f);

    ASSERT_TRUE (presets.load (indexOf (presets, "Gentle", true)));
    EXPECT_FLOAT_EQ (real (processor, "level"), -2.0f);
    EXPECT_FLOAT_EQ (real (processor, "mix"), 50.0f);
    EXPECT_NEAR (real (processor, "release"), 80.0f, 1e-3f); // not named: back to its default
    EXPECT_EQ (presets.getCurrentName(), "Gentle");
    EXPECT_EQ (undoNames (processor), "Load preset");

    ASSERT_TRUE (presets.load (indexOf (presets, "Mine", false)));
    EXPECT_EQ (undoNames (processor), "Load preset|Load preset");

    // One undo takes back every change of the last load; the name is not part of the undo.
    processor.undoManager().undo();
    EXPECT_FLOAT_EQ (real (processor, "level"), -2.0f);
    EXPECT_FLOAT_EQ (real (processor, "mix"), 50.0f);
    processor.undoManager().undo();
    EXPECT_FLOAT_EQ (real (processor, "level"), 7.0f);
    EXPECT_NEAR (real (processor, "release"), 300.0f, 1e-2f);

    presets.loadInit();
    EXPECT_EQ (presets.getCurrentName(), "Init");
    EXPECT_EQ (presets.currentIndex(), -1);
    EXPECT_EQ (undoNames (processor), "Load init");
    EXPECT_FLOAT_EQ (real (processor, "level"), 0.0f);

    setReal (processor, "level", 3.0f);
    presets.loadDefault();
    EXPECT_EQ (presets.getCurrentName(), "Default");
    EXPECT_EQ (undoNames (processor), "Load default|Load init");

    // A load that changes nothing leaves no step.
    presets.loadInit();
    EXPECT_EQ (undoNames (processor), "Load default|Load init");

    EXPECT_FALSE (presets.load (-1));
    EXPECT_FALSE (presets.load ((int) presets.entries().size()));
}

TEST_F (PresetList, AutomaticReleaseInAPresetPutsReleaseAtItsMinimum)
{
    writePresetFile ("Auto", presetText ({ { "release", 200.0 }, { "autoRelease", 1.0 } }));
    writePresetFile ("Manual", presetText ({ { "release", 200.0 }, { "autoRelease", 0.0 } }));
    PresetProduct processor;
    auto& presets = processor.presetManager();

    ASSERT_TRUE (presets.load (indexOf (presets, "Auto", false)));
    EXPECT_NEAR (processor.apvts().getParameter ("release")->getValue(), 0.0f, 1e-6f);

    ASSERT_TRUE (presets.load (indexOf (presets, "Manual", false)));
    EXPECT_NEAR (real (processor, "release"), 200.0f, 1e-2f);

    // Saved with automatic release, a preset loads back unedited.
    setReal (processor, "release", 1.0f);
    ASSERT_TRUE (presets.saveUserPreset ("Saved Auto", {}));
    setReal (processor, "release", 500.0f);
    ASSERT_TRUE (presets.load (indexOf (presets, "Saved Auto", false)));
    EXPECT_NEAR (processor.apvts().getParameter ("release")->getValue(), 0.0f, 1e-6f);
    EXPECT_FALSE (presets.isModified());
}

TEST_F (PresetList, StepWrapsAround)
{
    writePresetFile ("User", presetText ({ { "level", 1.0 } }));

    struct Case
    {
        const char* from; // "-" for no current preset
        int delta;
        const char* to;
    };

    const Case cases[] = {
        { "-", 1, "Warm" },      { "-", -1, "User" },     { "-", 0, "User" },
        { "Warm", 1, "Gentle" }, { "Warm", -1, "User" },  { "User", 1, "Warm" },
        { "User", -1, "Slow" },  { "Gentle", 3, "Warm" }, { "Gentle", -7, "Slow" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " " + juce::String (c.delta));
        PresetProduct processor;
        auto& presets = processor.presetManager();

        if (juce::String (c.from) != "-")
        {
            ASSERT_TRUE (presets.load (indexOf (presets, c.from, juce::String (c.from) != "User")));
        }

        presets.step (c.delta);
        EXPECT_EQ (currentName (presets), juce::String (c.to));
        EXPECT_EQ (presets.getCurrentName(), juce::String (c.to));
    }
}

TEST_F (PresetList, StepPassesOverPresetsThatCannotBeRead)
{
    writePresetFile ("A", presetText ({ { "level", 1.0 } }));
    writePresetFile ("B", "<!DOCTYPE x><SNAPSHOT/>");
    writePresetFile ("C", "broken");
    PresetProduct processor;
    auto& presets = processor.presetManager();

    ASSERT_TRUE (presets.load (indexOf (presets, "A", false)));
    presets.step (1);
    EXPECT_EQ (currentName (presets), "Warm");
    presets.step (-1);
    EXPECT_EQ (currentName (presets), "A");

    // A list of nothing readable stays where it is (this product has no factory presets).
    const auto folder = root().getChildFile ("TestProduct/Presets");
    folder.createDirectory();
    folder.getChildFile ("Only.veltopreset").replaceWithText ("broken");
    PassThroughProduct bare;
    ASSERT_EQ (bare.presetManager().entries().size(), 1u);
    bare.presetManager().step (1);
    bare.presetManager().step (-1);
    EXPECT_EQ (bare.presetManager().currentIndex(), -1);
    EXPECT_EQ (bare.presetManager().getCurrentName(), "Default");
}

TEST_F (PresetList, EditedTest)
{
    struct Case
    {
        const char* what;
        const char* id;
        float normalisedOffset;
        bool edited;
    };

    const Case cases[] = {
        { "as loaded", "level", 0.0f, false },
        { "by 0.1 % of the range", "level", 0.001f, true },
        { "by 0.04 % of the range", "level", 0.0004f, false },
        { "downwards by 0.1 %", "mix", -0.001f, true },
        { "a parameter the preset does not name", "release", 0.001f, true },
        { "bypass only", "bypass", 1.0f, false },
    };

    for (const char* preset : { "Gentle", "Mine", "Default", "Init" })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (preset) + ": " + c.what);
            clean();
            writePresetFile ("Mine", presetText ({ { "level", -3.0 }, { "mix", 70.0 } }));
            {
                PresetProduct maker;
                setReal (maker, "level", 6.0f);
                setReal (maker, "mix", 30.0f);
                ASSERT_TRUE (maker.presetManager().saveCurrentAsDefault());
            }

            PresetProduct processor;
            auto& presets = processor.presetManager();
            const juce::String name (preset);

            if (name == "Default")
                presets.loadDefault();
            else if (name == "Init")
                presets.loadInit();
            else
                ASSERT_TRUE (presets.load (indexOf (presets, name, name == "Gentle")));

            auto* parameter = processor.apvts().getParameter (c.id);
            const auto base = parameter->getValue();
            parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, base + c.normalisedOffset));
            EXPECT_EQ (presets.isModified(), c.edited);
        }
    }
}

TEST_F (PresetList, EditedTestReadsAPresetAsLoadingDoes)
{
    // Values that are not numbers are passed over and the first usable value of an ID counts.
    writePresetFile ("Odd",
                     "<SNAPSHOT><PARAM id=\"level\" value=\"nan\"/><PARAM id=\"level\" value=\"2\"/>"
                     "<PARAM id=\"level\" value=\"5\"/><PARAM id=\"mix\" value=\"loud\"/></SNAPSHOT>");
    PresetProduct processor;
    auto& presets = processor.presetManager();

    ASSERT_TRUE (presets.load (indexOf (presets, "Odd", false)));
    EXPECT_FLOAT_EQ (real (processor, "level"), 2.0f);
    EXPECT_FLOAT_EQ (real (processor, "mix"), 100.0f);
    EXPECT_FALSE (presets.isModified());
}

TEST_F (PresetList, EditedTestFollowsChangesOfTheDefaultFile)
{
    PresetProduct processor;
    auto& presets = processor.presetManager();
    setReal (processor, "level", 5.0f);
    EXPECT_TRUE (presets.isModified()); // the Default state is the parameter defaults

    ASSERT_TRUE (presets.saveCurrentAsDefault());
    EXPECT_FALSE (presets.isModified());

    ASSERT_TRUE (presets.clearUserDefault());
    EXPECT_TRUE (presets.isModified());
}

TEST_F (PresetList, UserPresetNamedLikeAFactoryPreset)
{
    PresetProduct processor;
    auto& presets = processor.presetManager();
    setReal (processor, "level", 11.0f);
    ASSERT_TRUE (presets.saveUserPreset ("Warm", {}));

    const auto user = indexOf (presets, "Warm", false);
    const auto factory = indexOf (presets, "Warm", true);
    EXPECT_EQ (presets.currentIndex(), user);

    // The edited test and revert use the current entry, not the first of that name.
    EXPECT_FALSE (presets.isModified());
    setReal (processor, "level", 2.0f);
    EXPECT_TRUE (presets.isModified());
    presets.revert();
    EXPECT_FLOAT_EQ (real (processor, "level"), 11.0f);
    EXPECT_EQ (presets.currentIndex(), user);

    // Switching to the factory preset of the same name switches the reference with it, and
    // reading the folder again (the browser does, each time it opens) keeps it current.
    ASSERT_TRUE (presets.load (factory));
    EXPECT_FLOAT_EQ (real (processor, "level"), 3.0f);
    EXPECT_FALSE (presets.isModified());
    presets.rescan();
    EXPECT_EQ (presets.currentIndex(), factory);
    EXPECT_FALSE (presets.isModified());
    setReal (processor, "level", 11.0f);
    EXPECT_TRUE (presets.isModified());
    presets.revert();
    EXPECT_FLOAT_EQ (real (processor, "level"), 3.0f);
    EXPECT_EQ (presets.currentIndex(), factory);

    ASSERT_TRUE (presets.load (user));
    EXPECT_FALSE (presets.isModified());
    presets.rescan();
    EXPECT_EQ (presets.currentIndex(), user);

    // Renaming the user preset while the factory preset is current leaves the factory one current.
    ASSERT_TRUE (presets.load (factory));
    ASSERT_TRUE (presets.renameUserPreset (user, "Warmer"));
    EXPECT_EQ (presets.getCurrentName(), "Warm");
    EXPECT_EQ (presets.currentIndex(), factory);
    EXPECT_FALSE (presets.isModified());
}

TEST_F (PresetList, RevertLoadsTheCurrentPresetAgain)
{
    PresetProduct processor;
    auto& presets = processor.presetManager();

    struct Case
    {
        const char* current;
        float levelAfterRevert;
        const char* undoName;
    };

    {
        PresetProduct maker;
        setReal (maker, "level", -7.0f);
        ASSERT_TRUE (maker.presetManager().saveCurrentAsDefault());
    }

    const Case cases[] = {
        { "Gentle", -2.0f, "Load preset" },
        { "Init", 0.0f, "Load init" },
        { "Default", -7.0f, "Load default" },
        { "Gone", -7.0f, "Load default" }, // a preset that no longer exists
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.current);
        const auto index = indexOf (presets, c.current, true);
        presets.setCurrent (index, c.current);
        setReal (processor, "level", 20.0f);
        processor.undoManager().clearUndoHistory();

        presets.revert();
        EXPECT_FLOAT_EQ (real (processor, "level"), c.levelAfterRevert);
        EXPECT_EQ (undoNames (processor), c.undoName);
        EXPECT_FALSE (presets.isModified());
    }
}

TEST_F (PresetList, ChangeMessages)
{
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };

    PresetProduct processor;
    auto& presets = processor.presetManager();
    Counter counter;
    presets.addChangeListener (&counter);

    const std::pair<const char*, std::function<void()>> operations[] = {
        { "load", [&] { presets.load (0); } },
        { "load default", [&] { presets.loadDefault(); } },
        { "load init", [&] { presets.loadInit(); } },
        { "favourite", [&] { presets.setFavourite (0, true); } },
        { "save", [&] { presets.saveUserPreset ("New", {}); } },
        { "rescan", [&] { presets.rescan(); } },
    };

    for (const auto& [what, operation] : operations)
    {
        SCOPED_TRACE (what);
        pumpMessages (20);
        counter.count = 0;
        operation();
        pumpMessages (50);
        EXPECT_GE (counter.count, 1);
    }

    // No change, no message.
    pumpMessages (20);
    counter.count = 0;
    presets.setFavourite (0, true);
    pumpMessages (50);
    EXPECT_EQ (counter.count, 0);

    presets.removeChangeListener (&counter);
}

TEST_F (PresetList, StickyParametersKeepTheirValues)
{
    struct StickyProduct : velto::VeltoProcessor
    {
        StickyProduct() : VeltoProcessor (layout(), "PresetTest", { { "Loud", "", { { "level", 6.0f } }, "" } }) {}

        static juce::AudioProcessorValueTreeState::ParameterLayout layout()
        {
            juce::AudioProcessorValueTreeState::ParameterLayout l;
            l.add (velto::params::decibels ("level", "Level", -24.0f, 24.0f, 0.0f, 0.0f));
            l.add (velto::params::fixedToggle ("levelMatch", "Level Match", false));
            return l;
        }

        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        void prepareEffect (double, int) override {}
        void processEffect (juce::AudioBuffer<float>&, const juce::AudioBuffer<float>*) override {}
    };

    StickyProduct processor;
    setNormalised (processor, "levelMatch", 1.0f);

    for (const auto& load : std::vector<std::function<void()>> { [&] { processor.presetManager().load (0); },
                                                                 [&] { processor.presetManager().loadDefault(); },
                                                                 [&] { processor.presetManager().loadInit(); } })
    {
        load();
        EXPECT_EQ (processor.apvts().getParameter ("levelMatch")->getValue(), 1.0f);
    }
}
} // namespace
