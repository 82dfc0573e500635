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
    before parsing, since every XML reader and tree copier recurses once per level. Documents that
    could hold more than maxXmlNames distinct element and attribute names are refused before
    parsing too, since JUCE pools every such name, at a cost that grows faster than their number.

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

    /** Most distinct runs of name characters accepted in one document. What the plug-in writes
        holds far fewer: 71 in a state with both compare slots and the longest preset name, 31 in
        a preset, about a dozen in the settings file. 4096 new names cost JUCE's pool tens of
        milliseconds; 32,768 took over a second, 80,000 ten. */
    static constexpr int maxXmlNames = 4096;

    /** Reads a regular file of at most cap bytes as text (UTF-8 or with a byte-order mark);
        false for a missing, special, unreadable or larger file. */
    static bool readText (const juce::File& file, juce::String& text, juce::int64 cap = maxBytes);

    /** Whether the file is a plain file (also behind a symbolic link), not a FIFO or a device. */
    static bool isRegularFile (const juce::File& file);

    /** Whether a block in JUCE's text form "count.digits" (base64, as juce::MemoryBlock writes
        it) declares a count its digits can hold, each four of them three bytes. JUCE allocates
        the count before decoding, and reads one that is not a plain number as it likes ("-5" as
        nearly 2^64). */
    static bool holdsDeclaredBytes (const juce::String& block);

    /** Reads a regular file of at most cap bytes as bytes; false for a missing, special, unreadable
        or larger file. */
    static bool readData (const juce::File& file, juce::MemoryBlock& data, juce::int64 cap = maxBytes);

    /** Whether no element of the XML text lies more than maxDepth levels deep, found by a plain
        scan of its tags without building anything. */
    static bool isNestedWithin (const juce::String& xml, int maxDepth = maxXmlDepth);

    /** Whether the XML text holds at most maxNames distinct runs of the characters
        juce::XmlDocument takes into names, in names, values, text and comments alike: a bound
        on the element and attribute names the parser and ValueTree::fromXml pool (twice the
        runs at most), found without making any. Holds for text without a DOCTYPE, which
        parseXml refuses. */
    static bool hasNamesWithin (const juce::String& xml, int maxNames = maxXmlNames);

    /** Whether JUCE 7.0.5's parser can read the text without going round forever (on a
        processing instruction among an element's children followed by text) or reading past
        its end (after an unfinished "&#x"). False for any processing instruction after the
        root element has begun and any "&#" not followed by its digits and ';', and for any '&'
        inside an entity that begins with '<'. */
    static bool parserCanRead (const juce::String& xml);

    /** Why parseXml refuses the text before parsing it, in words that follow "it" ("declares a
        DOCTYPE", "holds more than 4096 distinct names", ...); empty for text it goes on to parse. */
    static juce::String refusalOf (const juce::String& text);

    /** Parses XML text; null when it does not parse, declares a DOCTYPE, nests too deep, holds
        too many names or is text the parser cannot read (see parserCanRead). With
        outerElementOnly, only the root element and its attributes are read. */
    static std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, bool outerElementOnly = false);

    /** The XML of a block in the form juce::AudioProcessor::copyXmlToBinary writes (as
        getXmlFromBinary reads it), parsed as parseXml does; null for anything else. */
    static std::unique_ptr<juce::XmlElement> parseXmlBlock (const void* data, int size);

    /** parseXmlBlock, saying when it gives nothing why, in words that follow "it" (as refusalOf
        does, or "is cut short ...", "is not XML ..."). */
    static std::unique_ptr<juce::XmlElement> parseXmlBlock (const void* data, int size, juce::String& refusal);

    /** readText, then parseXml. */
    static std::unique_ptr<juce::XmlElement> readXml (const juce::File& file, bool outerElementOnly = false);
};
} // namespace velto
