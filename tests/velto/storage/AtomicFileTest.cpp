/*
 * Checks that replacing a file either puts the whole new content in place or leaves the old file
 * as it was, with no stray file beside it. The tests write through a text, a memory block or a
 * writer callback, then read the target back and compare the folder's listing. Failures are
 * brought on by a file size limit, a callback that answers false, missing permissions or a name
 * that is too long. Two tests also look at the folder from inside the callbacks, since the end
 * result alone would not show a temporary file.
 */
#include "velto/storage/AtomicFile.h"

#include "support/FileSizeLimit.h"
#include "support/ScratchFolder.h"
#include "support/UnnamedFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using velto::AtomicFile;

class AtomicFileTest : public ScratchFolderTest
{
protected:
    AtomicFileTest() : ScratchFolderTest ("velto-atomic-test") {}

    // Built from the base class's folder, which is initialised first. It is only a path: a test
    // that needs an old file has to write one itself.
    juce::File target = folder.getChildFile ("settings.xml");
};
} // namespace

TEST_F (AtomicFileTest, ReplacesTheWholeFileAndLeavesNothingBeside)
{
    juce::String error;
    // The first call finds no file and creates it, the second replaces 5 bytes with 14, so
    // creating and replacing are both covered.
    ASSERT_TRUE (AtomicFile::replaceWithText (target, "first", error)) << error;
    ASSERT_TRUE (AtomicFile::replaceWithText (target, "second, longer", error)) << error;
    EXPECT_EQ (target.loadFileAsString(), "second, longer");
    EXPECT_EQ (contents(), juce::StringArray ("settings.xml"));

    // A null pointer goes with a size of zero: the target is emptied, neither deleted nor refused.
    ASSERT_TRUE (AtomicFile::replaceWithData (target, nullptr, 0, error)) << error;
    EXPECT_EQ (target.getSize(), 0);
}

TEST_F (AtomicFileTest, AFailingWriteKeepsTheOldFileAndSaysWhy)
{
    const auto old = juce::String::repeatedString ("old content\n", 100);
    // The "\n" keeps JUCE from turning line ends into its default "\r\n", which would make the
    // comparison with old fail. At 1200 bytes the old file is below the limit of 2000 set further
    // down.
    ASSERT_TRUE (target.replaceWithText (old, false, false, "\n"));

    // Both sizes exceed the limit of 2000, but the error surfaces at different moments: small data
    // may sit in a buffer until it is flushed, while large data fails as it is written.
    const std::pair<const char*, size_t> cases[] = {
        { "in the buffer's last flush", 3000 },
        { "in a large direct write", 200000 },
    };

    for (const auto& [name, size] : cases)
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock data (size, true);
        juce::String error;
        // Starts as true so that the check for false can only pass on the call's own answer. The
        // inner block ends the limit object's life before the checks read files or print.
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
    // The writer has already put bytes into the stream when it returns false, so its answer, not
    // the absence of output, has to stop the replacement.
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
    // The link is made at link.xml and points to the target; true lets it overwrite a file already
    // there.
    ASSERT_TRUE (target.createSymbolicLink (link, true));

    juce::String error;
    ASSERT_TRUE (AtomicFile::replaceWithText (link, "new", error)) << error;
    // Renaming a new file onto the link's own path would turn the link into a plain file and leave
    // the target with "old". Both checks together show that the link was resolved first.
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (target.loadFileAsString(), "new");

    struct stat info;
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits that st_mode also carries and keeps the permission bits. A
    // freshly made file would not have 0640 under the common umask of 022, so the mode must come
    // from the old file.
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

    // Root may write whatever the mode bits say, so the rest would fail for it. The skip returns
    // from the test, which is why the checks that hold for root as well stand above it.
    if (! velto::test::permissionsApply())
        GTEST_SKIP() << "write protection does not stop root";

    ASSERT_TRUE (target.replaceWithText ("protected"));
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0444), 0);
    // A rename needs write permission on the folder, not on the file it replaces, so the system
    // alone would let this through. The refusal has to come from a check of the target itself.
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
    // Guards the sample text: if it were edited to fewer than 251 characters or given a multi-byte
    // one, the name would no longer sit at the limit.
    ASSERT_EQ ((int) name.getNumBytesAsUTF8(), 255);
    const auto longTarget = folder.getChildFile (name);

    // The first pass creates the target, the second replaces it. A temporary name made by adding
    // to the target's 255 bytes would be too long, so the call passes "settings.xml" for it to be
    // based on.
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

