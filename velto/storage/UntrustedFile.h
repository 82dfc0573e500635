#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace velto
{
/**
    Reads files that anyone may have written (user presets, the Default preset, favourites, the
    user settings): only regular files, at most a cap, read whole into a string before parsing. XML is parsed
    from that string, so no external entity is ever resolved, and documents with a DOCTYPE are
    refused, so no entity is declared at all. Documents nested deeper than maxXmlDepth are refused
    before parsing, since every XML reader and tree copier recurses once per level. Documents of
    more than maxXmlNames distinct element and attribute names are refused before parsing too,
    since JUCE pools every such name, at a cost that grows faster than their number.

    Any thread; no state.
*/
class UntrustedFile
{
public:
    UntrustedFile() = delete;

    /** Largest file that is read unless the caller sets a cap of its own (1 MiB). */
    static constexpr juce::int64 maxBytes = 1024 * 1024;

    /** Deepest element nesting accepted; real documents use a handful of levels. */
    static constexpr int maxXmlDepth = 64;

    /** Most distinct element and attribute names accepted in one document; the documents the
        framework writes use a few dozen. */
    static constexpr int maxXmlNames = 512;

    /** Reads a regular file of at most cap bytes as text (UTF-8 or with a byte-order mark);
        false for a missing, special, unreadable or larger file. */
    static bool readText (const juce::File& file, juce::String& text, juce::int64 cap = maxBytes);

    /** Whether the file is a plain file (also behind a symbolic link), not a FIFO or a device. */
    static bool isRegularFile (const juce::File& file);

    /** Reads a regular file of at most cap bytes as bytes; false for a missing, special, unreadable
        or larger file. */
    static bool readData (const juce::File& file, juce::MemoryBlock& data, juce::int64 cap = maxBytes);

    /** Whether no element of the XML text lies more than maxDepth levels deep, found by a plain
        scan of its tags without building anything. */
    static bool isNestedWithin (const juce::String& xml, int maxDepth = maxXmlDepth);

    /** Whether juce::XmlDocument, reading the XML text, would make at most maxNames distinct
        element and attribute names, found by walking the text as it does without making any
        (for text without a DOCTYPE, which parseXml refuses). False as well where that walk finds
        an element nested deeper than maxXmlDepth, or finds that the parser would never finish or
        would read past the end of the text (JUCE 7.0.5 goes round forever on a processing
        instruction followed by text, and reads past the end after an unfinished "&#x"). */
    static bool hasNamesWithin (const juce::String& xml, int maxNames = maxXmlNames);

    /** Parses XML text; null when it does not parse, declares a DOCTYPE, nests too deep, holds
        too many names or is text the parser cannot finish (see hasNamesWithin). With
        outerElementOnly, only the root element and its attributes are read. */
    static std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, bool outerElementOnly = false);

    /** The XML of a block in the form juce::AudioProcessor::copyXmlToBinary writes (as
        getXmlFromBinary reads it), parsed as parseXml does; null for anything else. */
    static std::unique_ptr<juce::XmlElement> parseXmlBlock (const void* data, int size);

    /** readText, then parseXml. */
    static std::unique_ptr<juce::XmlElement> readXml (const juce::File& file, bool outerElementOnly = false);
};
} // namespace velto
