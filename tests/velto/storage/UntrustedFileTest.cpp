#include "velto/storage/UntrustedFile.h"

#include <gtest/gtest.h>

namespace
{
using velto::UntrustedFile;

juce::String nested (int depth, const juce::String& inner = {})
{
    return juce::String::repeatedString ("<a>", depth) + inner + juce::String::repeatedString ("</a>", depth);
}
} // namespace

TEST (UntrustedFile, NestingDepthIsCountedFromTheTagsAlone)
{
    constexpr int limit = UntrustedFile::maxXmlDepth;

    struct Case
    {
        const char* name;
        juce::String xml;
        bool accepted;
    };

    const Case cases[] = {
        { "a preset", "<?xml version=\"1.0\"?>\n<SNAPSHOT a=\"1\"><PARAM id=\"gain\" value=\"1\"/></SNAPSHOT>", true },
        { "at the limit", nested (limit), true },
        { "one past the limit", nested (limit + 1), false },
        { "30,000 deep", nested (30000), false },
        { "unclosed, deep", juce::String::repeatedString ("<a>", 40000), false },
        { "self-closing children do not nest", "<r>" + juce::String::repeatedString ("<a/>", 5000) + "</r>", true },
        { "siblings do not nest", juce::String::repeatedString (nested (limit), 50), true },
        { "innermost self-closing counts", nested (limit, "<b x=\"1\" />"), false },
        { "'>' and '/' inside attribute values", nested (limit - 1, "<b x=\"a/>\" y='/'>t</b>"), true },
        { "comments, CDATA and declarations", nested (limit, "<!-- <a><a> --><![CDATA[<a><a>]]><?pi <a>?>"), true },
        { "closing tags cannot go below zero", "</a></a></a>" + nested (limit), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (UntrustedFile::isNestedWithin (c.xml), c.accepted);
    }
}

TEST (UntrustedFile, DeepDocumentsAreRefusedQuickly)
{
    // A 280 KB document nested 40,000 deep would overflow the stack of JUCE's recursive parser.
    const auto deep = nested (40000, "<PARAM id=\"gain\" value=\"1\"/>");
    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (UntrustedFile::parseXml (deep), nullptr);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0);

    const auto shallow = UntrustedFile::parseXml (nested (3, "<PARAM id=\"gain\" value=\"1\"/>"));
    ASSERT_NE (shallow, nullptr);
    EXPECT_TRUE (shallow->hasTagName ("a"));
}

TEST (UntrustedFile, ReadsOnlyCappedRegularFiles)
{
    const auto file = juce::File::createTempFile (".bin");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));

    juce::MemoryBlock data;
    EXPECT_TRUE (UntrustedFile::readData (file, data, 10));
    EXPECT_EQ (data.getSize(), 10u);
    EXPECT_FALSE (UntrustedFile::readData (file, data, 9));
    EXPECT_FALSE (UntrustedFile::readData (juce::File ("/dev/zero"), data));
    EXPECT_FALSE (UntrustedFile::readData (file.getParentDirectory(), data));
    EXPECT_FALSE (UntrustedFile::readData (file.getSiblingFile ("velto-missing-file"), data));
    file.deleteFile();
}
