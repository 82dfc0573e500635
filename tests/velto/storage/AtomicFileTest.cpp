#include "velto/storage/AtomicFile.h"

#include "support/FileSizeLimit.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using velto::AtomicFile;

class AtomicFileTest : public ScratchFolderTest
{
protected:
    AtomicFileTest() : ScratchFolderTest ("velto-atomic-test") {}

    juce::File target = folder.getChildFile ("settings.xml");
};
} // namespace

TEST_F (AtomicFileTest, ReplacesTheWholeFileAndLeavesNothingBeside)
{
    juce::String error;
    ASSERT_TRUE (AtomicFile::replaceWithText (target, "first", error)) << error;
    ASSERT_TRUE (AtomicFile::replaceWithText (target, "second, longer", error)) << error;
    EXPECT_EQ (target.loadFileAsString(), "second, longer");
    EXPECT_EQ (contents(), juce::StringArray ("settings.xml"));

    ASSERT_TRUE (AtomicFile::replaceWithData (target, nullptr, 0, error)) << error;
    EXPECT_EQ (target.getSize(), 0);
}

TEST_F (AtomicFileTest, AFailingWriteKeepsTheOldFileAndSaysWhy)
{
    const auto old = juce::String::repeatedString ("old content\n", 100);
    ASSERT_TRUE (target.replaceWithText (old, false, false, "\n"));

    const std::pair<const char*, size_t> cases[] = {
        { "in the buffer's last flush", 3000 },
        { "in a large direct write", 200000 },
    };

    for (const auto& [name, size] : cases)
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock data (size, true);
        juce::String error;
        bool written = true;
        {
            velto::test::FileSizeLimit limit (2000);
            written = AtomicFile::replaceWithData (target, data.getData(), data.getSize(), error);
        }

        EXPECT_FALSE (written);
        EXPECT_TRUE (error.contains (target.getFullPathName())) << error;
        EXPECT_EQ (target.loadFileAsString(), old);
        EXPECT_EQ (contents(), juce::StringArray ("settings.xml"));
    }
}

TEST_F (AtomicFileTest, AnAbandonedWriteChangesNothing)
{
    ASSERT_TRUE (target.replaceWithText ("old"));
    juce::String error;
    EXPECT_FALSE (AtomicFile::replace (
        target,
        [] (juce::OutputStream& out) {
            out << "partial";
            return false;
        },
        error));
    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_EQ (contents(), juce::StringArray ("settings.xml"));
}

TEST_F (AtomicFileTest, KeepsPermissionsAndFollowsLinks)
{
    ASSERT_TRUE (target.replaceWithText ("old"));
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0640), 0);
    const auto link = folder.getChildFile ("link.xml");
    ASSERT_TRUE (target.createSymbolicLink (link, true));

    juce::String error;
    ASSERT_TRUE (AtomicFile::replaceWithText (link, "new", error)) << error;
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (target.loadFileAsString(), "new");

    struct stat info;
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0640u);
}

TEST_F (AtomicFileTest, RefusesWhatItMayNotReplace)
{
    const auto directory = folder.getChildFile ("a folder");
    ASSERT_TRUE (directory.createDirectory());

    juce::String error;
    EXPECT_FALSE (AtomicFile::replaceWithText (directory, "x", error));
    EXPECT_TRUE (directory.isDirectory());
    EXPECT_FALSE (AtomicFile::replaceWithText (folder.getChildFile ("missing/file.txt"), "x", error));

    if (! velto::test::permissionsApply())
        GTEST_SKIP() << "write protection does not stop root";

    ASSERT_TRUE (target.replaceWithText ("protected"));
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0444), 0);
    EXPECT_FALSE (AtomicFile::replaceWithText (target, "x", error));
    EXPECT_TRUE (error.contains ("write-protected")) << error;
    EXPECT_EQ (target.loadFileAsString(), "protected");
}

TEST_F (AtomicFileTest, ATemporaryNameOfItsOwnLeavesRoomForNamesAtTheLimit)
{
    // 255 bytes, the longest name a Linux file system takes.
    auto name = juce::String ("Settings kept for the studio in the back room, the one with the old console and "
                              "the window onto the courtyard, written after every session so the next engineer "
                              "finds the room as it was left at the end of the day by whoever used it last, monitor "
                              "levels and all ");
    name = name.substring (0, 251) + ".xml";
    ASSERT_EQ ((int) name.getNumBytesAsUTF8(), 255);
    const auto longTarget = folder.getChildFile (name);

    for (const char* text : { "first", "second" })
    {
        juce::String error;
        ASSERT_TRUE (AtomicFile::replace (
            longTarget,
            [text] (juce::OutputStream& out) {
                out << text;
                return true;
            },
            error, juce::TemporaryFile::useHiddenFile, "settings.xml"))
            << error;
        EXPECT_EQ (longTarget.loadFileAsString(), text);
        EXPECT_EQ (contents(), juce::StringArray (name));
    }
}
