#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace velto
{
class PresetFolder;

/**
    The favourite presets, kept in the product folder's favourites file as one key a line ("F:"
    or "U:" and the preset's name) so that every instance shares them. Every change starts from
    what is on disk now and writes the whole list back, as a whole or not at all; a file that
    exists but cannot be read is never written over.

    Message thread only.
*/
class PresetFavourites
{
public:
    /** The favourites of the file in this folder (read by load). */
    explicit PresetFavourites (const PresetFolder& folder);

    /** Reads the file; an absent file reads as no favourites, one that cannot be read keeps the
        keys known so far. */
    void load();

    /** Writes the file; false when the file could not be read or written (the old one stays). */
    bool save() const;

    /** Whether the key is a favourite (never an empty key). */
    bool contains (const juce::String& key) const { return keys.contains (key); }

    /** Adds or removes a key; false when it was already so or the change could not be saved. */
    bool set (const juce::String& key, bool on);

    /** Gives a favourite key a new name in its place; nothing for a key that is not one. */
    void rename (const juce::String& key, const juce::String& newKey);

private:
    const PresetFolder& folder;
    juce::StringArray keys;
    bool fileRead = true; // false while the file exists but cannot be read

    bool change (const std::function<void (juce::StringArray&)>& edit);
};
} // namespace velto
