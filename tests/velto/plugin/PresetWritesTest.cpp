// The files the preset code owns (favourites, user presets, the Default preset) are replaced as a
// whole or not at all, and favourites are never written over a file that could not be read.

#include "PresetTestProduct.h"

#include "support/FileSizeLimit.h"

#include "velto/storage/UntrustedFile.h"

#include <sys/stat.h>

namespace
{
using namespace velto::test;

using PresetWrites = PresetFolders;

TEST_F (PresetWrites, FavouritesThatCannotBeReadAreNeverWrittenOver)
{
    struct Case
    {
        const char* what;
        std::function<void()> make; // puts an unreadable favourites file in place
        bool needsPermissions;
    };

    const auto oversized = "F:Slow\r\n" + juce::String::repeatedString ("x", (int) velto::UntrustedFile::maxBytes);

    const Case cases[] = {
        { "larger than the cap", [&] { favouritesFile().replaceWithText (oversized); }, false },
        { "a folder in its place", [] { favouritesFile().createDirectory(); }, false },
        { "not readable",
          [] {
              favouritesFile().replaceWithText ("F:Slow\r\n");
              ::chmod (favouritesFile().getFullPathName().toRawUTF8(), 0200);
          },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (c.needsPermissions && ! permissionsApply())
            continue; // root reads everything

        clean();
        pluginFolder().createDirectory();
        c.make();
        const auto before = favouritesFile().isDirectory() ? juce::String ("folder") : bytesOf (favouritesFile());

        PresetProduct processor;
        auto& presets = processor.presetManager();
        const auto warm = indexOf (presets, "Warm", true);

        presets.setFavourite (warm, true);
        presets.saveFavourites();
        EXPECT_FALSE (presets.isFavourite (warm));
        EXPECT_EQ (favouritesFile().isDirectory() ? juce::String ("folder") : bytesOf (favouritesFile()), before);

        // Renaming and deleting a user preset leave the file alone too.
        ASSERT_TRUE (presets.saveUserPreset ("Mine", {}));
        ASSERT_TRUE (presets.renameUserPreset (indexOf (presets, "Mine", false), "Yours"));
        ASSERT_TRUE (presets.deleteUserPreset (indexOf (presets, "Yours", false)));
        EXPECT_EQ (favouritesFile().isDirectory() ? juce::String ("folder") : bytesOf (favouritesFile()), before);

        if (c.needsPermissions)
            ::chmod (favouritesFile().getFullPathName().toRawUTF8(), 0600);
    }
}

TEST_F (PresetWrites, AFailingWriteLeavesTheOldFile)
{
    struct Case
    {
        const char* what;
        juce::File (*file)();
        std::function<bool (velto::PresetManager&)> write; // writes something longer than before
    };

    const Case cases[] = {
        { "favourites", [] { return favouritesFile(); },
          [] (velto::PresetManager& presets) {
              presets.setFavourite (indexOf (presets, "Gentle", true), true);
              return presets.isFavourite (indexOf (presets, "Gentle", true));
          } },
        { "user preset", [] { return presetFolder().getChildFile ("Mine.veltopreset"); },
          [] (velto::PresetManager& presets) { return presets.saveUserPreset ("Mine", "a longer description"); } },
        { "Default preset", [] { return defaultFile(); },
          [] (velto::PresetManager& presets) { return presets.saveCurrentAsDefault(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        clean();
        PresetProduct processor;
        auto& presets = processor.presetManager();
        presets.setFavourite (indexOf (presets, "Warm", true), true);
        ASSERT_TRUE (presets.saveUserPreset ("Mine", {}));
        ASSERT_TRUE (presets.saveCurrentAsDefault());

        setReal (processor, "level", -12.5f); // longer preset files than those saved
        const auto before = bytesOf (c.file());
        ASSERT_TRUE (before.isNotEmpty());

        {
            // Every write past this size fails, as on a full disk.
            const FileSizeLimit limit ((rlim_t) before.getNumBytesAsUTF8());
            EXPECT_FALSE (c.write (presets));
        }

        EXPECT_EQ (bytesOf (c.file()), before);
        EXPECT_EQ (filesIn (pluginFolder()).joinIntoString ("|"),
                   "Default.veltopreset|Favourites.txt|Presets|Presets/Mine.veltopreset");

        // With room again the same write goes through.
        EXPECT_TRUE (c.write (presets));
        EXPECT_NE (bytesOf (c.file()), before);
    }
}
} // namespace
