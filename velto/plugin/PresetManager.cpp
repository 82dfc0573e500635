/*
 * Ties the preset files, the list, the favourites and the loader together and tells listeners
 * through change messages. The current preset is held twice: its name as a property of the state
 * tree and its index in the list, where -1 means no entry. A load changes the parameters, then
 * records index and name. Saving, renaming and deleting touch the disk first and then call
 * rescan(), which finds the current entry by the stored name, so a new name has to be set before
 * it runs.
 */
#include "PresetManager.h"

#include "ParameterSnapshot.h"
#include "StateTree.h"
#include "Trash.h"
#include "UndoHistory.h"
#include "velto/storage/PresetFile.h"

namespace velto
{
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& stateToUse, const juce::String& name,
                              std::vector<FactoryPreset> presets)
    : state (stateToUse), folder (name), favourites (folder), list (std::move (presets)), loader (stateToUse),
      reference (stateToUse, list, folder)
{
    rescan();
    loadFavourites();

    if (hasUserDefault())
    {
        applyUserDefault();

        // The parameter state copies the applied values into its tree later, through the undo
        // manager; settling them now leaves nothing to undo.
        clearUndoHistory (state);
    }
}

//==============================================================================
juce::File PresetManager::getPluginDirectory() const
{
    return folder.getPluginDirectory();
}

juce::File PresetManager::getUserDirectory() const
{
    return folder.getUserDirectory();
}

juce::File PresetManager::getUserDefaultFile() const
{
    return folder.getUserDefaultFile();
}

void PresetManager::setUserRoot (const juce::File& root)
{
    folder.setUserRoot (root);
    rescan();
    loadFavourites();
}

juce::String PresetManager::legalName (const juce::String& name)
{
    return PresetFolder::legalName (name);
}

bool PresetManager::isReservedName (const juce::String& name)
{
    const auto legal = legalName (name);
    return legal.equalsIgnoreCase (PresetLoader::defaultName) || legal.equalsIgnoreCase (PresetLoader::initName);
}

int PresetManager::indexOfFile (const juce::File& file) const
{
    return list.indexOfFile (file);
}

bool PresetManager::writePreset (const juce::File& file, const juce::String& description) const
{
    const auto xml = ParameterSnapshot::capture (state).createXml();

    if (xml == nullptr)
        return false;

    PresetFile::stamp (*xml, folder.getShortName(), description);
    return PresetFile::write (*xml, file);
}

bool PresetManager::saveUserPreset (const juce::String& name, const juce::String& description)
{
    const auto legal = legalName (name);

    // A user preset named like the browser's own entries could never be told apart from them.
    if (legal.isEmpty() || isReservedName (legal))
        return false;

    const auto directory = folder.getUserDirectory();
    const auto file = PresetFolder::presetFileIn (directory, legal);

    if (file == juce::File() || ! directory.createDirectory().wasOk() || ! writePreset (file, description))
        return false;

    // The saved file becomes current, also in place of a factory preset of the same name.
    setPresetName (legal);
    // With no current entry, rescan() falls back to the last entry of the name. User presets come
    // after factory ones, so that is a user preset; with the old index kept, a factory preset of
    // the same name would stay current.
    list.setCurrentIndex (-1);
    rescan();
    return true;
}

bool PresetManager::renameUserPreset (int index, const juce::String& newName)
{
    const auto* listed = list.entryAt (index);

    if (listed == nullptr || listed->isFactory)
        return false;

    const auto entry = *listed;
    const auto legal = legalName (newName);
    const auto target = PresetFolder::presetFileIn (entry.file.getParentDirectory(), legal);

    // moveFileTo() replaces an existing target, so target.exists() has to be tested before it. The
    // move comes last, and a refused name leaves the file alone.
    if (legal.isEmpty() || isReservedName (legal) || target == juce::File() || target.exists()
        || ! entry.file.moveFileTo (target))
        return false;

    // Another instance may have changed the favourites since this one read them.
    favourites.rename (PresetList::favouriteKey (false, entry.name), PresetList::favouriteKey (false, legal));

    // The current preset follows its file; a preset of the same name that is current (a factory
    // preset, say) keeps its name.
    if (getCurrentName() == entry.name && (currentIndex() == index || currentIndex() < 0))
    {
        setPresetName (legal);
        list.setCurrentIndex (-1);
    }

    rescan();
    return true;
}

bool PresetManager::deleteUserPreset (int index)
{
    const auto* entry = list.entryAt (index);

    if (entry == nullptr || entry->isFactory)
        return false;

    // Taken before the file goes, since rescan() below renumbers the list and frees the entry.
    const auto key = list.favouriteKey (index);
    const bool trashed = Trash::moveToTrash (entry->file);

    if (trashed)
        favourites.set (key, false);

    // Runs after a failed move too, so the list shows what the folder holds.
    rescan();
    return trashed;
}

bool PresetManager::saveCurrentAsDefault()
{
    if (! getPluginDirectory().createDirectory().wasOk() || ! writePreset (getUserDefaultFile(), {}))
        return false;

    reference.invalidate();
    return true;
}

