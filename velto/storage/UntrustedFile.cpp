#include "UntrustedFile.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unordered_set>
#include <vector>

namespace velto
{
namespace
{
    using juce::CharacterFunctions;
    using juce::CharPointer_ASCII;
    using juce::juce_wchar;

    // The characters juce::XmlDocument takes into a name: its table below 160, letters and
    // digits above.
    bool isNameChar (juce_wchar c)
    {
        if (c < 160)
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
                || c == ':' || c == '.';

        return CharacterFunctions::isLetterOrDigit (c);
    }

    // Walks XML text step for step as juce::XmlDocument reads it, through its error paths too,
    // and notes each element and attribute name it would make. Every parser function has its
    // twin here; a walk that parted from the parser's could miss the names it would pool.
    class NameWalk
    {
    public:
        explicit NameWalk (int maxNamesToAccept) : maxNames (maxNamesToAccept) {}

        bool accepts (const juce::String& text)
        {
            input = text.getCharPointer();

            if (input.isEmpty())
                return true;

            // The parser skips space and processing instructions, the XML header among them,
            // before its first element.
            skipSpace();
            readElement (1);
            return ! refused;
        }

    private:
        using CharPointer = juce::String::CharPointerType;

        const int maxNames;
        CharPointer input { nullptr };
        bool outOfData = false;
        bool refused = false;
        std::unordered_set<std::string_view> names;
        std::vector<juce::String> entityTexts;

        void note (CharPointer start, CharPointer end)
        {
            names.emplace (start.getAddress(), (size_t) (end.getAddress() - start.getAddress()));
            refused = refused || (int) names.size() > maxNames;
        }

        static CharPointer endOfName (CharPointer p)
        {
            while (isNameChar (*p))
                ++p;

            return p;
        }

        juce_wchar readNextChar()
        {
            const auto c = input.getAndAdvance();

            if (c == 0)
            {
                outOfData = true;
                --input;
            }

            return c;
        }

        // Moves past the end of a comment or a processing instruction; false when it is not there.
        bool skipPast (const char* end)
        {
            const auto found = input.indexOf (CharPointer_ASCII (end));

            if (found < 0)
            {
                outOfData = true;
                return false;
            }

            input += found + (int) std::strlen (end);
            return true;
        }

        void skipSpace()
        {
            for (;;)
            {
                input.incrementToEndOfWhitespace();

                if (input.isEmpty())
                {
                    outOfData = true;
                    return;
                }

                if (*input == '<' && input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    if (! skipPast ("-->"))
                        return;
                }
                else if (*input == '<' && input[1] == '?')
                {
                    input += 2;
                    if (! skipPast ("?>"))
                        return;
                }
                else
                {
                    return;
                }
            }
        }

        // An element at the given depth, its attributes and children; false where the parser
        // makes none.
        bool readElement (int depth)
        {
            skipSpace();

            if (refused || outOfData || *input != '<')
                return false;

            ++input;
            auto end = endOfName (input);

            if (end == input)
            {
                skipSpace();
                end = endOfName (input);

                if (end == input)
                    return false;
            }

            if (depth > UntrustedFile::maxXmlDepth)
            {
                refused = true;
                return false;
            }

            note (input, end);
            input = end;

            // Its attributes, until one is too many.
            while (! refused)
            {
                skipSpace();
                const auto c = *input;

                if (c == '/' && input[1] == '>')
                {
                    input += 2;
                    break;
                }

                if (c == '>')
                {
                    ++input;
                    readChildren (depth + 1);
                    break;
                }

                if (! isNameChar (c))
                    break;

                const auto nameStart = input;
                input = endOfName (input);
                const auto nameEnd = input;
                skipSpace();

                if (readNextChar() != '=')
                    break;

                skipSpace();

                if (*input != '"' && *input != '\'')
                    break;

                note (nameStart, nameEnd);
                readQuotedText();
            }

            return true;
        }

        // The children of an element, which lie at the given depth.
        void readChildren (int depth)
        {
            while (! refused)
            {
                const auto beforeSpace = input;
                skipSpace();

                if (outOfData)
                    return;

                if (*input != '<')
                {
                    input = beforeSpace;

                    if (! readText (depth))
                        return;

                    // Text that ends where it began, at a processing instruction the space before
                    // it skipped: the parser would go round reading it forever.
                    if (input == beforeSpace)
                    {
                        refused = true;
                        return;
                    }
                }
                else if (input[1] == '/')
                {
                    const auto close = input.indexOf ((juce_wchar) '>');
                    if (close >= 0)
                        input += close + 1;
                    return;
                }
                else if (input[1] == '!'
                         && CharacterFunctions::compareUpTo (input + 2, CharPointer_ASCII ("[CDATA["), 7) == 0)
                {
                    input += 9;
                    skipCData();
                }
                else if (! readElement (depth))
                {
                    return;
                }
            }
        }

