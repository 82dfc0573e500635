/*
 * Checks the scans that documents pass before JUCE's XML parser sees them, and the size cap on
 * files read. Nesting depth, the number of distinct names and constructs the parser cannot finish
 * are each tested directly or just at their limits, then through parseXml, which must return null
 * for a refused document. Documents that would be costly to parse are also timed. The last test
 * takes whole state blocks through parseXmlBlock and compares the reason given for a refusal.
 */
#include "velto/storage/UntrustedFile.h"
#include "support/StateBlock.h"
#include "support/ThreadCpuTime.h"
#include "support/WordNames.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <set>

namespace
{
using velto::UntrustedFile;

// nested (2, "x") gives "<a><a>x</a></a>": the depth is that of the a elements alone, and an
// element passed as inner adds one more.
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

    // Text is a child element of its own in JUCE and carries an internal attribute; counting it
    // would add names that the document does not hold.
    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            collectNames (*child, names);
}

// " name0="1" name1="1" ...": count attributes of distinct word-like names from the first.
juce::String wordAttributes (int first, int count)
{
    // Names depend only on the index, so two calls with overlapping ranges repeat names; the
    // callers here start from 0 once per document.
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

    // The cases sit on both sides of the limit. An innermost <b/> inside limit elements makes
    // limit + 1 and is refused, while limit - 1 elements around a <b> reach the limit exactly and
    // are accepted. Text that merely looks like tags, in values, comments, CDATA or instructions,
    // must not add to the depth.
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
    std::unique_ptr<juce::XmlElement> parsed;
    // CPU time of the thread is measured, not time on the clock, so a busy machine does not fail
    // the test. The result is kept outside the lambda so that it can be checked after the timing.
    EXPECT_LT (velto::test::threadCpuMilliseconds ([&] { parsed = UntrustedFile::parseXml (deep); }), 2000.0);
    EXPECT_EQ (parsed, nullptr);

    // The same innermost element at a small depth is parsed, which shows that the depth caused the
    // refusal above.
    const auto shallow = UntrustedFile::parseXml (nested (3, "<PARAM id=\"gain\" value=\"1\"/>"));
    ASSERT_NE (shallow, nullptr);
    EXPECT_TRUE (shallow->hasTagName ("a"));
}

TEST (UntrustedFile, ReadsOnlyCappedRegularFiles)
{
    const auto file = juce::File::createTempFile (".bin");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));

    juce::MemoryBlock data;
    // The cap is inclusive: 10 bytes pass with a cap of 10 and are refused with 9.
    EXPECT_TRUE (UntrustedFile::readData (file, data, 10));
    EXPECT_EQ (data.getSize(), 10u);
    EXPECT_FALSE (UntrustedFile::readData (file, data, 9));
    // Reading /dev/zero never reaches an end, so a file that is not a regular one has to be turned
    // away, whatever size it reports.
    EXPECT_FALSE (UntrustedFile::readData (juce::File ("/dev/zero"), data));
    EXPECT_FALSE (UntrustedFile::readData (file.getParentDirectory(), data));
    EXPECT_FALSE (UntrustedFile::readData (file.getSiblingFile ("velto-missing-file"), data));
    file.deleteFile();
}

