#pragma once

#include "FactoryPreset.h"

#include <vector>

namespace velto
{
class PresetFavourites;

/**
    The browsable preset list: the factory presets in the product's order, then the user's
    preset files in path order, with the current entry, a search and the browser's rows.

    Message thread only.
*/
class PresetList
{
public:
    /** One listed preset. */
    struct Entry
    {
        juce::String name;
        juce::String category; // the factory category, or "User"
        bool isFactory = false;
        int factoryIndex = -1; // -1 for user presets
        juce::File file;       // user presets only
        juce::String description;
    };

    /** One row of the preset browser: a header, or a preset of the list. */
    struct BrowserRow
    {
        bool isHeader = false;
        juce::String caption; // the header text or the preset's name
        int entryIndex = -1;  // -1 for headers
    };

    explicit PresetList (std::vector<FactoryPreset> factoryPresets);

    const std::vector<FactoryPreset>& getFactoryPresets() const noexcept { return factoryPresets; }

    /** Lists the factory presets and these user preset files again; the current preset stays
        current, else the last entry of the current name becomes current. */
    void rescan (const juce::Array<juce::File>& userFiles, const juce::String& currentName);

    /** Factory presets in the product's order, then the user's presets in path order. */
    const std::vector<Entry>& entries() const noexcept { return listed; }

    /** Index into entries() of the current preset: -1 when none, else always a listed entry. */
    int currentIndex() const noexcept { return current; }

    /** Makes an entry current; an index that names no entry leaves none current. */
    void setCurrentIndex (int index) noexcept { current = contains (index) ? index : -1; }

    /** Whether an index names an entry. */
    bool contains (int index) const noexcept { return index >= 0 && index < static_cast<int> (listed.size()); }

    /** The entry at an index, or null for an index that names none. */
    const Entry* entryAt (int index) const noexcept { return contains (index) ? &listed[(size_t) index] : nullptr; }

    /** The current entry when it bears the name, else the first entry of the name; -1 for none. */
    int find (const juce::String& name) const;

    /** The index of the user preset stored in this file, -1 when none is listed. */
    int indexOfFile (const juce::File& file) const;

    /** "F:" or "U:" followed by the entry's name; empty for an index out of range. */
    juce::String favouriteKey (int index) const;

    /** The favourite key of a factory or user preset of this name. */
    static juce::String favouriteKey (bool isFactory, const juce::String& name);

    /** Indices of the entries that contain every token of the query (quotes group a phrase). */
    std::vector<int> search (const juce::String& query) const;

    /** The browser's rows: by favourites and categories for an empty query, else the hits. */
    std::vector<BrowserRow> browse (const juce::String& query, const PresetFavourites& favourites) const;

    /** The entry's category, or "Factory" when it has none. */
    static juce::String displayCategory (const Entry& entry);

private:
    std::vector<FactoryPreset> factoryPresets;
    std::vector<Entry> listed;
    int current = -1;
};
} // namespace velto
