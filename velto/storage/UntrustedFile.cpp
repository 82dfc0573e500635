#include "UntrustedFile.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unordered_set>

namespace velto
{
namespace
{
    // The characters juce::XmlDocument takes into a name: its own table below 160, above that what
    // the C library, in the locale of the moment, calls a letter or a digit.
    bool isNameChar (juce::juce_wchar c)
    {
        if (c < 160)
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
                || c == ':' || c == '.';

        return juce::CharacterFunctions::isLetterOrDigit (c);
    }
} // namespace

bool UntrustedFile::isRegularFile (const juce::File& file)
{
    // A FIFO or a device would block or never end.
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool UntrustedFile::readData (const juce::File& file, juce::MemoryBlock& data, juce::int64 cap)
{
    if (! isRegularFile (file))
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    // The size is checked on what was read, not on what the file claimed beforehand.
    data.reset();
    in.readIntoMemoryBlock (data, static_cast<ssize_t> (cap + 1));
    return static_cast<juce::int64> (data.getSize()) <= cap;
}

bool UntrustedFile::readText (const juce::File& file, juce::String& text, juce::int64 cap)
{
    juce::MemoryBlock data;

    if (! readData (file, data, cap))
        return false;

    text = juce::String::createStringFromData (data.getData(), static_cast<int> (data.getSize()));
    return true;
}

bool UntrustedFile::isNestedWithin (const juce::String& xml, int maxDepth)
{
    const char* p = xml.toRawUTF8();
    int depth = 0;

    // Moves p past the next occurrence of end; false when there is none.
    const auto skipPast = [&p] (const char* end) {
        const char* found = std::strstr (p, end);
        if (found == nullptr)
            return false;
        p = found + std::strlen (end);
        return true;
    };

    while ((p = std::strchr (p, '<')) != nullptr)
    {
        ++p;

        if (*p == '?')
        {
            if (! skipPast ("?>"))
                break;
        }
        else if (std::strncmp (p, "!--", 3) == 0)
        {
            if (! skipPast ("-->"))
                break;
        }
        else if (std::strncmp (p, "![CDATA[", 8) == 0)
        {
            if (! skipPast ("]]>"))
                break;
        }
        else if (*p == '!')
        {
            if (! skipPast (">"))
                break;
        }
        else if (*p == '/')
        {
            depth = std::max (0, depth - 1);
            if (! skipPast (">"))
                break;
        }
        else
        {
            // An opening tag: its attribute values may hold '>' or '/'.
            char quote = 0;
            char last = 0;

            for (; *p != 0 && (quote != 0 || *p != '>'); ++p)
            {
                if (quote != 0)
                    quote = *p == quote ? 0 : quote;
                else if (*p == '"' || *p == '\'')
                    quote = *p;

                if (quote == 0 && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
                    last = *p;
            }

            if (depth + 1 > maxDepth)
                return false;

            if (*p == 0)
                break;

            ++p;

            if (last != '/')
                ++depth;
        }
    }

    return true;
}

bool UntrustedFile::holdsDeclaredBytes (const juce::String& block)
{
    const auto dot = block.indexOfChar ('.');
    const auto count = block.substring (0, dot);

    if (dot <= 0 || dot > 9 || ! count.containsOnly ("0123456789"))
        return false;

    return count.getLargeIntValue() <= (juce::int64) (block.length() - dot - 1) * 3 / 4;
}

bool UntrustedFile::hasNamesWithin (const juce::String& xml, int maxNames)
{
    // The parser takes each tag or attribute name out of the text as a whole run of name
    // characters: it starts after a character that is none ('<', a space, a quote, the '>' of a
    // comment) and ends before one. Elements read out of an unknown entity come from the text
    // between its '&' and ';', which are none either. Every name is one of the runs, wherever
    // they stand, and fromXml adds at most one more for each ("NAME" of "base64:NAME").
    std::unordered_set<std::string_view> runs;

    for (auto p = xml.getCharPointer(); ! p.isEmpty();)
    {
        if (! isNameChar (*p))
        {
            ++p;
            continue;
        }

        const auto* start = p.getAddress();

        while (isNameChar (*p))
            ++p;

        if (runs.emplace (start, (size_t) (p.getAddress() - start)).second && (int) runs.size() > maxNames)
            return false;
    }

    return true;
}

bool UntrustedFile::parserCanRead (const juce::String& xml)
{
    const char* const text = xml.toRawUTF8();

    // A processing instruction among an element's children with text after it sends the parser
    // round forever. None may stand after the root's '<' (at the latest the first '<' that opens
    // no comment, declaration or instruction).
    const char* root = text;

    while ((root = std::strchr (root, '<')) != nullptr && (root[1] == '?' || root[1] == '!'))
        ++root;

    if (root != nullptr && std::strstr (root, "<?") != nullptr)
        return false;

    // After "&#x" the parser reads hexadecimal digits up to a ';', and past the end of the text
    // when none comes; each character reference must be whole. An entity starting with '<' it
    // parses as elements, out of the text cut at the first ';': no reference inside it is whole.
    const char* semicolon = std::strchr (text, ';');

    for (const char* amp = std::strchr (text, '&'); amp != nullptr;)
    {
        const char* const next = std::strchr (amp + 1, '&');

        if (amp[1] == '<')
        {
            if (semicolon != nullptr && semicolon < amp)
                semicolon = std::strchr (amp, ';');

            if (semicolon != nullptr && next != nullptr && next < semicolon)
                return false;
        }
        else if (amp[1] == '#')
        {
            const bool hex = amp[2] == 'x' || amp[2] == 'X';
            const char* const digits = amp + (hex ? 3 : 2);
            const char* end = digits;

            while (hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) *end) >= 0
                       : (*end >= '0' && *end <= '9'))
                ++end;

            if (end == digits || end - digits > (hex ? 8 : 12) || *end != ';')
                return false;
        }

        amp = next;
    }

    return true;
}

juce::String UntrustedFile::refusalOf (const juce::String& text)
{
    if (text.containsIgnoreCase ("<!DOCTYPE"))
        return "declares a DOCTYPE";
    if (! isNestedWithin (text))
        return "is nested deeper than " + juce::String (maxXmlDepth) + " levels";
    if (! parserCanRead (text))
        return "holds text JUCE's XML reader cannot finish";
    if (! hasNamesWithin (text))
        return "holds more than " + juce::String (maxXmlNames) + " distinct names";
    return {};
}

std::unique_ptr<juce::XmlElement> UntrustedFile::parseXml (const juce::String& text, bool outerElementOnly)
{
    if (refusalOf (text).isNotEmpty())
        return nullptr;

    juce::XmlDocument document (text);
    return document.getDocumentElement (outerElementOnly);
}

std::unique_ptr<juce::XmlElement> UntrustedFile::parseXmlBlock (const void* data, int size)
{
    juce::String refusal;
    return parseXmlBlock (data, size, refusal);
}

std::unique_ptr<juce::XmlElement> UntrustedFile::parseXmlBlock (const void* data, int size, juce::String& refusal)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"

    // The length as JUCE reads it: a count of 2^31 or more reads as negative, as nothing.
    const auto declared = data != nullptr && size > 8 && juce::ByteOrder::littleEndianInt (data) == magic
        ? static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)))
        : 0;

    if (declared <= 0)
    {
        refusal = "is not a block of XML";
        return nullptr;
    }

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (size - 8, declared));
    refusal = refusalOf (text);

    if (refusal.isEmpty())
    {
        juce::XmlDocument document (text);

        if (auto xml = document.getDocumentElement())
            return xml;

        refusal = "is not XML";
        if (document.getLastParseError().isNotEmpty())
            refusal << " (" << document.getLastParseError() << ")";
    }

    // What is missing is the first fault, whatever the rest then reads as.
    if (declared > size - 8)
        refusal = "is cut short (" + juce::String (size - 8) + " of its " + juce::String (declared) + " bytes)";

    return nullptr;
}

std::unique_ptr<juce::XmlElement> UntrustedFile::readXml (const juce::File& file, bool outerElementOnly)
{
    juce::String text;
    return readText (file, text) ? parseXml (text, outerElementOnly) : nullptr;
}
} // namespace velto
