/*
 * Keeps one flat list of factory and user presets, in which an entry is named by its index.
 * rescan() rebuilds the list, so indices, references and pointers taken before it no longer hold;
 * it finds the current entry again itself. search() returns indices in list order, and browse()
 * turns either those hits or the whole list into headers and rows that carry the index. Favourites
 * are looked up by a key made from kind and name, so they survive a change of index.
 */
#include "PresetList.h"

#include "PresetFavourites.h"
#include "velto/storage/PresetFile.h"

#include <algorithm>
#include <optional>

namespace velto
{
namespace
{
    const juce::String factoryPrefix ("F:");
    const juce::String userPrefix ("U:");
    const juce::String userCategory ("User");
} // namespace

PresetList::PresetList (std::vector<FactoryPreset> presets) : factoryPresets (std::move (presets)) {}

void PresetList::rescan (const juce::Array<juce::File>& userFiles, const juce::String& currentName)
{
    // The current entry as it was listed, to find it again below.
    std::optional<Entry> previous;

    // Copied, because the list is cleared next. When the name has changed since, the old entry no
    // longer counts as current and the search by name below decides.
    if (contains (current) && listed[(size_t) current].name == currentName)
        previous = listed[(size_t) current];

    listed.clear();

    for (size_t i = 0; i < factoryPresets.size(); ++i)
    {
        const auto& preset = factoryPresets[i];
        listed.push_back ({ preset.name, preset.category, true, static_cast<int> (i), {}, preset.description });
    }

    for (const auto& file : userFiles)
        listed.push_back (
            { file.getFileNameWithoutExtension(), userCategory, false, -1, file, PresetFile::readDescription (file) });

    current = -1;

    // The same preset stays current: a factory preset does not turn into a user preset of the
    // same name because the folder was read again.
    for (int i = 0; previous.has_value() && i < static_cast<int> (listed.size()); ++i)
    {
        const auto& entry = listed[(size_t) i];

        // A factory entry is told apart by its index and a user entry by its file; the field that
        // does not apply is -1 or an empty file on both sides.
        if (entry.name == currentName && entry.isFactory == previous->isFactory
            && entry.factoryIndex == previous->factoryIndex && entry.file == previous->file)
        {
            current = i;
            break;
        }
    }

    // Otherwise the last entry of that name: a user preset saved under a factory preset's name
    // is current after saving it.
    for (int i = static_cast<int> (listed.size()); current < 0 && --i >= 0;)
        if (listed[(size_t) i].name == currentName)
            current = i;
}

int PresetList::find (const juce::String& name) const
{
    // The current entry itself, which may be a user preset named like a factory preset.
    if (contains (current) && listed[(size_t) current].name == name)
        return current;

    // Factory entries come first, so a shared name gives the factory preset here.
    for (size_t i = 0; i < listed.size(); ++i)
        if (listed[i].name == name)
            return static_cast<int> (i);

    return -1;
}

int PresetList::indexOfFile (const juce::File& file) const
{
    for (size_t i = 0; i < listed.size(); ++i)
        if (! listed[i].isFactory && listed[i].file == file)
            return static_cast<int> (i);

    return -1;
}

juce::String PresetList::favouriteKey (int index) const
{
    if (! contains (index))
        return {};

    const auto& entry = listed[(size_t) index];
    return favouriteKey (entry.isFactory, entry.name);
}

juce::String PresetList::favouriteKey (bool isFactory, const juce::String& name)
{
    return (isFactory ? factoryPrefix : userPrefix) + name;
}

std::vector<int> PresetList::search (const juce::String& query) const
{
    juce::StringArray tokens;

    // Quoted text stays one token but keeps its quotes, which are then removed: "warm bus" glue
    // gives the tokens warm bus and glue.
    for (const auto& token : juce::StringArray::fromTokens (query.trim(), " ", "\""))
    {
        const auto word = token.removeCharacters ("\"");

        if (word.isNotEmpty())
            tokens.add (word);
    }

    std::vector<int> hits;

    if (tokens.isEmpty())
        return hits;

    for (size_t i = 0; i < listed.size(); ++i)
    {
        const auto& entry = listed[i];
        // Joined by spaces, so a token may match in any of the three, and a quoted phrase can run
        // from the name into the category.
        const auto text = entry.name + " " + entry.category + " " + entry.description;

        if (std::all_of (tokens.begin(), tokens.end(),
                         [&text] (const juce::String& token) { return text.containsIgnoreCase (token); }))
            hits.push_back (static_cast<int> (i));
    }

    return hits;
}

std::vector<PresetList::BrowserRow> PresetList::browse (const juce::String& query,
                                                        const PresetFavourites& favourites) const
{
    std::vector<BrowserRow> rows;
    const auto isFavourite = [&] (int i) { return favourites.contains (favouriteKey (i)); };
    const auto addRow = [&] (int i) { rows.push_back ({ false, listed[(size_t) i].name, i }); };

    // A query of quotes alone is not empty here but has no tokens, so it shows "No presets match"
    // rather than the full list.
    if (query.trim().isNotEmpty())
    {
        auto hits = search (query);
        // Favourites move to the front with list order kept in both groups: hits 0, 2, 5, 7 with 5
        // a favourite become 5, 0, 2, 7.
        std::stable_partition (hits.begin(), hits.end(), isFavourite);

        const auto count = static_cast<int> (hits.size());
        rows.push_back ({ true,
                          count == 0 ? juce::String ("No presets match")
                                     : juce::String (count) + (count == 1 ? " preset" : " presets"),
                          -1 });

        for (auto i : hits)
            addRow (i);

        return rows;
    }

    const auto numEntries = static_cast<int> (listed.size());
    std::vector<int> favouriteEntries;

    // A favourite gets a row here and another under its category, both with the same entry index.
    for (int i = 0; i < numEntries; ++i)
        if (isFavourite (i))
            favouriteEntries.push_back (i);

    if (! favouriteEntries.empty())
    {
        rows.push_back ({ true, "Favourites", -1 });

        for (auto i : favouriteEntries)
            addRow (i);
    }

    juce::StringArray categories;

    // Categories keep the order of their first entry, and each comes from an entry, so no header
    // stands without a row.
    for (const auto& entry : listed)
        categories.addIfNotAlreadyThere (displayCategory (entry));

    for (const auto& category : categories)
    {
        rows.push_back ({ true, category, -1 });

        for (int i = 0; i < numEntries; ++i)
            if (displayCategory (listed[(size_t) i]) == category)
                addRow (i);
    }

    return rows;
}

juce::String PresetList::displayCategory (const Entry& entry)
{
    return entry.category.isEmpty() ? juce::String ("Factory") : entry.category;
}
} // namespace velto
