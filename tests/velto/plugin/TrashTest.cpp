// The freedesktop home trash: where it is, the restore record, free names, and never a delete
// for good.

#include "velto/plugin/Trash.h"

#include "support/PresetFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>

namespace
{
using velto::Trash;

// Gives each test an empty working folder and a temporary home without a trash, so that the free
// names Trash picks depend on what the test itself moved. makeFile() supplies files to trash and
// trashed() lists what arrived.
class TrashTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto home = velto::test::temporaryHome();
        ASSERT_TRUE (Trash::getHomeTrash().isAChildOf (home));
        folder = home.getChildFile ("trash-test");
        folder.deleteRecursively();
        folder.createDirectory();
        Trash::getHomeTrash().deleteRecursively();
    }

    void TearDown() override
    {
        folder.deleteRecursively();
        Trash::getHomeTrash().deleteRecursively();
    }

    juce::File makeFile (const juce::String& name, const juce::String& text = "content")
    {
        auto file = juce::File (folder.getFullPathName() + "/" + name);
        // appendText() adds to a file that is already there, so one of the same name has to go
        // first.
        file.deleteFile();
        file.appendText (text); // written in place: no temporary name that could be too long
        return file;
    }

    // Names in one folder of the trash, "files" or "info", sorted by character code since a
    // directory listing has no fixed order. A folder that does not exist gives an empty list.
    static juce::StringArray trashed (const char* sub)
    {
        juce::StringArray names;
        for (const auto& f : Trash::getHomeTrash().getChildFile (sub).findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    juce::File folder;
};

// Sets an environment variable for one scope.
struct ScopedEnvironment
{
    // A null value removes the variable for the scope. The name is kept as a pointer, so its text
    // must outlive the object; the tests pass literals.
    ScopedEnvironment (const char* n, const char* value) : name (n)
    {
        // Copied before the change, as setenv() and unsetenv() may invalidate the text getenv()
        // returned.
        if (const char* old = std::getenv (name))
            previous = old;
        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        if (previous)
            setenv (name, previous->c_str(), 1);
        else
            unsetenv (name);
    }

    const char* name;
    // Empty if the variable was not set before. That differs from a variable set to an empty text,
    // so the destructor can unset the one and write back the other.
    std::optional<std::string> previous;
};

TEST (Trash, PathEncoding)
{
    // The slash stays as the separator, and what is encoded goes byte by byte in UTF-8: the u with
    // two dots is the bytes C3 BC and becomes %C3%BC.
    const std::pair<juce::String, juce::String> cases[] = {
        { "/plain/Name-1_2.3~x", "/plain/Name-1_2.3~x" },
        { "/a b/c%d", "/a%20b/c%25d" },
        { "/x/#?&+=;,:@!*'()\"", "/x/%23%3F%26%2B%3D%3B%2C%3A%40%21%2A%27%28%29%22" },
        { juce::CharPointer_UTF8 ("/Z\xc3\xbcrich/\xf0\x9f\x8e\xb9"), "/Z%C3%BCrich/%F0%9F%8E%B9" },
        { "/line\nbreak", "/line%0Abreak" },
    };

    for (const auto& [path, encoded] : cases)
    {
        EXPECT_EQ (Trash::encodePath (path), encoded);
        // Decoding must give the path back. removeEscapeChars() reads a bare "+" as a space, so
        // the third case holds only because a plus sign is written as %2B.
        EXPECT_EQ (juce::URL::removeEscapeChars (encoded), path);
    }
}

TEST (Trash, HomeTrashFollowsXdgDataHome)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    {
        ScopedEnvironment unset ("XDG_DATA_HOME", nullptr);
        EXPECT_EQ (Trash::getHomeTrash(), home.getChildFile (".local/share/Trash"));
    }
    {
        ScopedEnvironment set ("XDG_DATA_HOME", home.getChildFile ("data").getFullPathName().toRawUTF8());
        EXPECT_EQ (Trash::getHomeTrash(), home.getChildFile ("data/Trash"));
    }
    {
        ScopedEnvironment relative ("XDG_DATA_HOME", "relative/data"); // ignored, as the standard says
        EXPECT_EQ (Trash::getHomeTrash(), home.getChildFile (".local/share/Trash"));
    }
}