bool PresetManager::clearUserDefault()
{
    reference.invalidate();
    return Trash::moveToTrash (getUserDefaultFile());
}

bool PresetManager::hasUserDefault() const
{
    return getUserDefaultFile().existsAsFile();
}

void PresetManager::applyUserDefault()
{
    loader.applyUserDefault (getUserDefaultFile());
}

void PresetManager::loadFavourites()
{
    favourites.load();
}

void PresetManager::saveFavourites() const
{
    favourites.save();
}

juce::String PresetManager::favouriteKey (int index) const
{
    return list.favouriteKey (index);
}

bool PresetManager::isFavourite (int index) const
{
    return favourites.contains (favouriteKey (index));
}

void PresetManager::setFavourite (int index, bool on)
{
    const auto key = favouriteKey (index);

    // An index out of range gives an empty key. set() returns false for no change or a failed
    // save, so listeners are told only of a change that was saved.
    if (key.isNotEmpty() && favourites.set (key, on))
        sendChangeMessage();
}

//==============================================================================
void PresetManager::rescan()
{
    list.rescan (folder.findUserPresets(), getCurrentName());
    reference.invalidate();

    // Other instances may have changed the favourites too.
    loadFavourites();
    // Sent last, so that listeners which read the list or the favourites get the new ones.
    sendChangeMessage();
}

std::vector<PresetManager::BrowserRow> PresetManager::browse (const juce::String& query) const
{
    return list.browse (query, favourites);
}

std::vector<int> PresetManager::search (const juce::String& query) const
{
    return list.search (query);
}

juce::String PresetManager::displayCategory (const Entry& entry)
{
    return PresetList::displayCategory (entry);
}

juce::String PresetManager::getCurrentName() const
{
    // The name is stored in the state tree, so it travels with a saved state; a tree without one
    // reads as Default.
    return state.state.getProperty (state::presetNameId, PresetLoader::defaultName).toString();
}

void PresetManager::setPresetName (const juce::String& name)
{
    // No undo manager: undoing a load brings back the parameter values but leaves the name.
    state.state.setProperty (state::presetNameId, name, nullptr);
}

void PresetManager::setCurrent (int index, const juce::String& name)
{
    list.setCurrentIndex (index);
    reference.invalidate();
    setPresetName (name);
    sendChangeMessage();
}

bool PresetManager::load (int index)
{
    const auto* listed = list.entryAt (index);

    if (listed == nullptr)
        return false;

    // A copy, because loading notifies listeners, and a rescan from one of them would leave the
    // pointer dangling.
    const auto entry = *listed;

    if (entry.isFactory)
    {
        loader.loadFactory (getFactoryPresets()[(size_t) entry.factoryIndex]);
    }
    else
    {
        // A user preset that cannot be read changes nothing: not the parameters, not the
        // current preset, and no undo step is opened for it.
        const auto tree = PresetLoader::readTree (entry.file);

        if (! tree.isValid())
            return false;

        loader.loadTree (tree);
    }

    setCurrent (index, entry.name);
    return true;
}

void PresetManager::loadDefault()
{
    // Works without a Default file too: the parameters then end at their defaults. The state is no
    // list entry, hence index -1.
    loader.loadUserDefault (getUserDefaultFile());
    list.setCurrentIndex (-1);
    setPresetName (PresetLoader::defaultName);
    sendChangeMessage();
}

void PresetManager::loadInit()
{
    loader.loadInit();
    list.setCurrentIndex (-1);
    setPresetName (PresetLoader::initName);
    sendChangeMessage();
}

void PresetManager::step (int delta)
{
    const auto n = static_cast<int> (entries().size());

    if (n == 0)
        return;

    const int direction = delta > 0 ? 1 : -1;
    const int current = currentIndex();
    // Without a current entry a forward step starts at the first and any other at the last. The
    // added n keeps the index from going negative, as C++'s remainder can: with n = 5, current 0
    // and delta -1, -1 % 5 is -1, and (-1 + 5) % 5 is 4.
    int candidate = current < 0 ? (delta <= 0 ? n - 1 : 0) : (((current + delta) % n) + n) % n;

    // A preset that cannot be read is passed over, so that stepping never gets stuck on it.
    for (int tries = 0; tries < n; ++tries)
    {
        if (load (candidate))
            return;

        // Moves by one, not by delta, so that n tries reach every entry: with n = 4, current 0 and
        // delta 2 the order is 2, 3, 0, 1, while steps of 2 would go between 2 and 0.
        candidate = (((candidate + direction) % n) + n) % n;
    }
}

void PresetManager::revert()
{
    const auto name = getCurrentName();

    if (name == PresetLoader::initName)
    {
        loadInit();
        return;
    }

    // A name that is no longer listed, such as a deleted preset's, falls back to the Default
    // state. A listed user file that cannot be read changes nothing, as load() returns before
    // touching the parameters.
    const auto index = list.find (name);

    if (index >= 0)
        load (index);
    else
        loadDefault();
}

bool PresetManager::findReference (const juce::String& name)
{
    return reference.find (name);
}

bool PresetManager::isModified()
{
    return reference.isModified (getCurrentName());
}
} // namespace velto
