#include "velto/gui/toolkit/UserSettings.h"
#include "velto/gui/toolkit/SettingsFile.h"
#include "velto/storage/UntrustedFile.h"

#include "support/FileSizeLimit.h"
#include "support/WordNames.h"

#include <gtest/gtest.h>

namespace
{
using velto::Skin;
using velto::UserSettings;

juce::String propertiesWithSkin (const juce::String& value)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"skin\" val=\"" + value
        + "\"/>\n</PROPERTIES>\n";
}

/**
    Each case starts as a new process would: the process-wide settings released (as JUCE does at
    shutdown) and the settings folder emptied. HOME is a temporary folder in every test process.
*/
class UserSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { restart(); }
    void TearDown() override { restart(); }

    static void restart()
    {
        juce::DeletedAtShutdown::deleteAll();
        UserSettings::getFileLocation().getParentDirectory().deleteRecursively();
    }

    static juce::File settingsFile() { return UserSettings::getFileLocation(); }

    static void write (const juce::String& content)
    {
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile().replaceWithText (content, false, false, "\n"));
        ASSERT_EQ (settingsFile().getSize(), (juce::int64) content.getNumBytesAsUTF8());
    }

    static juce::String storedSkin()
    {
        const auto xml = juce::parseXMLIfTagMatches (settingsFile(), "PROPERTIES");
        if (xml == nullptr)
            return "(unreadable)";
        auto* value = xml->getChildByAttribute ("name", "skin");
        return value != nullptr ? value->getStringAttribute ("val") : "(none)";
    }
};
} // namespace

TEST_F (UserSettingsTest, TheFileLivesInTheUsersConfigFolder)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_EQ (settingsFile(), home.getChildFile (".config/Quorvin Engineering/settings.xml"));

    // The test process must never see the real user's folder.
    EXPECT_TRUE (home.getFileName().startsWith ("velto-test-home-")) << home.getFullPathName();
}

TEST_F (UserSettingsTest, StoredSkinIsReadOnFirstUse)
{
    const juce::String huge = propertiesWithSkin ("dark").replace (
        "</PROPERTIES>", "<!-- " + juce::String::repeatedString ("x", 70 * 1024) + " --></PROPERTIES>");
    const juce::String atTheCap = propertiesWithSkin ("dark").replace (
        "</PROPERTIES>",
        "<!-- "
            + juce::String::repeatedString (
                "x", (int) velto::SettingsFile::maxFileBytes - propertiesWithSkin ("dark").length() - 9)
            + " --></PROPERTIES>");
    ASSERT_EQ ((juce::int64) atTheCap.getNumBytesAsUTF8(), velto::SettingsFile::maxFileBytes);
    const auto overTheCap = atTheCap.replace ("<!-- ", "<!--  ");

    // A file elsewhere that a document type declaration could name (JUCE's own properties reader
    // would read it and take the skin from it).
    const auto outside = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("outside.dtd");
    ASSERT_TRUE (outside.replaceWithText ("<!ENTITY s \"dark\">"));

    struct Case
    {
        const char* name;
        std::optional<juce::String> content; // empty: no file
        Skin expected;
    };

    const Case cases[] = {
        { "missing file", std::nullopt, Skin::instrument },
        { "dark", propertiesWithSkin ("dark"), Skin::dark },
        { "instrument", propertiesWithSkin ("instrument"), Skin::instrument },
        { "Dark (wrong case)", propertiesWithSkin ("Dark"), Skin::instrument },
        { "onyx is never stored", propertiesWithSkin ("onyx"), Skin::instrument },
        { "no skin key", "<PROPERTIES><VALUE name=\"scale\" val=\"1.5\"/></PROPERTIES>", Skin::instrument },
        { "key in another case", "<PROPERTIES><VALUE name=\"Skin\" val=\"dark\"/></PROPERTIES>", Skin::instrument },
        { "without header", "<PROPERTIES><VALUE name=\"skin\" val=\"dark\"/></PROPERTIES>", Skin::dark },
        { "empty file", juce::String(), Skin::instrument },
        { "malformed", "<PROPERTIES><VALUE name=\"skin\" val=\"dark\"", Skin::instrument },
        { "not XML", "skin=dark", Skin::instrument },
        { "another root", "<SETTINGS><VALUE name=\"skin\" val=\"dark\"/></SETTINGS>", Skin::instrument },
        { "huge", huge, Skin::instrument },
        { "exactly at the size cap", atTheCap, Skin::dark },
        { "one byte over the cap", overTheCap, Skin::instrument },
        { "external document type",
          "<?xml version=\"1.0\"?>\n<!DOCTYPE PROPERTIES SYSTEM \"" + outside.getFullPathName()
              + "\">\n<PROPERTIES><VALUE name=\"skin\" val=\"&s;\"/></PROPERTIES>",
          Skin::instrument },
        { "internal entity",
          "<!DOCTYPE PROPERTIES [ <!ENTITY s \"dark\"> ]><PROPERTIES><VALUE name=\"skin\" val=\"&s;\"/></PROPERTIES>",
          Skin::instrument },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        restart();
        if (c.content.has_value())
            write (*c.content);

        EXPECT_EQ (UserSettings::getSkin(), c.expected);
    }
}

