#include "UntrustedFile.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace velto
{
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

std::unique_ptr<juce::XmlElement> UntrustedFile::parseXml (const juce::String& text, bool outerElementOnly)
{
    if (text.containsIgnoreCase ("<!DOCTYPE") || ! isNestedWithin (text))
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