TEST (UntrustedFile, EveryNameTheParserMakesIsCounted)
{
    struct Case
    {
        const char* name;
        juce::String xml;
    };

    // Each parses; wherever the parser takes its names from, the scan must count at least as many.
    const Case cases[] = {
        { "a preset", R"(<?xml version="1.0" encoding="UTF-8"?>
<SNAPSHOT plugin="Nubray" formatVersion="1" savedBy="1.0.12"><PARAM id="gain" value="2.5"/><PARAM id="ceiling" value="-1"/></SNAPSHOT>)" },
        { "no space between attributes", R"(<PRESET tone="warm"drive="2"><PARAM id='gain'value='1'/></PRESET>)" },
        { "names of digits, dots, dashes and colons", R"(<PRESET a1.5="a" b-="b" c::="c"><x.y-z:w/></PRESET>)" },
        { "names that are values elsewhere", R"(<gain gain="gain"><value value="gain"/></gain>)" },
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
        { "character references", R"(<PRESET a="&#60;&#x3e;&amp;" b="&#233;">&#x41;<PARAM c="1"/></PRESET>)" },
        { "a block JUCE reads as a property of another name", R"(<PRESET base64:tone="3.AAAA" tone="warm"/>)" },
        { "an unquoted value ends the attributes", R"(<PRESET tone=warm drive="2"/>)" },
        { "closing tags carry nothing", R"(<PRESET><PARAM id="gain"></PARAM extra="1"></PRESET junk="2">)" },
        { "comments among children",
          R"(<PRESET><!-- <PARAM x="1"/> --><PARAM id="gain"/>text<!-- --><b c="1"/></PRESET>)" },
    };

    // JUCE's own parse gives the N names actually made, and the scan is then asked whether the
    // text stays within N - 1; it must say no. The first case has 7 (SNAPSHOT, plugin,
    // formatVersion, savedBy, PARAM, id, value) and is asked about 6. Counting too many is
    // allowed, as the scan also sees values; counting too few would let names past the limit.
    const auto expectCounted = [] (const juce::String& xml) {
        const auto parsed = juce::parseXML (xml);
        ASSERT_NE (parsed, nullptr);

        std::set<juce::String> names;
        collectNames (*parsed, names);
        EXPECT_FALSE (UntrustedFile::hasNamesWithin (xml, (int) names.size() - 1)) << names.size() << " names";
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectCounted (c.xml);
    }

    // Beyond ASCII the parser takes what the C library calls a letter or digit, which depends on
    // the locale a host may have set.
    SCOPED_TRACE ("beyond ASCII");
    // Copied into a String because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const juce::String plainCLocale = std::setlocale (LC_CTYPE, nullptr);
    ASSERT_NE (std::setlocale (LC_CTYPE, "C.UTF-8"), nullptr);
    // Holds 7 names, two of which differ in a single accent and must count separately. An ASSERT
    // failing inside expectCounted returns from the lambda only, so the locale, which holds for
    // the whole process, is still put back.
    expectCounted (
        juce::String::fromUTF8 (R"(<Ρύθμιση τόνος="" θέση="" 音色="" 温度=""><Réglage Règlage=""/></Ρύθμιση>)"));
    std::setlocale (LC_CTYPE, plainCLocale.toRawUTF8());
}

TEST (UntrustedFile, DocumentsOfTooManyNamesAreRefused)
{
    constexpr int limit = UntrustedFile::maxXmlNames;

    // A preset of the given extra names, placed as each case places them.
    struct Case
    {
        const char* name;
        // Builds the document with the given number of extra names, so one case can serve just at
        // the limit, one past it and far beyond it.
        std::function<juce::String (int)> xml;
        // The scan counts distinct runs of name characters wherever they stand, so values such as
        // Nubray and 2.5 use up part of the limit as well.
        int ownRuns; // beyond the extras
    };

    const auto preset = [] (const juce::String& rootAttributes, const juce::String& children) {
        return R"(<SNAPSHOT plugin="Nubray" formatVersion="1")" + rootAttributes + R"(><PARAM id="gain" value="2.5"/>)"
            + children + "</SNAPSHOT>";
    };

    // Runs of name characters the preset holds: SNAPSHOT, plugin, Nubray, formatVersion, 1,
    // PARAM, id, gain, value, 2.5.
    constexpr int own = 10;

    const Case cases[] = {
        { "on the root", [&] (int extra) { return preset (wordAttributes (0, extra), {}); }, own },
        { "one on each of many children",
          [&] (int extra) {
              juce::MemoryOutputStream children;
              for (int i = 0; i < extra; ++i)
                  children << R"(<PARAM id="gain" )" << velto::test::wordName (i) << R"(="1"/>)";
              return preset ({}, children.toString());
          },
          own },
        { "as tag names",
          [&] (int extra) {
              juce::MemoryOutputStream children;
              for (int i = 0; i < extra; ++i)
                  children << "<" << velto::test::wordName (i) << R"( value="1"/>)";
              return preset ({}, children.toString());
          },
          own },
        // The comment's dashes are a run of name characters too.
        { "behind a comment in a tag",
          [&] (int extra) { return preset (" <!-- > -->" + wordAttributes (0, extra), {}); }, own + 1 },
        { "in an unknown entity",
          [&] (int extra) { return preset ({}, "&<PARAM" + wordAttributes (0, extra) + "/>;"); }, own },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The extras fill the limit exactly: with a limit of 4096 and 10 own runs, 4086 extras are
        // accepted and 4087 refused. Behind the comment, whose "--" is one more run, it is 4085
        // and 4086.
        EXPECT_NE (UntrustedFile::parseXml (c.xml (limit - c.ownRuns)), nullptr);
        EXPECT_EQ (UntrustedFile::parseXml (c.xml (limit - c.ownRuns + 1)), nullptr);

        // 60,000 names (about a megabyte) are refused at once.
        const auto many = c.xml (60000);
        std::unique_ptr<juce::XmlElement> parsed;
        // The document is built before the timing starts, so only the refusal is measured.
        EXPECT_LT (velto::test::threadCpuMilliseconds ([&] { parsed = UntrustedFile::parseXml (many); }), 1000.0)
            << many.length() << " characters";
        EXPECT_EQ (parsed, nullptr);
    }

    // Repeats of a few names cost nothing against the limit.
    const auto repeats = preset (juce::String::repeatedString (R"( note="louder")", 50000), {});
    EXPECT_NE (UntrustedFile::parseXml (repeats), nullptr);
}

TEST (UntrustedFile, TextTheParserCannotReadIsRefused)
{
    struct Case
    {
        const char* name;
        const char* xml;
        bool accepted;
    };

    // JUCE's parser goes round forever on a processing instruction followed by text among
    // children, and reads on past the end of the text after an unfinished "&#x". Instructions
    // after the root has begun and references that are not whole are refused, wherever they are.
    const Case cases[] = {
        { "an instruction before text", R"(<SNAPSHOT plugin="Nubray"><?editor layout="wide"?>Warm master</SNAPSHOT>)",
          false },
        { "an instruction, space, then text", "<SNAPSHOT><PARAM id=\"gain\"/>\n  <?editor?>\n  Warm master</SNAPSHOT>",
          false },
        { "an instruction before an element", R"(<SNAPSHOT><?editor?> <PARAM id="gain" value="1"/></SNAPSHOT>)",
          false },
        { "an instruction in the root's tag", R"(<SNAPSHOT <?editor?> plugin="Nubray"/>)", false },
        { "a header, an instruction and comments before the root",
          R"(<?xml version="1.0"?><!-- Nubray --><?editor layout="wide"?><!-- <?x?> --><SNAPSHOT a="1"/>)", true },
        { "an unfinished hexadecimal reference in a value", R"(<SNAPSHOT description="Warm &#x)", false },
        { "an unfinished hexadecimal reference in text", R"(<SNAPSHOT>Warm &#x2)", false },
        { "a hexadecimal reference without digits", R"(<SNAPSHOT description="Warm &#x; wide"/>)", false },
        { "an unfinished decimal reference", R"(<SNAPSHOT description="Warm &#4)", false },
        { "a reference cut short inside an entity of elements",
          R"(<SNAPSHOT>&<PARAM id="gain" note="&#x41;"/>;</SNAPSHOT>)", false },
        { "an entity of elements", R"(<SNAPSHOT>&<PARAM id="gain" value="2"/>;</SNAPSHOT>)", true },
        { "whole references as JUCE writes them",
          R"(<SNAPSHOT description="R&#233;glage &#x2014; &amp; &lt;wide&gt;&#10;"/>)", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The scan is asked directly because parseXml also returns null for text that is merely
        // malformed; a null alone would not show which step refused it.
        EXPECT_EQ (UntrustedFile::parserCanRead (c.xml), c.accepted);

        // What is accepted parses as it did before; the rest never reaches the parser.
        if (c.accepted)
            EXPECT_EQ (UntrustedFile::parseXml (c.xml) != nullptr, juce::parseXML (c.xml) != nullptr);
        else
            EXPECT_EQ (UntrustedFile::parseXml (c.xml), nullptr);
    }
}

TEST (UntrustedFile, ARefusedBlockSaysWhy)
{
    const juce::String state = R"(<VELTO_STATE presetName="Warm Master"><PARAM id="gain" value="2.5"/></VELTO_STATE>)";
    const auto whole = velto::test::stateBlock (state);
    // Copies the first bytes of the whole block, so the length stored at its start still describes
    // the full text.
    const auto cut = [&whole] (size_t bytes) { return juce::MemoryBlock (whole.getData(), bytes); };

    // Built by hand: two four-byte integers, then the text. The second is the length, here with
    // the top bit set, so it is negative when read as an int, and the block must be refused
    // although its text is intact.
    juce::MemoryOutputStream noLength;
    noLength.writeInt (0x21324356);
    noLength.writeInt ((int) 0x80000000u); // JUCE reads a count of 2^31 or more as nothing
    noLength << state;

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
        const char* refusal; // empty: parsed
    };

    // Each fault is put into an otherwise valid state, so the reason can only come from that
    // fault. For the block cut to 40 bytes, the 8 bytes of the two leading integers leave 32 of
    // text, the number in the message. The 4100 added attributes exceed the 4096 names by
    // themselves; the trailing " p" keeps the original value attached to an attribute.
    const Case cases[] = {
        { "a state as the plug-in writes it", whole, "" },
        { "without the zero after the text", cut (whole.getSize() - 1), "" },
        { "a DOCTYPE with an entity",
          velto::test::stateBlock (R"(<!DOCTYPE VELTO_STATE [ <!ENTITY g "12"> ]><VELTO_STATE gain="&g;"/>)"),
          "declares a DOCTYPE" },
        { "nested 100 deep", velto::test::stateBlock (nested (100, state)), "is nested deeper than 64 levels" },
        { "an instruction among the children",
          velto::test::stateBlock (state.replace ("<PARAM", "<?editor layout=\"wide\"?>Warm<PARAM")),
          "holds text JUCE's XML reader cannot finish" },
        { "too many names", velto::test::stateBlock (state.replace (" presetName", wordAttributes (0, 4100) + " p")),
          "holds more than 4096 distinct names" },
        { "cut in the middle", cut (40), "is cut short (32 of its 83 bytes)" },
        { "unmatched tags", velto::test::stateBlock (state.replace ("</VELTO_STATE>", "")),
          "is not XML (unmatched tags)" },
        { "words, not XML", velto::test::stateBlock ("gain 2.5 dB, ceiling -1 dBTP"), "is not XML" },
        { "XML without its block", juce::MemoryBlock (state.toRawUTF8(), state.getNumBytesAsUTF8()),
          "is not a block of XML" },
        { "a length JUCE reads as nothing", noLength.getMemoryBlock(), "is not a block of XML" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Filled beforehand so that an accepted block has to clear it: an untouched "(not set)"
        // would fail the comparison with the empty reason.
        juce::String refusal = "(not set)";
        const auto xml = UntrustedFile::parseXmlBlock (c.block.getData(), (int) c.block.getSize(), refusal);
        EXPECT_EQ (refusal, c.refusal);
        // The result and the reason must agree: a document comes with an empty reason, a null with
        // a reason that is not empty.
        EXPECT_EQ (xml != nullptr, juce::String (c.refusal).isEmpty());

        // The same answer as without a reason, which the plug-in reads its state by.
        EXPECT_EQ (UntrustedFile::parseXmlBlock (c.block.getData(), (int) c.block.getSize()) != nullptr,
                   xml != nullptr);
    }
}
