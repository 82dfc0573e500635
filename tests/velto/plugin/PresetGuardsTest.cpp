// Names the browser keeps for itself, finding a user preset by its file, and the edited test on a
// current preset whose file no longer parses.

#include "PresetTestProduct.h"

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
} // namespace
