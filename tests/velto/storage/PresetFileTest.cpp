/*
 * Checks how preset files are read and written: which texts count as numbers, which elements yield
 * values, and whether a stamped preset survives a round trip through the disk. The first two tests
 * work in memory; the last writes into a folder of its own under the home directory and removes it
 * at the end.
 */
#include "velto/storage/PresetFile.h"

#include <gtest/gtest.h>

namespace
{
using velto::PresetFile;

TEST (PresetFile, StoredNumbers)
{
    struct Case
    {
        const char* text;
        bool read;
        double value;
    };

    // A sign, an exponent, outer blanks and a point with digits on one side only are taken. The C
    // library's strtod would also accept "nan", "inf" and "0x10", and "1e999" overflows a double;
    // these must be refused. The zeros in refused rows are never compared.
    const Case cases[] = {
        { "2", true, 2.0 },    { " -3.5 ", true, -3.5 }, { "+3e-1", true, 0.3 }, { ".5", true, 0.5 },
        { "5.", true, 5.0 },   { "1E2", true, 100.0 },   { "", false, 0 },       { ".", false, 0 },
        { "1e", false, 0 },    { "--1", false, 0 },      { "1-2", false, 0 },    { "nan", false, 0 },
        { "inf", false, 0 },   { "-inf", false, 0 },     { "0x10", false, 0 },   { "3 dB", false, 0 },
        { "1e999", false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        double value = 0.0;
        EXPECT_EQ (PresetFile::readNumber (c.text, value), c.read);

        if (c.read)
        {
            EXPECT_DOUBLE_EQ (value, c.value);
        }
    }
}

TEST (PresetFile, ValuesAreTheFirstNumberOfEachId)
{
    // The first gain is no number and is passed over, so 2 wins and the later 5 is ignored.
    // Neither the root's name nor the X tag matters, but an entry without an id, with an empty one
    // or without a numeric value is dropped.
    const auto xml = juce::parseXML ("<ANY><PARAM id=\"gain\" value=\"nan\"/><PARAM id=\"gain\" value=\"2\"/>"
                                     "<PARAM id=\"gain\" value=\"5\"/><X id=\"mix\" value=\"40\"/><PARAM value=\"1\"/>"
                                     "<PARAM id=\"\" value=\"1\"/><PARAM id=\"style\" value=\"loud\"/>"
                                     "<PARAM id=\"ceiling\"/></ANY>");
    ASSERT_NE (xml, nullptr);

    const PresetFile::Values expected { { "gain", 2.0 }, { "mix", 40.0 } };
    EXPECT_EQ (PresetFile::values (*xml), expected);
}

TEST (PresetFile, WrittenAndReadBack)
{
    const auto folder =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("preset-file-test");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile (juce::String ("Mine") + PresetFile::extension);

    juce::XmlElement preset ("SNAPSHOT");
    preset.createNewChildElement ("PARAM")->setAttribute ("id", "gain");
    preset.getChildElement (0)->setAttribute ("value", 1.5);
    PresetFile::stamp (preset, "Product", "Bright & loud");

    ASSERT_TRUE (PresetFile::write (preset, file));
    EXPECT_EQ (PresetFile::readDescription (file), "Bright & loud");

    const auto read = PresetFile::read (file);
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getStringAttribute ("plugin"), "Product");
    EXPECT_EQ (read->getIntAttribute ("formatVersion"), 1);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ (PresetFile::values (*read), (PresetFile::Values { { "gain", 1.5 } }));

    // Nothing else is left in the folder.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    folder.deleteRecursively();
}
} // namespace