TEST_F (AtomicFileTest, ANameLongerThanTheFolderTakesIsRefusedBeforeAnythingIsWritten)
{
    // pathconf answers -1 on an error or when there is no fixed limit; the lengths below need a
    // positive number.
    const auto limit = ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    ASSERT_GT (limit, 0);

    // Words of one, two and three bytes a character ("é", "日本"), cut to a number of bytes.
    const auto words = juce::String (juce::CharPointer_UTF8 (
        "Réglages du studio du fond, celui à l'ancienne console 日本 et à la fenêtre sur la cour, écrits "
        "après chaque séance pour que l'ingénieur suivant retrouve la salle comme elle a été laissée, "
        "niveaux d'écoute compris, par la dernière personne qui s'en est servie ce jour-là "));
    // Builds a name of exactly the given bytes. Whole characters are dropped until the text fits
    // beside the 4 bytes of ".xml"; as a character here takes at most 3 bytes, up to 2 can be left
    // over, filled from "abc". For 256 bytes the text needs 252: if dropping a three-byte
    // character goes from 253 to 250, "ab" fills the gap. The text must be long enough to be cut,
    // which the ASSERTs on the length check.
    const auto nameOfBytes = [&words] (long bytes) {
        auto name = words;
        while ((long) name.getNumBytesAsUTF8() > bytes - 4)
            name = name.dropLastCharacters (1);
        return name + juce::String ("abc").substring (0, (int) (bytes - 4 - (long) name.getNumBytesAsUTF8())) + ".xml";
    };

    const auto name = nameOfBytes (limit + 1);
    ASSERT_EQ ((long) name.getNumBytesAsUTF8(), limit + 1);

    bool written = false;
    juce::String error;
    EXPECT_FALSE (AtomicFile::canReplace (folder.getChildFile (name), error));
    EXPECT_FALSE (AtomicFile::replace (
        folder.getChildFile (name),
        [&written] (juce::OutputStream& out) {
            written = true;
            return out.writeText ("settings", false, false, nullptr);
        },
        error, juce::TemporaryFile::useHiddenFile, "settings.xml"));

    EXPECT_FALSE (written) << "the write began";
    // The message has to give both numbers, the name's length and the folder's limit: 256 and 255
    // where the limit is 255.
    EXPECT_TRUE (error.contains (juce::String (limit + 1) + " bytes long")) << error;
    EXPECT_TRUE (error.contains ("at most " + juce::String (limit) + " bytes")) << error;
    EXPECT_TRUE (contents().isEmpty()) << contents().joinIntoString (" | ");

    // One byte less is taken.
    const auto fits = nameOfBytes (limit);
    ASSERT_EQ ((long) fits.getNumBytesAsUTF8(), limit);
    EXPECT_TRUE (AtomicFile::canReplace (folder.getChildFile (fits), error)) << error;
}

TEST_F (AtomicFileTest, StillWantedIsAskedOnceTheDataIsOnDiskAndCanAbandonTheRename)
{
    ASSERT_TRUE (target.replaceWithText ("old"));
    const auto data = juce::String::repeatedString ("new settings\n", 1000);

    // The refusal must come first: it leaves "old" in place for the second pass, whose callback
    // expects to find it. After the accepted pass the target holds the new data.
    for (const bool wanted : { false, true })
    {
        SCOPED_TRACE (wanted ? "still wanted" : "no longer wanted");
        juce::int64 unnamedBytes = 0;
        juce::StringArray besideTarget;
        juce::String error;

        const bool replaced = AtomicFile::replace (
            target, [&data] (juce::OutputStream& out) { return out.writeText (data, false, false, nullptr); }, error,
            juce::TemporaryFile::useHiddenFile, {},
            [&] {
                // The whole new file is open in its folder without a name, the target not yet replaced.
                unnamedBytes = velto::test::unnamedBytesIn (folder);
                besideTarget = contents();
                EXPECT_EQ (target.loadFileAsString(), "old");
                return wanted;
            });

        EXPECT_EQ (replaced, wanted) << error;
        // The count is taken inside the callback, so all 13,000 bytes must have left any buffer
        // before the question is asked.
        EXPECT_EQ (unnamedBytes, (juce::int64) data.getNumBytesAsUTF8());
        EXPECT_EQ (besideTarget, juce::StringArray ("settings.xml")) << "a temporary file had a name";
        EXPECT_EQ (target.loadFileAsString(), wanted ? data : juce::String ("old"));
        EXPECT_EQ (contents(), juce::StringArray ("settings.xml"));
    }
}

TEST_F (AtomicFileTest, ANewTargetIsWrittenWithoutAnyNameBesideIt)
{
    const auto master = folder.getChildFile ("Quiet Orchard, track 4 (master).wav");
    juce::StringArray whileWriting;
    juce::String error;

    ASSERT_TRUE (AtomicFile::replace (
        master,
        [&] (juce::OutputStream& out) {
            // Passing nullptr for the line ends writes the text unchanged, 7 * 20000 = 140,000
            // bytes. The folder is listed before the writer returns, while the target does not
            // exist yet, so an empty list means the data has no name.
            out.writeText (juce::String::repeatedString ("frames ", 20000), false, false, nullptr);
            whileWriting = contents();
            return true;
        },
        error, juce::TemporaryFile::useHiddenFile, "nubray-render.wav"))
        << error;

    EXPECT_TRUE (whileWriting.isEmpty()) << whileWriting.joinIntoString (" | ");
    EXPECT_EQ (contents(), juce::StringArray (master.getFileName()));
    EXPECT_EQ (master.getSize(), 7 * 20000);

    struct stat info;
    ASSERT_EQ (::stat (master.getFullPathName().toRawUTF8(), &info), 0);
    // The umask can only be read by setting it, so it is set to 0 and put back at once. It holds
    // for the whole process, and the file was created before this, under the real mask. A mask of
    // 022 gives 0644, one of 077 gives 0600.
    const auto mask = ::umask (0);
    ::umask (mask);
    EXPECT_EQ (info.st_mode & 07777, 0644u & ~mask) << "a new file takes the usual permissions";
}
