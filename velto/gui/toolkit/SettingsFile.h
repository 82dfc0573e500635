#pragma once

#include <juce_core/juce_core.h>

namespace velto
{
/**
    A small per-user settings file in JUCE's XML properties layout (a "PROPERTIES" root with one
    "VALUE" element per key, attributes "name" and "val").

    Unlike juce::PropertiesFile it reads the file defensively: a file larger than maxFileBytes, one
    the untrusted-text rules refuse (a document type declaration, so no entity, external or
    internal, is ever expanded; nesting too deep; too many names; text JUCE's reader cannot
    finish), or anything else that is not such a document reads as empty. Saving replaces the file
    atomically, and never replaces a file that exists but could not be read or was refused.
*/
class SettingsFile
{
public:
    /** The largest file read; the settings hold a few short values. */
    static constexpr juce::int64 maxFileBytes = 64 * 1024;

    /** Reads the file (a missing or unreadable one gives no values). */
    explicit SettingsFile (const juce::File& file);
    /** Writes any unsaved change. */
    ~SettingsFile();

    /** The value of a key (case-sensitive), or the default when the key is missing. */
    juce::String getValue (const juce::String& key, const juce::String& defaultValue) const;
    /** Sets a key's value in memory. */
    void setValue (const juce::String& key, const juce::String& value);
    /** Writes the file when a value changed since the last save; true when nothing is left unsaved.
        False, leaving the file alone, when the file was there but could not be read (special,
        unreadable or over the size cap) or its text was refused. */
    bool saveIfNeeded();

    /** The file this object reads and writes. */
    const juce::File& getFile() const noexcept { return file; }

private:
    const juce::File file;
    juce::StringPairArray values { false };
    bool needsWriting = false;
    bool unreadable = false;

    void load();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};
} // namespace velto