TEST_F (UserSettingsTest, SetSkinSavesAtOnceAndNeverStoresOnyx)
{
    const std::pair<Skin, const char*> cases[] = {
        { Skin::dark, "dark" },
        { Skin::instrument, "instrument" },
        { Skin::onyx, "instrument" },
        { Skin::dark, "dark" },
    };

    for (const auto& [skin, stored] : cases)
    {
        UserSettings::setSkin (skin);
        EXPECT_EQ (storedSkin(), stored);
    }

    // The file is JUCE's XML properties layout: JUCE's own reader understands it.
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile properties (settingsFile(), options);
    EXPECT_EQ (properties.getValue ("skin"), "dark");

    // Far within the names the file may hold when it is read back.
    using velto::UntrustedFile;
    EXPECT_TRUE (UntrustedFile::hasNamesWithin (settingsFile().loadFileAsString(), UntrustedFile::maxXmlNames / 16));
}

TEST_F (UserSettingsTest, ChoiceIsKeptInMemoryForTheProcess)
{
    UserSettings::setSkin (Skin::dark);

    // Another process changing or removing the file is not seen until the next start.
    write (propertiesWithSkin ("instrument"));
    EXPECT_EQ (UserSettings::getSkin(), Skin::dark);
    settingsFile().deleteFile();
    EXPECT_EQ (UserSettings::getSkin(), Skin::dark);

    // Released as at shutdown, the next use reads the disk again.
    write (propertiesWithSkin ("instrument"));
    juce::DeletedAtShutdown::deleteAll();
    EXPECT_EQ (UserSettings::getSkin(), Skin::instrument);
}

TEST_F (UserSettingsTest, ABrokenFileIsReplacedWhenTheUserPicksASkin)
{
    // Readable but holding no settings: nothing in it can be kept.
    for (const auto& broken : { juce::String::repeatedString ("garbage ", 1000),
                                juce::String ("<SETTINGS><VALUE name=\"skin\" val=\"instrument\"/></SETTINGS>") })
    {
        restart();
        write (broken);
        EXPECT_EQ (UserSettings::getSkin(), Skin::instrument);

        UserSettings::setSkin (Skin::dark);
        EXPECT_EQ (storedSkin(), "dark");
        EXPECT_LT (settingsFile().getSize(), 1000);
    }
}

TEST_F (UserSettingsTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    // Over the size cap, its other keys cannot be read, so writing the skin would drop them.
    const auto big = propertiesWithSkin ("instrument")
                         .replace ("</PROPERTIES>",
                                   "<VALUE name=\"other\" val=\"" + juce::String::repeatedString ("x", 70 * 1024)
                                       + "\"/></PROPERTIES>");
    write (big);

    EXPECT_EQ (UserSettings::getSkin(), Skin::instrument);
    UserSettings::setSkin (Skin::dark);
    EXPECT_EQ (UserSettings::getSkin(), Skin::dark);
    EXPECT_EQ (settingsFile().loadFileAsString(), big);

    juce::DeletedAtShutdown::deleteAll(); // the unsaved change is not written at the end either
    EXPECT_EQ (settingsFile().loadFileAsString(), big);
}

