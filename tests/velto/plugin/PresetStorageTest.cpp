// User presets, the user's Default preset and the favourites as files in the Documents folder:
// names, file format, rename, delete to the trash, and files that others may have written.

#include "PresetTestProduct.h"

#include "support/MessagePump.h"

#include "velto/storage/UntrustedFile.h"

#include <sys/stat.h>

namespace
{
using namespace velto::test;
using velto::PresetManager;

using PresetStorage = PresetFolders;

// Each row is checked twice: through legalName() alone and through a real save. Where the legal
// name is empty, the save must return false before it makes even the company folder, and the
// current preset must still be Default.
TEST_F (PresetStorage, NamesBecomeFileNamesInsideThePresetFolder)
{
    struct Case
    {
        const char* what;
        juce::String name;
        juce::String file; // empty: the save fails and writes nothing
    };

    // Lengths that test the byte limit rather than the character limit: 115 two-byte characters
    // are 230 bytes and 116 would be 232, while 57 four-byte characters are 228 and 58 would be
    // 232. Together they place the cap on the bare name at 230 or 231 bytes. The extension adds 12
    // more.
    const juce::String e200 = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 200);
    const juce::String e115 = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 115);
    const juce::String emoji = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb9"), 100);
    const juce::String emoji57 = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb9"), 57);

    // Several rows pin the order of the clean-up steps. Characters are removed before leading dots
    // are trimmed, so "../x" becomes "..x" and then "x", and "\t.name" loses its tab first. The
    // cut to 128 characters comes before trailing blanks are trimmed: 127 letters plus " b" is cut
    // to 127 letters and a blank, which leaves 127.
    const Case cases[] = {
        { "plain", "Bright Master", "Bright Master" },
        { "blanks around", "   Bright Master  ", "Bright Master" },
        { "forbidden characters", "a/b\\c:d*e?f\"g<h>i|j#k@l,m;n^o", "abcdefghijklmno" },
        { "parent folder", "../x", "x" },
        { "deeper parent folders", "../../../../etc/passwd", "etcpasswd" },
        { "absolute path", "/tmp/evil", "tmpevil" },
        { "home folder", "~", "~" },
        { "other user's home", "~root", "~root" },
        { "control characters", juce::String ("Tab\tLine\nEnd\r") + juce::String::charToString (0x7f) + "X",
          "TabLineEndX" },
        { "leading dots", "..hidden", "hidden" },
        { "trailing dots and spaces", "name . . .", "name" },
        { "control character before a dot", "\t.name", "name" },
        { "unicode kept", juce::CharPointer_UTF8 ("Z\xc3\xbcrich \xe2\x80\x94 Nacht"),
          juce::CharPointer_UTF8 ("Z\xc3\xbcrich \xe2\x80\x94 Nacht") },
        // 255 bytes with the extension and the temporary name used while writing
        { "two-byte characters", e200, e115 },
        { "four-byte characters", emoji, emoji57 },
        { "cut to 128 characters before a blank", juce::String::repeatedString ("a", 127) + " b",
          juce::String::repeatedString ("a", 127) },
        { "empty", "", "" },
        { "blanks only", "    ", "" },
        { "dots only", " ... ", "" },
        { "forbidden characters only", "///???", "" },
        { "control characters only", "\t\r\n", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The fixture cleans up once per test, not once per row. Without this call the file of the
        // previous row would still be there and the exact folder listing below would fail.
        clean();
        PresetProduct processor;
        auto& presets = processor.presetManager();
        setReal (processor, "level", 5.0f);

        EXPECT_EQ (PresetManager::legalName (c.name), c.file);
        const bool saved = presets.saveUserPreset (c.name, {});
        EXPECT_EQ (saved, c.file.isNotEmpty());

        if (c.file.isEmpty())
        {
            EXPECT_FALSE (root().exists());
            EXPECT_EQ (presets.getCurrentName(), "Default");
            continue;
        }

        // The path is joined as text because getChildFile() treats a name that starts with "~" as
        // an absolute path, so the "~" and "~root" rows would look for the file outside the preset
        // folder.
        const juce::File file (presetFolder().getFullPathName() + "/" + c.file + ".veltopreset");
        EXPECT_LE (file.getFileName().getNumBytesAsUTF8(), 255u);
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
        // Listing the whole tree, and not just looking for the one file, also catches a temporary
        // file left behind or a name that ended up in another subfolder.
        EXPECT_EQ (filesIn (root()).joinIntoString ("|"),
                   "PresetTest|PresetTest/Presets|PresetTest/Presets/" + c.file + ".veltopreset");
        EXPECT_EQ (presets.getCurrentName(), c.file);
        ASSERT_GE (presets.currentIndex(), 0);
        EXPECT_EQ (presets.entries()[(size_t) presets.currentIndex()].file, file);
        // Level was moved to 5 before the save, so this holds only if saving makes the stored
        // values the new reference for the edited mark.
        EXPECT_FALSE (presets.isModified());
    }
}

