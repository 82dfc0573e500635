#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace velto
{
/**
    Reads files that anyone may have written (user presets, the Default preset, favourites, the
    user settings): only regular files, at most a cap, read whole into a string before parsing. XML is parsed
    from that string, so no external entity is ever resolved, and documents with a DOCTYPE are
    refused, so no entity is declared at all.

    Any thread; no state.
*/
class UntrustedFile
{
public:
    UntrustedFile() = delete;

    /** Largest file that is read unless the caller sets a cap of its own (1 MiB). */
    static constexpr juce::int64 maxBytes = 1024 * 1024;

    /** Reads a regular file of at most cap bytes as text (UTF-8 or with a byte-order mark);
        false for a missing, special, unreadable or larger file. */
    static bool readText (const juce::File& file, juce::String& text, juce::int64 cap = maxBytes);

    /** Parses XML text; null when it does not parse or declares a DOCTYPE. With
        outerElementOnly, only the root element and its attributes are read. */
    static std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, bool outerElementOnly = false);

    /** readText, then parseXml. */
    static std::unique_ptr<juce::XmlElement> readXml (const juce::File& file, bool outerElementOnly = false);
};
} // namespace velto