TEST_F (TrashTest, FilesOfTheSameNameGetFreeNames)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (Trash::moveToTrash (makeFile ("Mix.veltopreset", "take " + juce::String (i))));

    // The number goes before the extension and starts at 2. "2" sorts before "v", so the plain
    // name comes last in the list.
    EXPECT_EQ (trashed ("files").joinIntoString ("|"), "Mix.2.veltopreset|Mix.3.veltopreset|Mix.veltopreset");
    EXPECT_EQ (trashed ("info").joinIntoString ("|"),
               "Mix.2.veltopreset.trashinfo|Mix.3.veltopreset.trashinfo|Mix.veltopreset.trashinfo");
    EXPECT_EQ (Trash::getHomeTrash().getChildFile ("files/Mix.3.veltopreset").loadFileAsString(), "take 2");

    // Every record points back at the same original place.
    for (const auto& record : trashed ("info"))
        EXPECT_TRUE (Trash::getHomeTrash()
                         .getChildFile ("info/" + record)
                         .loadFileAsString()
                         .contains ("\nPath=" + Trash::encodePath (folder.getFullPathName()) + "/Mix.veltopreset\n"));

    // A file left in "files" without its record is not overwritten either.
    Trash::getHomeTrash().getChildFile ("info/Mix.veltopreset.trashinfo").deleteFile();
    // "Mix.veltopreset" has no record now but its file remains, and 2 and 3 are taken in both
    // folders, so the next free name is 4.
    ASSERT_TRUE (Trash::moveToTrash (makeFile ("Mix.veltopreset", "take 3")));
    EXPECT_EQ (Trash::getHomeTrash().getChildFile ("files/Mix.veltopreset").loadFileAsString(), "take 0");
    EXPECT_EQ (Trash::getHomeTrash().getChildFile ("files/Mix.4.veltopreset").loadFileAsString(), "take 3");
}

TEST_F (TrashTest, LongNamesAreShortenedToFitTheRecord)
{
    // 243 characters and the 12 of ".veltopreset" make 255, the usual limit of a file name. Adding
    // the 10 of ".trashinfo" would make 265, so the trashed name has to shrink to 245.
    const auto stem = juce::String::repeatedString ("n", 243);
    const auto file = makeFile (stem + ".veltopreset"); // 255 bytes: the record's name would not fit
    ASSERT_TRUE (file.existsAsFile());

    ASSERT_TRUE (Trash::moveToTrash (file));
    EXPECT_FALSE (file.exists());

    const auto records = trashed ("info");
    ASSERT_EQ (records.size(), 1);
    EXPECT_EQ (records[0].getNumBytesAsUTF8(), 255u);
    EXPECT_EQ (trashed ("files")[0] + ".trashinfo", records[0]);
    EXPECT_TRUE (Trash::getHomeTrash()
                     .getChildFile ("info/" + records[0])
                     .loadFileAsString()
                     .contains ("/" + stem + ".veltopreset\n"));
}

TEST_F (TrashTest, WhatCannotBeTrashedStaysWhereItIs)
{
    EXPECT_FALSE (Trash::moveToTrash (folder.getChildFile ("missing")));
    EXPECT_FALSE (Trash::moveToTrash (folder)); // folders are not taken

    // A trash that cannot be made.
    const auto file = makeFile ("Keep.veltopreset");
    Trash::getHomeTrash().getParentDirectory().createDirectory();
    Trash::getHomeTrash().replaceWithText ("not a folder");
    EXPECT_FALSE (Trash::moveToTrash (file));
    EXPECT_TRUE (file.existsAsFile());

    // A record that cannot be written.
    Trash::getHomeTrash().deleteFile();
    Trash::getHomeTrash().getChildFile ("files").createDirectory();
    Trash::getHomeTrash().getChildFile ("info").replaceWithText ("not a folder");
    EXPECT_FALSE (Trash::moveToTrash (file));
    EXPECT_TRUE (file.existsAsFile());
    // A move without its record would leave a file here that nothing can put back in its place.
    EXPECT_TRUE (trashed ("files").isEmpty());
}

TEST_F (TrashTest, MissingFoldersAreCreatedForTheOwnerOnly)
{
    Trash::getHomeTrash().getParentDirectory().deleteRecursively();
    ASSERT_TRUE (Trash::moveToTrash (makeFile ("a.txt")));

    for (const char* sub : { "", "files", "info" })
    {
        struct stat info;
        const auto path = Trash::getHomeTrash().getChildFile (sub).getFullPathName();
        ASSERT_EQ (::stat (path.toRawUTF8(), &info), 0) << path;
        // The mask drops the file type bits. A folder made with default rights under the common
        // umask 022 would show 0755 here.
        EXPECT_EQ (info.st_mode & 0777, 0700u) << path;
    }
}
} // namespace
