// Names the browser keeps for itself, finding a user preset by its file, the edited test on a
// current preset whose file no longer parses, and blocks in a file that declare more than they hold.

#include "PresetTestProduct.h"

#include "velto/plugin/PresetLoader.h"

namespace
{
using namespace velto;
using namespace velto::test;

using PresetGuards = PresetFolders;

TEST_F (PresetGuards, BrowserNamesAreRefusedForSaveAndRename)
{
    PresetProduct p;
    auto& presets = p.presetManager();

    for (const char* name : { "Default", "default", "INIT", "  Init  ", "Init\t" })
    {
        EXPECT_TRUE (PresetManager::isReservedName (name)) << name;
        EXPECT_FALSE (presets.saveUserPreset (name, {})) << name;
    }

    for (const char* name : { "Defaults", "Init 2", "My Default" })
        EXPECT_FALSE (PresetManager::isReservedName (name)) << name;

    ASSERT_TRUE (presets.saveUserPreset ("Mine", {}));
    const auto file = presetFolder().getChildFile ("Mine.veltopreset");
    const int index = presets.indexOfFile (file);
    ASSERT_GE (index, 0);
    EXPECT_FALSE (presets.renameUserPreset (index, "default"));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (presets.indexOfFile (presetFolder().getChildFile ("Other.veltopreset")), -1);
}

TEST_F (PresetGuards, AnUnreadableCurrentPresetIsNotReadAgainUntilARescan)
{
    PresetProduct p;
    auto& presets = p.presetManager();
    const auto file = writePresetFile ("Shaky", presetText ({ { "level", 0.0 } }));
    presets.rescan();
    ASSERT_TRUE (presets.load (indexOf (presets, "Shaky", false)));
    ASSERT_FALSE (presets.isModified());

    // The file breaks; the next rescan makes the edited test read it again, and fail.
    file.replaceWithText ("<SNAPSHOT><PARAM id=\"level\"");
    presets.rescan();
    EXPECT_FALSE (presets.isModified());

    // A repaired file with other values is not seen by the edited test until the next rescan:
    // the failure is remembered instead of reading the file on every check.
    file.replaceWithText (presetText ({ { "level", 12.0 } }));
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE (presets.isModified());

    presets.rescan();
    EXPECT_TRUE (presets.isModified());
}

TEST_F (PresetGuards, BlocksDeclaringMoreBytesThanTheirDigitsHoldAreDropped)
{
    // JUCE would allocate the count before the '.' before decoding: "-5" as nearly 2^64 bytes.
    const auto text = juce::String (R"(<SNAPSHOT base64:note="-5.AAAA" base64:tone="3.AAAA">)")
        + R"(<PARAM id="level" base64:value="1500000000.AAAA" value="6"/><PARAM id="mix" value="40"/></SNAPSHOT>)";
    const auto file = writePresetFile ("Night Drive", text);

    const auto tree = PresetLoader::readTree (file);
    ASSERT_TRUE (tree.isValid());
    EXPECT_FALSE (tree.hasProperty ("note"));
    EXPECT_EQ (tree.getProperty ("tone").getBinaryData()->getSize(), 3u);
    EXPECT_EQ (tree.getChild (0).getProperty ("value").toString(), "6");

    // Loaded from the browser, and as the user's Default preset by a new instance.
    PresetProduct p;
    auto& presets = p.presetManager();
    presets.rescan();
    ASSERT_TRUE (presets.load (indexOf (presets, "Night Drive", false)));
    EXPECT_FLOAT_EQ (real (p, "level"), 6.0f);
    EXPECT_FLOAT_EQ (real (p, "mix"), 40.0f);

    ASSERT_TRUE (file.copyFileTo (defaultFile()));
    PresetProduct fresh;
    EXPECT_FLOAT_EQ (real (fresh, "level"), 6.0f);
    EXPECT_FLOAT_EQ (real (fresh, "mix"), 40.0f);
}
} // namespace
