#pragma once

#include "PresetFavourites.h"
#include "PresetList.h"
#include "PresetLoader.h"
#include "PresetReference.h"
#include "velto/storage/PresetFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace velto
{
/**
    The product's presets: the factory presets followed by the user's preset files, with
    favourites, categories, search, the current preset, loading as one undo step, stepping
    through the list and a test of whether the parameters still match the current preset.

    User presets, the user's Default preset and the favourites are files in a per-product folder
    under the user's Documents folder, shared by every instance and host. The current preset's
    name lives in the state tree ("presetName"), so it travels with the host state.

    The work is done by the pieces it holds: the folder and its files (PresetFolder, PresetFile),
    the favourites (PresetFavourites), the list and its search (PresetList), loading as undo steps
    (PresetLoader) and the edited test (PresetReference); this class ties them to the current
    preset and sends the change messages.

    Message thread only. Sends a change message whenever the list, the favourites or the
    current preset change.
*/
class PresetManager : public juce::ChangeBroadcaster
{
public:
    /** One listed preset. */
    using Entry = PresetList::Entry;

    /** One row of the preset browser: a header, or a preset of the list. */
    using BrowserRow = PresetList::BrowserRow;

    /** Lists the presets, reads the favourites and, when the user has a Default preset, applies
        it and leaves an empty undo history. */
    PresetManager (juce::AudioProcessorValueTreeState& state, const juce::String& shortName,
                   std::vector<FactoryPreset> factoryPresets);

    const std::vector<FactoryPreset>& getFactoryPresets() const noexcept { return list.getFactoryPresets(); }
    const juce::String& getShortName() const noexcept { return folder.getShortName(); }

    //==============================================================================
    // Files and folders.

    /** The product's folder: Documents/"Quorvin Engineering"/short name, or under the root set. */
    juce::File getPluginDirectory() const;

    /** The folder of the user's presets. */
    juce::File getUserDirectory() const;

    /** The user's Default preset file. */
    juce::File getUserDefaultFile() const;

    /** Replaces the Documents root, then lists the presets and reads the favourites again. */
    void setUserRoot (const juce::File& root);

    /** Writes the live parameters as a user preset and makes it current; false when the name
        has no legal form, is one of the browser's own names or the file cannot be written. */
    bool saveUserPreset (const juce::String& name, const juce::String& description);

    /** Renames a user preset's file; false for factory presets, names without a legal form,
        the browser's own names, names already taken, or a failed move. */
    bool renameUserPreset (int index, const juce::String& newName);

    /** Moves a user preset's file to the trash; false for factory presets or when it cannot be
        trashed. */
    bool deleteUserPreset (int index);

    /** Writes the live parameters as the user's Default preset. */
    bool saveCurrentAsDefault();

    /** Moves the user's Default preset to the trash. */
    bool clearUserDefault();

    /** Whether the user has a Default preset file. */
    bool hasUserDefault() const;

    /** Resets the parameters to their defaults, then applies the Default preset when it reads. */
    void applyUserDefault();

    /** Reads the favourites file; an absent file reads as no favourites. */
    void loadFavourites();

    /** Writes the favourites file as a whole or not at all, never over a file that could not be
        read (failures are silent). */
    void saveFavourites() const;

    /** "F:" or "U:" followed by the entry's name; empty for an index out of range. */
    juce::String favouriteKey (int index) const;

    /** Whether the entry is a favourite. */
    bool isFavourite (int index) const;

    /** Adds or removes the entry's favourite mark, keeping what other instances stored; a mark
        that cannot be saved is not made. */
    void setFavourite (int index, bool on);

    /** The file name, without extension, that a preset name is saved under; empty when nothing
        legal is left of it. */
    static juce::String legalName (const juce::String& name);

    /** Whether a name would save as "Default" or "Init" (any case): the browser's own entries. */
    static bool isReservedName (const juce::String& name);

    //==============================================================================
    // The list and navigation.

    /** Factory presets in the product's order, then the user's presets in path order. */
    const std::vector<Entry>& entries() const noexcept { return list.entries(); }

    /** Index into entries() of the current preset: -1 when none, else always a listed entry. */
    int currentIndex() const noexcept { return list.currentIndex(); }

    /** The entry at an index, or null for an index that names none. */
    const Entry* entryAt (int index) const noexcept { return list.entryAt (index); }

    /** Lists the factory presets and the user's preset files again. */
    void rescan();

    /** The browser's rows: by favourites and categories for an empty query, else the hits. */
    std::vector<BrowserRow> browse (const juce::String& query) const;

    /** Indices of the entries that contain every token of the query (quotes group a phrase). */
    std::vector<int> search (const juce::String& query) const;

    /** The entry's category, or "Factory" when it has none. */
    static juce::String displayCategory (const Entry& entry);

    /** The current preset's name; "Default" when the state names none. */
    juce::String getCurrentName() const;

    /** The index of the user preset stored in this file, -1 when none is listed. */
    int indexOfFile (const juce::File& file) const;

    /** Makes an entry current by index and name, without loading it; an index that names no
        entry leaves none current. */
    void setCurrent (int index, const juce::String& name);

    /** Loads an entry as one undo step ("Load preset"); false, with nothing changed, for an
        index out of range or a user preset that cannot be read. */
    bool load (int index);

    /** Loads the user's Default preset (or the defaults) as one undo step ("Load default"). */
    void loadDefault();

    /** Loads the parameter defaults as one undo step ("Load init"). */
    void loadInit();

    /** Loads the next (delta > 0) or previous preset, wrapping around the list. */
    void step (int delta);

    /** Loads the current preset again. */
    void revert();

    /** Fills the reference values of the edited test for a preset name. */
    bool findReference (const juce::String& name);

    /** Whether the parameters differ from the current preset (bypass aside). */
    bool isModified();

private:
    juce::AudioProcessorValueTreeState& state;
    PresetFolder folder;
    PresetFavourites favourites;
    PresetList list;
    PresetLoader loader;
    PresetReference reference;

    void setPresetName (const juce::String& name);
    bool writePreset (const juce::File& file, const juce::String& description) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace velto