// Compares the file byte for byte, so a change in attribute order, number format, line ends or the
// savedBy value fails here. The test never sets autoRelease; its value of 1 follows from release
// being at its minimum.
TEST_F (PresetStorage, SavedPresetFileIsExactlyThis)
{
    PresetProduct processor;
    setReal (processor, "level", 3.5f);
    setReal (processor, "mix", 42.0f);
    setReal (processor, "release", 1.0f); // its minimum: stored with automatic release on
    setReal (processor, "bypass", 1.0f);  // never stored

    ASSERT_TRUE (processor.presetManager().saveUserPreset ("Golden", "Warm & <bright>"));

    // JUCE's default XML text format: declaration, CR LF line ends, attributes wrapped at 60.
    const juce::String expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<SNAPSHOT plugin=\"PresetTest\" formatVersion=\"1\" description=\"Warm &amp; &lt;bright&gt;\"\r\n"
        "          savedBy=\"1.0.12\">\r\n"
        "  <PARAM id=\"level\" value=\"3.5\"/>\r\n"
        "  <PARAM id=\"mix\" value=\"42.0\"/>\r\n"
        "  <PARAM id=\"release\" value=\"1.0\"/>\r\n"
        "  <PARAM id=\"autoRelease\" value=\"1\"/>\r\n"
        "</SNAPSHOT>\r\n";
    EXPECT_EQ (bytesOf (presetFolder().getChildFile ("Golden.veltopreset")), expected);

    // The Default preset has the same form without a description.
    ASSERT_TRUE (processor.presetManager().saveCurrentAsDefault());
    // The replacement removes the description, the line break and nine of the ten indenting
    // blanks. The one blank that remains separates savedBy from formatVersion on the same line.
    EXPECT_EQ (bytesOf (defaultFile()),
               expected.replace (" description=\"Warm &amp; &lt;bright&gt;\"\r\n         ", ""));
}

// Saving overwrites silently, unlike renaming, which refuses a name that is taken. The blanks in
// the second name show that the match is made on the legal name, so no second file appears.
TEST_F (PresetStorage, SavingUnderAnExistingNameReplacesTheFile)
{
    PresetProduct processor;
    auto& presets = processor.presetManager();
    setReal (processor, "level", 1.0f);
    ASSERT_TRUE (presets.saveUserPreset ("Mine", "first"));
    setReal (processor, "level", 7.0f);
    ASSERT_TRUE (presets.saveUserPreset ("  Mine ", "second"));

    EXPECT_EQ (filesIn (presetFolder()).joinIntoString ("|"), "Mine.veltopreset");
    const auto index = indexOf (presets, "Mine", false);
    ASSERT_GE (index, 0);
    EXPECT_EQ (presets.entries()[(size_t) index].description, "second");

    // Moves level away from the saved 7 so that the check after load() can pass only if the value
    // really came from the second file.
    setReal (processor, "level", 0.0f);
    ASSERT_TRUE (presets.load (index));
    EXPECT_FLOAT_EQ (real (processor, "level"), 7.0f);
}

