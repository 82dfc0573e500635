#include "velto/storage/UntrustedFile.h"
#include "support/WordNames.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <set>

namespace
{
using velto::UntrustedFile;

juce::String nested (int depth, const juce::String& inner = {})
{
    return juce::String::repeatedString ("<a>", depth) + inner + juce::String::repeatedString ("</a>", depth);
}

// The element and attribute names of a parsed document, each once.
void collectNames (const juce::XmlElement& element, std::set<juce::String>& names)
{
    names.insert (element.getTagName());

    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.insert (element.getAttributeName (i));

    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            collectNames (*child, names);
}

// " name0="1" name1="1" ...": count attributes of distinct word-like names from the first.
juce::String wordAttributes (int first, int count)
{
    juce::MemoryOutputStream text;
    for (int i = first; i < first + count; ++i)
        text << " " << velto::test::wordName (i) << "=\"1\"";
    return text.toString();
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

TEST (UntrustedFile, NamesAreCountedAsTheParserReadsThem)
{
    struct Case
    {
        const char* name;
        juce::String xml;
    };

    // Each parses; the count must be the parser's own, wherever a plain scan of the tags would
    // part from it.
    const Case cases[] = {
        { "a preset", R"(<?xml version="1.0" encoding="UTF-8"?>
<SNAPSHOT plugin="Nubray" formatVersion="1" savedBy="1.0.12"><PARAM id="gain" value="2.5"/><PARAM id="ceiling" value="-1"/></SNAPSHOT>)" },
        { "a comment in a tag hides its '>'", R"(<PRESET <!-- a > b --> tone="warm" drive="2"/>)" },
        { "a processing instruction in a tag", R"(<PRESET <?note > ?> tone="warm" drive="2"/>)" },
        { "a space after '<'", R"(<  PRESET tone="warm"><  PARAM id="gain"/></PRESET>)" },
        { "tags inside CDATA and attribute values",
          R"(<PRESET note='<fake one="1">' tone="a>b"><![CDATA[<fake two="2">]]><PARAM id="gain"/></PRESET>)" },
        { "an unknown entity holding elements",
          R"(<PRESET>&<hidden colour="blue" shade="dark"/>;<PARAM id="gain"/></PRESET>)" },
        { "an unknown entity in a value runs to the next ';'", R"(<PRESET note="&rsquo" tone="a;" drive="2"/>)" },
        { "an entity in text swallowing a tag",
          R"(<PRESET>&nbsp <PARAM id="gain" value="1"/>; <PARAM key="x"/></PRESET>)" },
        { "character references",
          R"(<PRESET a="&#60;&#x3e;&amp;" b="&#1234567890123;">&#x41;<PARAM c="1"/></PRESET>)" },
        { "an unquoted value ends the attributes", R"(<PRESET tone=warm drive="2"/>)" },
        { "closing tags carry nothing", R"(<PRESET><PARAM id="gain"></PARAM extra="1"></PRESET junk="2">)" },
        { "comments among children",
          R"(<PRESET><!-- <PARAM x="1"/> --><PARAM id="gain"/>text<!-- --><b c="1"/></PRESET>)" },
    };

    // Beyond ASCII the parser takes what the C library calls a letter or digit, which depends on
    // the locale a host may have set.
    const auto beyondAscii =
        juce::String::fromUTF8 (R"(<Réglage tonalité="chaude" 音色="暖かい"><Ρύθμιση τόνος="1"/></Réglage>)");
    const juce::String plainCLocale = std::setlocale (LC_CTYPE, nullptr);
    ASSERT_NE (std::setlocale (LC_CTYPE, "C.UTF-8"), nullptr);
    ASSERT_NE (juce::parseXML (beyondAscii), nullptr);
    EXPECT_TRUE (UntrustedFile::hasNamesWithin (beyondAscii, 5));
    EXPECT_FALSE (UntrustedFile::hasNamesWithin (beyondAscii, 4));
    std::setlocale (LC_CTYPE, plainCLocale.toRawUTF8());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto parsed = juce::parseXML (c.xml);
        ASSERT_NE (parsed, nullptr);

        std::set<juce::String> names;
        collectNames (*parsed, names);
        const auto count = (int) names.size();

        EXPECT_TRUE (UntrustedFile::hasNamesWithin (c.xml, count));
        EXPECT_FALSE (UntrustedFile::hasNamesWithin (c.xml, count - 1)) << count << " names";
    }
}

TEST (UntrustedFile, DocumentsOfTooManyNamesAreRefused)
{
    constexpr int limit = UntrustedFile::maxXmlNames;

    // A preset of the given extra names, placed as each case places them.
    struct Case
    {
        const char* name;
        std::function<juce::String (int)> xml;
    };

    const auto preset = [] (const juce::String& rootAttributes, const juce::String& children) {
        return R"(<SNAPSHOT plugin="Nubray" formatVersion="1")" + rootAttributes + R"(><PARAM id="gain" value="2.5"/>)"
            + children + "</SNAPSHOT>";
    };

    // Names in use before the extras: SNAPSHOT, plugin, formatVersion, PARAM, id, value.
    constexpr int own = 6;

    const Case cases[] = {
        { "on the root", [&] (int extra) { return preset (wordAttributes (0, extra), {}); } },
        { "one on each of many children",
          [&] (int extra) {
              juce::MemoryOutputStream children;
              for (int i = 0; i < extra; ++i)
                  children << R"(<PARAM id="gain" )" << velto::test::wordName (i) << R"(="1"/>)";
              return preset ({}, children.toString());
          } },
        { "as tag names",
          [&] (int extra) {
              juce::MemoryOutputStream children;
              for (int i = 0; i < extra; ++i)
                  children << "<" << velto::test::wordName (i) << R"( value="1"/>)";
              return preset ({}, children.toString());
          } },
        { "behind a comment in a tag",
          [&] (int extra) { return preset (" <!-- > -->" + wordAttributes (0, extra), {}); } },
        { "in an unknown entity",
          [&] (int extra) { return preset ({}, "&<PARAM" + wordAttributes (0, extra) + "/>;"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NE (UntrustedFile::parseXml (c.xml (limit - own)), nullptr);
        EXPECT_EQ (UntrustedFile::parseXml (c.xml (limit - own + 1)), nullptr);

        // 60,000 names (about a megabyte) are refused at once.
        const auto many = c.xml (60000);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_EQ (UntrustedFile::parseXml (many), nullptr);
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0) << many.length() << " characters";
    }

    // Repeats of a few names cost nothing against the limit.
    const auto repeats = preset (juce::String::repeatedString (R"( note="louder")", 50000), {});
    EXPECT_NE (UntrustedFile::parseXml (repeats), nullptr);
}

TEST (UntrustedFile, TextTheParserCannotFinishIsRefused)
{
    struct Case
    {
        const char* name;
        const char* xml;
        bool accepted;
    };

    // JUCE's parser goes round forever on a processing instruction followed by text among
    // children, and reads on past the end of the text after an unfinished "&#x".
    const Case cases[] = {
        { "an instruction before text", R"(<SNAPSHOT plugin="Nubray"><?editor layout="wide"?>Warm master</SNAPSHOT>)",
          false },
        { "an instruction, space, then text", "<SNAPSHOT><PARAM id=\"gain\"/>\n  <?editor?>\n  Warm master</SNAPSHOT>",
          false },
        { "an instruction before an element", R"(<SNAPSHOT><?editor?> <PARAM id="gain" value="1"/></SNAPSHOT>)", true },
        { "an instruction before the end", R"(<SNAPSHOT><PARAM id="gain" value="1"/><?editor?></SNAPSHOT>)", true },
        { "a header and a comment before the root", R"(<?xml version="1.0"?><!-- Nubray --><SNAPSHOT a="1"/>)", true },
        { "an unfinished hexadecimal reference in a value", R"(<SNAPSHOT description="Warm &#x)", false },
        { "an unfinished hexadecimal reference in text", R"(<SNAPSHOT>Warm &#x2)", false },
        { "an unfinished decimal reference, where the parser stops", R"(<SNAPSHOT description="Warm &#4)", true },
        { "a finished hexadecimal reference", R"(<SNAPSHOT description="Warm &#x2014; wide"/>)", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (UntrustedFile::hasNamesWithin (c.xml), c.accepted);

        // What is accepted parses as it did before; the rest never reaches the parser.
        if (c.accepted)
            EXPECT_EQ (UntrustedFile::parseXml (c.xml) != nullptr, juce::parseXML (c.xml) != nullptr);
        else
            EXPECT_EQ (UntrustedFile::parseXml (c.xml), nullptr);
    }
}