        void skipCData()
        {
            for (;; ++input)
            {
                if (*input == 0)
                {
                    outOfData = true;
                    return;
                }

                if (*input == ']' && input[1] == ']' && input[2] == '>')
                {
                    input += 3;
                    return;
                }
            }
        }

        // Text among children at the given depth, up to the next tag; false where the parser
        // stops reading the children.
        bool readText (int depth)
        {
            for (;;)
            {
                const auto c = *input;

                if (c == '<')
                {
                    if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                    {
                        input += 4;
                        if (! skipPast ("-->"))
                            return false;
                        continue;
                    }

                    return true;
                }

                if (c == 0)
                {
                    outOfData = true;
                    return false;
                }

                if (c == '&')
                {
                    // The parser reads elements out of an entity it does not know whose name
                    // starts with one, as if they stood in the text.
                    const auto entity = readEntity();

                    if (entity.startsWithChar ('<') && entity[1] != 0)
                        readElementsOf (entity, depth);
                }
                else
                {
                    while (*input != 0 && *input != '<' && *input != '&')
                        ++input;
                }
            }
        }

        void readElementsOf (const juce::String& entity, int depth)
        {
            // The names point into the text, which must outlive the walk.
            entityTexts.push_back (entity);
            const auto outerInput = input;
            const auto outerOutOfData = outOfData;
            input = entityTexts.back().getCharPointer();
            outOfData = false;

            while (readElement (depth))
            {
            }

            input = outerInput;
            outOfData = outerOutOfData;
        }

        void readQuotedText()
        {
            const auto quote = readNextChar();

            while (! outOfData)
            {
                const auto c = readNextChar();

                if (c == quote)
                    break;

                --input;

                if (c == '&')
                {
                    readEntity();
                    continue;
                }

                for (;; ++input)
                {
                    if (*input == quote)
                    {
                        ++input;
                        return;
                    }

                    if (*input == '&')
                        break;

                    if (*input == 0)
                    {
                        outOfData = true;
                        break;
                    }
                }
            }
        }

        // Moves past an entity as the parser does; the name of one it does not know (which it
        // reads as that name), else nothing.
        juce::String readEntity()
        {
            ++input;

            for (const auto* known : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                const auto length = (int) std::strlen (known);

                if (input.compareIgnoreCaseUpTo (CharPointer_ASCII (known), length) == 0)
                {
                    input += length;
                    return {};
                }
            }

            if (*input == '#')
            {
                ++input;
                skipCharacterNumber();
                return {};
            }

            const auto semicolon = input.indexOf ((juce_wchar) ';');

            if (semicolon < 0)
            {
                outOfData = true;
                return {};
            }

            const juce::String name (input, (size_t) semicolon);
            input += semicolon + 1;
            return name;
        }

        void skipCharacterNumber()
        {
            const bool hex = *input == 'x' || *input == 'X';

            if (! hex && (*input < '0' || *input > '9'))
                return;

            if (hex)
                ++input;

            // Up to the semicolon, or past the digit that is one too many or not a digit.
            for (int digits = 0; *input != ';'; ++input)
            {
                if (*input == 0)
                {
                    // After a hexadecimal one the parser reads on past the end of the text, where
                    // nothing can say what it finds.
                    refused = refused || hex;
                    return;
                }

                if ((hex && CharacterFunctions::getHexDigitValue (*input) < 0) || ++digits > (hex ? 8 : 12))
                    break;
            }

            ++input;
        }
    };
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

bool UntrustedFile::hasNamesWithin (const juce::String& xml, int maxNames)
{
    return NameWalk (maxNames).accepts (xml);
}

std::unique_ptr<juce::XmlElement> UntrustedFile::parseXml (const juce::String& text, bool outerElementOnly)
{
    if (text.containsIgnoreCase ("<!DOCTYPE") || ! isNestedWithin (text) || ! hasNamesWithin (text))
        return nullptr;

    juce::XmlDocument document (text);
    return document.getDocumentElement (outerElementOnly);
}

std::unique_ptr<juce::XmlElement> UntrustedFile::parseXmlBlock (const void* data, int size)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"

    if (data == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return nullptr;

    // The length as JUCE reads it: a count of 2^31 or more reads as negative, as nothing.
    const auto declared = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));

    if (declared <= 0)
        return nullptr;

    return parseXml (juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (size - 8, declared)));
}

std::unique_ptr<juce::XmlElement> UntrustedFile::readXml (const juce::File& file, bool outerElementOnly)
{
    juce::String text;
    return readText (file, text) ? parseXml (text, outerElementOnly) : nullptr;
}
} // namespace velto