TEST_F (PresetStorage, SavingFailsWhenTheFolderCannotBeMade)
{
    // An ordinary file now occupies the path of the preset folder, so the folder cannot be
    // created. The save must then report failure and leave the list at the three factory presets.
    pluginFolder().createDirectory();
    presetFolder().replaceWithText ("a file where the folder should be");

    PresetProduct processor;
    EXPECT_FALSE (processor.presetManager().saveUserPreset ("Mine", {}));
    EXPECT_EQ (processor.presetManager().getCurrentName(), "Default");
    EXPECT_EQ (processor.presetManager().entries().size(), 3u);
}

// A refused rename must change neither the folder nor the current preset. An existing target, an
// unchanged name, a name with nothing legal in it and a factory preset are all refused, and the
// new name goes through the same clean-up as a save, so "  C/D " gives "CD".
TEST_F (PresetStorage, Rename)
{
    struct Case
    {
        const char* what;
        const char* from;
        const char* to;
        bool renamed;
        const char* filesAfter;
    };

    const Case cases[] = {
        { "to a free name", "A", "C", true, "B.veltopreset|C.veltopreset" },
        { "trimmed and made legal", "A", "  C/D ", true, "B.veltopreset|CD.veltopreset" },
        { "onto an existing preset", "A", "B", false, "A.veltopreset|B.veltopreset" },
        { "to the same name", "A", "A", false, "A.veltopreset|B.veltopreset" },
        { "to nothing legal", "A", " .. ", false, "A.veltopreset|B.veltopreset" },
        { "a factory preset", "Warm", "C", false, "A.veltopreset|B.veltopreset" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        clean();
        writePresetFile ("A", presetText ({ { "level", 1.0 } }));
        writePresetFile ("B", presetText ({ { "level", 2.0 } }));
        PresetProduct processor;
        auto& presets = processor.presetManager();

        const auto index = indexOf (presets, c.from, juce::String (c.from) == "Warm");
        ASSERT_GE (index, 0);
        // The preset has to be current before the rename; otherwise the checks below could not
        // show that the current name and index move along with the file.
        ASSERT_TRUE (presets.load (index));

        EXPECT_EQ (presets.renameUserPreset (index, c.to), c.renamed);
        EXPECT_EQ (filesIn (presetFolder()).joinIntoString ("|"), c.filesAfter);

        // The current preset follows its file.
        const auto current = presets.getCurrentName();
        EXPECT_EQ (current, c.renamed ? PresetManager::legalName (c.to) : juce::String (c.from));
        ASSERT_GE (presets.currentIndex(), 0);
        EXPECT_EQ (presets.entries()[(size_t) presets.currentIndex()].name, current);
    }

    PresetProduct processor;
    EXPECT_FALSE (processor.presetManager().renameUserPreset (-1, "X"));
    EXPECT_FALSE (processor.presetManager().renameUserPreset (99, "X"));
}

// Favourites are stored by name, with "U:" for user and "F:" for factory presets, so a rename has
// to rewrite the key too. They are added as B, A, Warm, an unsorted order, so that a key removed
// and appended again, or a sorted list, would show.
TEST_F (PresetStorage, RenamingAFavouriteKeepsItsPlace)
{
    writePresetFile ("A", presetText ({}));
    writePresetFile ("B", presetText ({}));
    PresetProduct processor;
    auto& presets = processor.presetManager();

    presets.setFavourite (indexOf (presets, "B", false), true);
    presets.setFavourite (indexOf (presets, "A", false), true);
    presets.setFavourite (indexOf (presets, "Warm", true), true);
    ASSERT_EQ (bytesOf (favouritesFile()), "U:B\r\nU:A\r\nF:Warm\r\n");

    ASSERT_TRUE (presets.renameUserPreset (indexOf (presets, "A", false), "C"));
    EXPECT_EQ (bytesOf (favouritesFile()), "U:B\r\nU:C\r\nF:Warm\r\n");
    EXPECT_TRUE (presets.isFavourite (indexOf (presets, "C", false)));
}

TEST_F (PresetStorage, DeleteMovesTheFileToTheTrashWithARestoreRecord)
{
    const auto file = writePresetFile ("Old Mix", presetText ({ { "level", 4.0 } }));
    PresetProduct processor;
    auto& presets = processor.presetManager();
    const auto index = indexOf (presets, "Old Mix", false);
    presets.setFavourite (index, true);
    presets.setFavourite (indexOf (presets, "Warm", true), true);
    // Confirms that there is no trash yet, so the deletion below has to create it along with its
    // "files" and "info" folders.
    ASSERT_FALSE (velto::Trash::getHomeTrash().exists());

    // The time is taken before and after the deletion because the exact second is unknown.
    // Year-first dates of fixed width sort as text in order of time, so plain string comparison is
    // enough, and equal seconds pass.
    const auto before = juce::Time::getCurrentTime();
    ASSERT_TRUE (presets.deleteUserPreset (index));

    EXPECT_FALSE (file.exists());
    EXPECT_EQ (indexOf (presets, "Old Mix", false), -1);
    EXPECT_EQ (bytesOf (favouritesFile()), "F:Warm\r\n");

    const auto trash = velto::Trash::getHomeTrash();
    EXPECT_EQ (filesIn (trash).joinIntoString ("|"),
               "files|files/Old Mix.veltopreset|info|info/Old Mix.veltopreset.trashinfo");
    EXPECT_TRUE (trash.getChildFile ("files/Old Mix.veltopreset").loadFileAsString().contains ("\"level\""));

    const auto record =
        juce::StringArray::fromLines (trash.getChildFile ("info/Old Mix.veltopreset.trashinfo").loadFileAsString());
    ASSERT_EQ (record.size(), 4); // three lines, each ended by a line feed
    EXPECT_EQ (record[0], "[Trash Info]");
    ASSERT_TRUE (record[1].startsWith ("Path=/"));
    // Skips the five characters of "Path="; the 13 further down skip "DeletionDate=". The path is
    // percent-encoded with its slashes kept, so a blank reads "%20", and decoding must give back
    // the original path exactly.
    const auto path = record[1].substring (5);
    EXPECT_TRUE (path.contains ("/Quorvin%20Engineering/PresetTest/Presets/Old%20Mix.veltopreset")) << path;
    EXPECT_EQ (juce::URL::removeEscapeChars (path), file.getFullPathName());
    ASSERT_TRUE (record[2].startsWith ("DeletionDate="));
    const auto date = record[2].substring (13);
    const auto after = juce::Time::getCurrentTime();
    EXPECT_TRUE (date.length() == 19 && date.containsOnly ("0123456789-T:") && date[4] == '-' && date[10] == 'T'
                 && date[13] == ':')
        << date;
    EXPECT_GE (date, before.formatted ("%Y-%m-%dT%H:%M:%S"));
    EXPECT_LE (date, after.formatted ("%Y-%m-%dT%H:%M:%S"));
    EXPECT_EQ (record[3], "");

    // A deleted current preset stays named but is never edited.
    EXPECT_FALSE (presets.isModified());
}

// After its file is deleted, the current preset keeps its name but has no entry, so currentIndex()
// is -1. Callers must check for that before they index entries().
TEST_F (PresetStorage, DeleteKeepsTheNameAndNeverDeletesForGood)
{
    PresetProduct processor;
    auto& presets = processor.presetManager();
    ASSERT_TRUE (presets.saveUserPreset ("Twice", {}));
    ASSERT_TRUE (presets.load (indexOf (presets, "Twice", false)));
    ASSERT_TRUE (presets.deleteUserPreset (indexOf (presets, "Twice", false)));
    EXPECT_EQ (presets.getCurrentName(), "Twice");
    EXPECT_EQ (presets.currentIndex(), -1);

    // A second file of the same name lands beside the first one in the trash.
    ASSERT_TRUE (presets.saveUserPreset ("Twice", {}));
    ASSERT_TRUE (presets.deleteUserPreset (indexOf (presets, "Twice", false)));
    EXPECT_EQ (filesIn (velto::Trash::getHomeTrash().getChildFile ("files")).joinIntoString ("|"),
               "Twice.2.veltopreset|Twice.veltopreset");

    // Where no trash can be made, the file stays.
    velto::Trash::getHomeTrash().deleteRecursively();
    // With a plain file at the path of the trash, its subfolders cannot be made. Deletion must
    // then fail and keep both the file and its list entry, not fall back to removing the preset
    // permanently.
    velto::Trash::getHomeTrash().replaceWithText ("not a folder");
    ASSERT_TRUE (presets.saveUserPreset ("Kept", {}));
    EXPECT_FALSE (presets.deleteUserPreset (indexOf (presets, "Kept", false)));
    EXPECT_TRUE (presetFolder().getChildFile ("Kept.veltopreset").existsAsFile());
    EXPECT_GE (indexOf (presets, "Kept", false), 0);

    // Factory presets and indices out of range are not files.
    EXPECT_FALSE (presets.deleteUserPreset (indexOf (presets, "Warm", true)));
    EXPECT_FALSE (presets.deleteUserPreset (-1));
    // The size of the list is the first index past its end, the edge that an off-by-one range
    // check would let through.
    EXPECT_FALSE (presets.deleteUserPreset ((int) presets.entries().size()));
}

// A factory and a user preset may share a name, so the prefix is what tells them apart: removing
// "F:Gentle" must leave "U:Gentle". An emptied list is written as a single line break; the file is
// not deleted.
TEST_F (PresetStorage, FavouritesFileBytes)
{
    writePresetFile ("Gentle", presetText ({}));
    PresetProduct processor;
    auto& presets = processor.presetManager();
    const auto factory = indexOf (presets, "Gentle", true);
    const auto user = indexOf (presets, "Gentle", false);

    presets.setFavourite (factory, true);
    presets.setFavourite (user, true);
    presets.setFavourite (user, true); // already there: no change
    EXPECT_EQ (bytesOf (favouritesFile()), "F:Gentle\r\nU:Gentle\r\n");
    EXPECT_EQ (presets.favouriteKey (factory), "F:Gentle");
    EXPECT_EQ (presets.favouriteKey (user), "U:Gentle");
    EXPECT_EQ (presets.favouriteKey (-1), "");
    EXPECT_EQ (presets.favouriteKey (99), "");

    presets.setFavourite (factory, false);
    EXPECT_EQ (bytesOf (favouritesFile()), "U:Gentle\r\n");
    presets.setFavourite (user, false);
    EXPECT_EQ (bytesOf (favouritesFile()), "\r\n");

    // Non-ASCII names are stored as UTF-8 without a byte-order mark.
    writePresetFile (juce::CharPointer_UTF8 ("Z\xc3\xbcrich"), presetText ({}));
    // The file was written after the processor had built its list. Without a rescan, indexOf()
    // would return -1 and no favourite would be set.
    presets.rescan();
    presets.setFavourite (indexOf (presets, juce::CharPointer_UTF8 ("Z\xc3\xbcrich"), false), true);
    juce::MemoryBlock data;
    favouritesFile().loadFileAsData (data);
    // Eleven bytes: two for "U:", one for Z, two for the u-umlaut, four for \"rich\" and two for
    // the line end. The raw data is compared, so a byte-order mark at the front would fail.
    EXPECT_EQ (data, juce::MemoryBlock ("U:Z\xc3\xbcrich\r\n", 11));
}

TEST_F (PresetStorage, FavouritesAreReadLeniently)
{
    const char* const texts[] = {
        "F:Warm\r\nU:Mine\r\n",
        "\r\nF:Warm\r\n   \r\n\t\r\nU:Mine",
        "F:Warm\nU:Mine\n\n",
    };

    for (const auto* text : texts)
    {
        SCOPED_TRACE (juce::String (text).replace ("\r", "\\r").replace ("\n", "\\n"));
        clean();
        writePresetFile ("Mine", presetText ({}));
        // The null line-ending argument writes the text unchanged. By default JUCE converts line
        // ends to CR LF, and the third text would no longer test bare line feeds.
        favouritesFile().replaceWithText (text, false, false, nullptr);

        PresetProduct processor;
        auto& presets = processor.presetManager();
        EXPECT_TRUE (presets.isFavourite (indexOf (presets, "Warm", true)));
        EXPECT_TRUE (presets.isFavourite (indexOf (presets, "Mine", false)));
        EXPECT_FALSE (presets.isFavourite (indexOf (presets, "Gentle", true)));
    }
}

// Both instances exist before the first favourite is stored, so neither knows the other's changes
// from its own start. The combined list can arise only if each change reads the file again first;
// writing from memory would drop the other instance's entries.
TEST_F (PresetStorage, TwoInstancesKeepEachOthersFavourites)
{
    PresetProduct first, second;
    auto& a = first.presetManager();
    auto& b = second.presetManager();

    a.setFavourite (indexOf (a, "Warm", true), true);
    b.setFavourite (indexOf (b, "Slow", true), true);
    a.setFavourite (indexOf (a, "Gentle", true), true);
    EXPECT_EQ (bytesOf (favouritesFile()), "F:Warm\r\nF:Slow\r\nF:Gentle\r\n");

    b.setFavourite (indexOf (b, "Warm", true), false);
    EXPECT_EQ (bytesOf (favouritesFile()), "F:Slow\r\nF:Gentle\r\n");

    // The list the browser shows reads them again too.
    a.rescan();
    EXPECT_FALSE (a.isFavourite (indexOf (a, "Warm", true)));
    EXPECT_TRUE (a.isFavourite (indexOf (a, "Slow", true)));
}

// The first processor is destroyed before the second is made, so its values can reach the new
// instance only through the Default file.
TEST_F (PresetStorage, NewInstanceStartsFromTheUsersDefault)
{
    {
        PresetProduct processor;
        EXPECT_FALSE (processor.presetManager().hasUserDefault());
        setReal (processor, "level", -6.0f);
        setReal (processor, "release", 1.0f); // automatic release
        ASSERT_TRUE (processor.presetManager().saveCurrentAsDefault());
        EXPECT_TRUE (processor.presetManager().hasUserDefault());
    }

    PresetProduct processor;
    EXPECT_FLOAT_EQ (real (processor, "level"), -6.0f);
    EXPECT_FLOAT_EQ (real (processor, "mix"), 100.0f);
    EXPECT_NEAR (processor.apvts().getParameter ("release")->getValue(), 0.0f, 1e-6f);
    EXPECT_EQ (processor.presetManager().getCurrentName(), "Default");
    EXPECT_FALSE (processor.presetManager().isModified());

    // JUCE copies parameter values into its state tree later, from the message loop. Letting it
    // run shows that starting from the user's Default leaves no undo step even after that copy,
    // and the state must then hold -6 as well.
    pumpMessages (300);
    EXPECT_FALSE (processor.undoManager().canUndo());
    EXPECT_FLOAT_EQ ((float) processor.apvts().copyState().getChildWithProperty ("id", "level").getProperty ("value"),
                     -6.0f);

    // Cleared: the file goes to the trash and the next instance starts from the defaults.
    ASSERT_TRUE (processor.presetManager().clearUserDefault());
    EXPECT_FALSE (processor.presetManager().hasUserDefault());
    EXPECT_TRUE (velto::Trash::getHomeTrash().getChildFile ("files/Default.veltopreset").existsAsFile());
    EXPECT_FALSE (processor.presetManager().clearUserDefault());

    PresetProduct fresh;
    EXPECT_FLOAT_EQ (real (fresh, "level"), 0.0f);
}

// The root tag differs from the SNAPSHOT that saving writes, yet description and parameters must
// both be read. Rejecting files by their tag would break this.
TEST_F (PresetStorage, ForeignRootTagLoadsNormally)
{
    writePresetFile ("Foreign", presetText ({ { "level", -9.0 }, { "mix", 25.0 } }, "from elsewhere", "PRESET"));
    PresetProduct processor;
    auto& presets = processor.presetManager();
    const auto index = indexOf (presets, "Foreign", false);
    ASSERT_GE (index, 0);
    EXPECT_EQ (presets.entries()[(size_t) index].description, "from elsewhere");

    ASSERT_TRUE (presets.load (index));
    EXPECT_FLOAT_EQ (real (processor, "level"), -9.0f);
    EXPECT_FLOAT_EQ (real (processor, "mix"), 25.0f);
    EXPECT_FALSE (presets.isModified());
}

//==============================================================================
// Files that others may have written.

juce::String oversized()
{
    // Valid preset text padded with blanks to one byte over the limit. XML allows blanks after the
    // root element, so size is the only reason to refuse it. The sum counts characters, which
    // equals bytes only while the text is ASCII.
    const auto body = presetText ({ { "level", 9.0 } });
    return body + juce::String::repeatedString (" ", (int) velto::UntrustedFile::maxBytes + 1 - body.length());
}

// Were the entity expanded, the contents of the other file would turn up in the preset's
// description, which the test expects to be empty.
juce::String withEntity (const juce::File& secret)
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE SNAPSHOT [<!ENTITY secret SYSTEM \"" + secret.getFullPathName()
        + "\">]>\n<SNAPSHOT description=\"&secret;\"><PARAM id=\"level\" value=\"9\"/></SNAPSHOT>\n";
}

struct HostileCase
{
    const char* what;
    // A function rather than a finished string, because this table is initialised before main()
    // runs, and main() is what points the home at a temporary folder. The first case writes a file
    // and must not do so earlier.
    std::function<juce::String()> text;
};

// Each text tries to set level to 9, a value that neither test using the table expects, so a
// partial load would show.
const HostileCase hostileCases[] = {
    { "external entity",
      [] {
          auto secret = documentsFolder().getSiblingFile ("secret.txt");
          secret.replaceWithText ("TOP SECRET");
          return withEntity (secret);
      } },
    { "internal entities",
      [] {
          // The entities expand to very little: b is 4 × 10 = 40 characters and the description
          // twice that, 80. A limit on the expanded size would therefore not be enough to refuse
          // this text.
          return juce::String (
              "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
              "<SNAPSHOT description=\"&b;&b;\"><PARAM id=\"level\" value=\"9\"/></SNAPSHOT>");
      } },
    { "larger than 1 MiB", [] { return oversized(); } },
    { "not XML", [] { return juce::String ("level = 9"); } },
    { "cut short",
      [] {
          return presetText ({ { "level", 9.0 } }).dropLastCharacters (12);
      } },
    { "nested 40,000 deep",
      [] {
          // The tags take 40,000 × (10 + 11) = 840,000 bytes, which is below 1 MiB. The file
          // therefore passes the size limit and has to be refused for its depth.
          return juce::String::repeatedString ("<SNAPSHOT>", 40000) + "<PARAM id=\"level\" value=\"9\"/>"
              + juce::String::repeatedString ("</SNAPSHOT>", 40000);
      } },
};

// A file that cannot be read stays in the list with an empty description, so the user can still
// see it, but load() must return false before it touches any state.
TEST_F (PresetStorage, UnreadablePresetIsListedButLoadsNothing)
{
    for (const auto& c : hostileCases)
    {
        SCOPED_TRACE (c.what);
        clean();
        writePresetFile ("Good", presetText ({ { "level", 2.0 } }));
        writePresetFile ("Bad", c.text());

        PresetProduct processor;
        auto& presets = processor.presetManager();
        const auto bad = indexOf (presets, "Bad", false);
        ASSERT_GE (bad, 0);
        EXPECT_EQ (presets.entries()[(size_t) bad].description, "");

        const auto good = indexOf (presets, "Good", false);
        ASSERT_TRUE (presets.load (good));
        setReal (processor, "mix", 60.0f);
        ASSERT_TRUE (presets.isModified());
        // copyState() makes JUCE move pending parameter changes into the state tree, so the edit
        // to mix enters the undo history before the names are recorded. The same call after the
        // failed load brings out any change that load made; without both, the comparison would
        // depend on timing.
        processor.apvts().copyState();
        const auto undoNames = processor.undoManager().getUndoDescriptions();

        EXPECT_FALSE (presets.load (bad));

        // Nothing moved: parameters, current preset, edited mark, undo history.
        EXPECT_FLOAT_EQ (real (processor, "level"), 2.0f);
        EXPECT_FLOAT_EQ (real (processor, "mix"), 60.0f);
        EXPECT_EQ (presets.getCurrentName(), "Good");
        EXPECT_EQ (presets.currentIndex(), good);
        EXPECT_TRUE (presets.isModified());
        processor.apvts().copyState();
        EXPECT_EQ (processor.undoManager().getUndoDescriptions(), undoNames);

        // A user preset that cannot be read has no reference: it never shows as edited.
        presets.setCurrent (bad, "Bad");
        EXPECT_FALSE (presets.isModified());
    }
}

// Both ways of reading the Default file are covered, the constructor and loadDefault(). Each must
// fall back to the built-in values, and the fallback counts as unedited.
TEST_F (PresetStorage, UnreadableDefaultLeavesTheDefaults)
{
    for (const auto& c : hostileCases)
    {
        SCOPED_TRACE (c.what);
        clean();
        pluginFolder().createDirectory();
        defaultFile().replaceWithText (c.text());

        PresetProduct processor;
        EXPECT_FLOAT_EQ (real (processor, "level"), 0.0f);
        EXPECT_FALSE (processor.undoManager().canUndo());

        setReal (processor, "level", 5.0f);
        processor.presetManager().loadDefault();
        EXPECT_FLOAT_EQ (real (processor, "level"), 0.0f);
        EXPECT_FALSE (processor.presetManager().isModified());
    }
}

// Counterpart to the oversized case: maxBytes itself is accepted and one byte more is refused, so
// the limit is inclusive.
TEST_F (PresetStorage, FileOfExactlyTheLimitIsRead)
{
    const auto body = presetText ({ { "level", 9.0 } });
    writePresetFile ("Big",
                     body + juce::String::repeatedString (" ", (int) velto::UntrustedFile::maxBytes - body.length()));
    ASSERT_EQ (presetFolder().getChildFile ("Big.veltopreset").getSize(), velto::UntrustedFile::maxBytes);

    PresetProduct processor;
    ASSERT_TRUE (processor.presetManager().load (indexOf (processor.presetManager(), "Big", false)));
    EXPECT_FLOAT_EQ (real (processor, "level"), 9.0f);
}

// Opening a pipe for reading waits until something opens it for writing, and /dev/zero never ends,
// so a reader has to check the kind of file first. The test passes whether such entries are left
// out of the list, where indexOf() gives -1, or listed and refused by load().
TEST_F (PresetStorage, SpecialFilesAmongPresetsAreSkippedWithoutBlocking)
{
    presetFolder().createDirectory();
    const auto fifo = presetFolder().getChildFile ("Pipe.veltopreset");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (presetFolder().getChildFile ("Zero.veltopreset"), true));

    PresetProduct processor; // would block on the pipe or read without end from /dev/zero
    auto& presets = processor.presetManager();
    EXPECT_FALSE (presets.load (indexOf (presets, "Pipe", false)));
    EXPECT_FALSE (presets.load (indexOf (presets, "Zero", false)));
}

TEST_F (PresetStorage, OversizedFavouritesFileIsNotRead)
{
    pluginFolder().createDirectory();
    // The valid entry comes first and the file is eight bytes over the limit. Reading only up to
    // the limit would still find Warm, so this shows that an oversized file is rejected as a
    // whole, not cut short.
    favouritesFile().replaceWithText ("F:Warm\r\n"
                                      + juce::String::repeatedString ("x", (int) velto::UntrustedFile::maxBytes));

    PresetProduct processor;
    EXPECT_FALSE (processor.presetManager().isFavourite (indexOf (processor.presetManager(), "Warm", true)));
}
} // namespace
