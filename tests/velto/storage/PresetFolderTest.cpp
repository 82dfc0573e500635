// Preset names cut to the longest a file name leaves them, the way saving cuts them.

#include "velto/storage/PresetFolder.h"

#include <gtest/gtest.h>

namespace
{
using velto::PresetFolder;

juce::String words (int length)
{
    const juce::String text ("glue for the late evening mix bus ");
    return juce::String::repeatedString (text, length / text.length() + 1).substring (0, length);
}

TEST (PresetFolder, LongestNameIsTheOneJuceLeavesOfAFileName)
{
    // The prompts limit typing to this; a file name never keeps more.
    EXPECT_EQ (juce::File::createLegalFileName (words (1000)).length(), PresetFolder::maxNameLength);
    EXPECT_EQ (PresetFolder::legalName (words (1000)).length(), PresetFolder::maxNameLength - 1); // a blank at 128
}

TEST (PresetFolder, ShortenedNameIsCutAsSavingCutsIt)
{
    const auto a127 = juce::String::repeatedString ("a", 127);

    struct Case
    {
        const char* what;
        juce::String name, shortened;
    };

    const Case cases[] = {
        { "short", "Warm Glue", "Warm Glue" },
        { "short, blanks kept for the user to see", "  Warm Glue ", "  Warm Glue " },
        { "at the limit", a127 + "b", a127 + "b" },
        { "cut before a blank", a127 + " b c", a127 },
        { "cut after dots and a blank", a127.substring (2) + ". . and more words", a127.substring (2) },
        { "cut in the middle of a word", a127 + "bcd", a127 + "b" },
        { "words and spaces", words (1000), words (128).trimEnd() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto shortened = PresetFolder::shortenedName (c.name);
        EXPECT_EQ (shortened, c.shortened);

        // Saving the shortened name gives the file that saving the whole name gives.
        EXPECT_EQ (PresetFolder::legalName (shortened), PresetFolder::legalName (c.name));
    }
}
} // namespace