TEST_F (UserSettingsTest, ARefusedFileIsNeverWrittenOver)
{
    // Another product's keys beside the skin, and something the reader refuses to look into: the
    // keys may be there all the same, so the file stays as it is.
    const auto withValues = [] (const juce::String& values) {
        return propertiesWithSkin ("instrument")
            .replace ("</PROPERTIES>",
                      "  <VALUE name=\"lastFolder\" val=\"/home/sam/Mixes\"/>\n" + values + "</PROPERTIES>\n");
    };

    juce::MemoryOutputStream recent;
    for (int i = 0; i <= velto::UntrustedFile::maxXmlNames; ++i)
        recent << (i == 0 ? "" : " ") << velto::test::wordName (i);

    const std::pair<const char*, juce::String> cases[] = {
        { "more than 4096 distinct names",
          withValues ("  <VALUE name=\"recentPresets\" val=\"" + recent.toString() + "\"/>\n") },
        { "a DOCTYPE with an entity",
          "<!DOCTYPE PROPERTIES [ <!ENTITY folder \"/home/sam/Mixes\"> ]>\n"
              + withValues ("  <VALUE name=\"projectFolder\" val=\"&folder;\"/>\n") },
        { "a value nested 100 deep",
          withValues ("  <VALUE name=\"layout\">" + juce::String::repeatedString ("<PANEL>", 100)
                      + juce::String::repeatedString ("</PANEL>", 100) + "</VALUE>\n") },
        { "10,000 unclosed tags before the settings",
          juce::String::repeatedString ("<a>", 10000)
              + "<PROPERTIES><VALUE name=\"skin\" val=\"dark\"/></PROPERTIES>" },
        { "an instruction among the values", withValues ("  <?editor layout=\"wide\"?>\n  wide\n") },
        { "an unfinished character reference",
          withValues ("  <VALUE name=\"lastPreset\" val=\"Caf&#xe9 Master\"/>\n") },
    };

    for (const auto& [what, text] : cases)
    {
        SCOPED_TRACE (what);
        restart();
        write (text);
        ASSERT_LE ((juce::int64) text.getNumBytesAsUTF8(), velto::SettingsFile::maxFileBytes);
        juce::MemoryBlock before;
        ASSERT_TRUE (settingsFile().loadFileAsData (before));

        UserSettings::setSkin (Skin::dark);
        EXPECT_EQ (UserSettings::getSkin(), Skin::dark); // for this process
        juce::DeletedAtShutdown::deleteAll();            // nor is it written at the end

        juce::MemoryBlock after;
        ASSERT_TRUE (settingsFile().loadFileAsData (after));
        EXPECT_EQ (after, before);
        EXPECT_EQ (settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
    }

    // A file the reader takes is still updated, its other keys kept.
    restart();
    write (withValues ("  <VALUE name=\"recentPresets\" val=\"warmTapeHum softGlueKey\"/>\n"));
    UserSettings::setSkin (Skin::dark);
    EXPECT_EQ (storedSkin(), "dark");
    EXPECT_TRUE (settingsFile().loadFileAsString().contains ("/home/sam/Mixes"));
    EXPECT_TRUE (settingsFile().loadFileAsString().contains ("warmTapeHum softGlueKey"));
}

TEST_F (UserSettingsTest, AFailedWriteKeepsTheOldFile)
{
    write (propertiesWithSkin ("instrument")
               .replace ("</PROPERTIES>", "<VALUE name=\"other\" val=\"kept\"/></PROPERTIES>"));
    const auto before = settingsFile().loadFileAsString();

    {
        velto::test::FileSizeLimit limit (16);
        UserSettings::setSkin (Skin::dark);
    }

    EXPECT_EQ (settingsFile().loadFileAsString(), before);
    EXPECT_EQ (settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    EXPECT_EQ (UserSettings::getSkin(), Skin::dark);

    // The next save that can be made writes both keys.
    UserSettings::setSkin (Skin::instrument);
    UserSettings::setSkin (Skin::dark);
    EXPECT_EQ (storedSkin(), "dark");
    EXPECT_TRUE (settingsFile().loadFileAsString().contains ("kept"));
}

TEST_F (UserSettingsTest, AFailedSaveKeepsTheChoiceInMemory)
{
    // The settings folder's place is taken by a plain file, so nothing can be saved.
    const auto folder = settingsFile().getParentDirectory();
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    UserSettings::setSkin (Skin::dark);
    EXPECT_EQ (UserSettings::getSkin(), Skin::dark);
    EXPECT_TRUE (folder.existsAsFile());

    folder.deleteFile();
}

TEST (SettingsFile, KeepsEveryValueAndWritesOnlyWhenChanged)
{
    const auto file = juce::File::createTempFile (".xml");
    {
        velto::SettingsFile settings (file);
        EXPECT_EQ (settings.getValue ("skin", "instrument"), "instrument");
        EXPECT_TRUE (settings.saveIfNeeded());
        EXPECT_FALSE (file.exists()); // nothing changed, nothing written

        settings.setValue ("skin", "dark");
        settings.setValue ("other", "a \"quoted\" <value> & more");
        // Unsaved changes are written when the object goes.
    }

    velto::SettingsFile reread (file);
    EXPECT_EQ (reread.getValue ("skin", {}), "dark");
    EXPECT_EQ (reread.getValue ("other", {}), "a \"quoted\" <value> & more");
    EXPECT_EQ (reread.getValue ("SKIN", "none"), "none");
    file.deleteFile();
}
