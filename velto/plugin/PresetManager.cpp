#include "PresetManager.h"

#include "NamedTransaction.h"
#include "ParameterSnapshot.h"
#include "Params.h"
#include "StateTree.h"
#include "Trash.h"
#include "UndoHistory.h"
#include "UntrustedFile.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace velto
{
namespace
{
    const juce::String presetExtension (".veltopreset");
    const juce::String factoryPrefix ("F:");
    const juce::String userPrefix ("U:");
    const juce::String defaultName ("Default");
    const juce::String initName ("Init");
    const juce::String userCategory ("User");

    const juce::Identifier pluginAttribute ("plugin");
    const juce::Identifier formatVersionAttribute ("formatVersion");
    const juce::Identifier descriptionAttribute ("description");

    constexpr int formatVersion = 1;
    constexpr float editedTolerance = 0.0005f;
    // File names may take 255 bytes. A preset is written beside its target first, as
    // name + "_temp" + up to 8 hex digits + extension, and then moved, so that name must fit too.
    constexpr int maxFileNameBytes = 255;
    constexpr int temporarySuffixBytes = 5 + 8;

    // Parameters a preset never changes, where a product has them.
    const char* const stickyIds[] = { "autoGain", "levelMatch" };

    // A file named inside a folder. Not getChildFile, which reads a leading "~" or ".." of the
    // name as a path of its own.
    juce::File childOf (const juce::File& folder, const juce::String& name)
    {
        return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name);
    }

    // Blanks around the name, dots before it and dots after it make names that file systems
    // hide, refuse or change.
    juce::String trimForFileName (juce::String name)
    {
        for (;;)
        {
            const auto trimmed = name.trim().trimCharactersAtStart (".").trimCharactersAtEnd (". ");

            if (trimmed == name)
                return name;

            name = trimmed;
        }
    }

    juce::ValueTree readPresetTree (const juce::File& file)
    {
        if (auto xml = UntrustedFile::readXml (file))
            return juce::ValueTree::fromXml (*xml);

        return {};
    }

    // Notes the sticky parameters' values before a load and puts them back after it.
    class StickyParameters
    {
    public:
        explicit StickyParameters (juce::AudioProcessorValueTreeState& state)
        {
            for (const auto* id : stickyIds)
                if (auto* parameter = state.getParameter (id))
                    noted.push_back ({ parameter, parameter->getValue() });
        }

        void restore() const
        {
            for (const auto& [parameter, value] : noted)
            {
                const auto now = parameter->getValue();

                if (now != value || std::isnan (now) || std::isnan (value))
                    parameter->setValueNotifyingHost (value);
            }
        }

    private:
        std::vector<std::pair<juce::RangedAudioParameter*, float>> noted;
    };

    // Automatic release stored on puts release at its minimum, without a gesture of its own.
    void applyReleaseRule (juce::AudioProcessorValueTreeState& state)
    {
        auto* autoRelease = state.getParameter (state::autoReleaseId);
        auto* release = state.getParameter (state::releaseId);

        if (autoRelease != nullptr && release != nullptr && autoRelease->getValue() >= 0.5f
            && release->getValue() > state::automaticReleaseLimit)
            release->setValueNotifyingHost (0.0f);
    }
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& stateToUse, const juce::String& name,
                              std::vector<FactoryPreset> presets)
    : state (stateToUse), shortName (name), factoryPresets (std::move (presets))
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
juce::File PresetManager::getRoot() const
{
    if (userRoot != juce::File())
        return userRoot;

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Quorvin Engineering");
}

juce::File PresetManager::getPluginDirectory() const
{
    return getRoot().getChildFile (shortName);
}

juce::File PresetManager::getUserDirectory() const
{
    return getPluginDirectory().getChildFile ("Presets");
}

juce::File PresetManager::getUserDefaultFile() const
{
    return getPluginDirectory().getChildFile (defaultName + presetExtension);
}

void PresetManager::setUserRoot (const juce::File& root)
{
    userRoot = root;
    rescan();
    loadFavourites();
}

juce::String PresetManager::legalName (const juce::String& name)
{
    // Control characters first, so that a tab or a line break cannot hide behind the trimming.
    juce::String visible;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p >= 0x20 && *p != 0x7f)
            visible += *p;

    auto legal = trimForFileName (juce::File::createLegalFileName (visible.trim()));

    const auto maxNameBytes = static_cast<size_t> (maxFileNameBytes - temporarySuffixBytes
                                                   - static_cast<int> (presetExtension.getNumBytesAsUTF8()));

    while (legal.isNotEmpty() && legal.getNumBytesAsUTF8() > maxNameBytes)
        legal = trimForFileName (legal.dropLastCharacters (1));

    return legal;
}

bool PresetManager::writePreset (const juce::File& file, const juce::String& description) const
{
    auto snapshot = ParameterSnapshot::capture (state);
    snapshot.setProperty (pluginAttribute, shortName, nullptr);
    snapshot.setProperty (formatVersionAttribute, formatVersion, nullptr);

    if (description.isNotEmpty())
        snapshot.setProperty (descriptionAttribute, description, nullptr);

    snapshot.setProperty (state::savedById, VELTO_VERSION_STRING, nullptr);

    const auto xml = snapshot.createXml();
    return xml != nullptr && xml->writeTo (file);
}

bool PresetManager::saveUserPreset (const juce::String& name, const juce::String& description)
{
    const auto legal = legalName (name);

    if (legal.isEmpty())
        return false;

    const auto folder = getUserDirectory();
    const auto file = childOf (folder, legal + presetExtension);

    if (file.getParentDirectory() != folder || ! folder.createDirectory().wasOk()
        || ! writePreset (file, description))
        return false;

    // The saved file becomes current, also in place of a factory preset of the same name.
    setPresetName (legal);
    currentIndex = -1;
    rescan();
    return true;
}

bool PresetManager::renameUserPreset (int index, const juce::String& newName)
{
    if (index < 0 || index >= static_cast<int> (entries.size()) || entries[(size_t) index].isFactory)
        return false;

    const auto entry = entries[(size_t) index];
    const auto legal = legalName (newName);
    const auto folder = entry.file.getParentDirectory();
    const auto target = childOf (folder, legal + presetExtension);

    if (legal.isEmpty() || target.getParentDirectory() != folder || target.exists()
        || ! entry.file.moveFileTo (target))
        return false;

    // Another instance may have changed the favourites since this one read them.
    loadFavourites();
    const auto position = favourites.indexOf (userPrefix + entry.name);

    if (position >= 0)
    {
        favourites.set (position, userPrefix + legal);
        saveFavourites();
    }

    // The current preset follows its file; a preset of the same name that is current (a factory
    // preset, say) keeps its name.
    if (getCurrentName() == entry.name && (currentIndex == index || currentIndex < 0))
    {
        setPresetName (legal);
        currentIndex = -1;
    }

    rescan();
    return true;
}

bool PresetManager::deleteUserPreset (int index)
{
    if (index < 0 || index >= static_cast<int> (entries.size()) || entries[(size_t) index].isFactory)
        return false;

    const auto entry = entries[(size_t) index];
    const bool trashed = Trash::moveToTrash (entry.file);

    if (trashed)
    {
        loadFavourites();
        const auto key = userPrefix + entry.name;

        if (favourites.contains (key))
        {
            favourites.removeString (key);
            saveFavourites();
        }
    }

    rescan();
    return trashed;
}

bool PresetManager::saveCurrentAsDefault()
{
    if (! getPluginDirectory().createDirectory().wasOk() || ! writePreset (getUserDefaultFile(), {}))
        return false;

    referenceValid = false;
    return true;
}

bool PresetManager::clearUserDefault()
{
    referenceValid = false;
    return Trash::moveToTrash (getUserDefaultFile());
}

bool PresetManager::hasUserDefault() const
{
    return getUserDefaultFile().existsAsFile();
}

void PresetManager::applyUserDefault()
{
    ParameterSnapshot::resetToDefaults (state);

    const auto tree = readPresetTree (getUserDefaultFile());

    if (tree.isValid())
        ParameterSnapshot::apply (state, tree);
}

void PresetManager::loadFavourites()
{
    const auto file = getPluginDirectory().getChildFile ("Favourites.txt");
    juce::String text;

    if (! file.exists())
    {
        favourites.clear();
        return;
    }

    // A file that cannot be read keeps the favourites known so far.
    if (! UntrustedFile::readText (file, text))
        return;

    favourites.clear();

    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.trim().isNotEmpty())
            favourites.add (line);
}

void PresetManager::saveFavourites() const
{
    const auto folder = getPluginDirectory();

    if (! folder.createDirectory().wasOk())
        return;

    juce::String text;

    for (const auto& key : favourites)
        text << key << "\r\n";

    if (favourites.isEmpty())
        text = "\r\n";

    const auto bytes = text.toStdString();
    folder.getChildFile ("Favourites.txt").replaceWithData (bytes.data(), bytes.size());
}

juce::String PresetManager::favouriteKey (int index) const
{
    if (index < 0 || index >= static_cast<int> (entries.size()))
        return {};

    const auto& entry = entries[(size_t) index];
    return (entry.isFactory ? factoryPrefix : userPrefix) + entry.name;
}

bool PresetManager::isFavourite (int index) const
{
    const auto key = favouriteKey (index);
    return key.isNotEmpty() && favourites.contains (key);
}

void PresetManager::setFavourite (int index, bool on)
{
    const auto key = favouriteKey (index);

    if (key.isEmpty())
        return;

    // Every instance writes its whole list back: start from what is on disk now.
    loadFavourites();

    if (on == favourites.contains (key))
        return;

    if (on)
        favourites.add (key);
    else
        favourites.removeString (key);

    saveFavourites();
    sendChangeMessage();
}

//==============================================================================
void PresetManager::rescan()
{
    const auto current = getCurrentName();

    // The current entry as it was listed, to find it again below.
    std::optional<Entry> previous;

    if (currentIndex >= 0 && currentIndex < static_cast<int> (entries.size())
        && entries[(size_t) currentIndex].name == current)
        previous = entries[(size_t) currentIndex];

    entries.clear();
    referenceValid = false;

    for (size_t i = 0; i < factoryPresets.size(); ++i)
    {
        const auto& preset = factoryPresets[i];
        entries.push_back ({ preset.name, preset.category, true, static_cast<int> (i), {}, preset.description });
    }

    const auto folder = getUserDirectory();

    if (folder.isDirectory())
    {
        auto files = folder.findChildFiles (juce::File::findFiles, false, "*" + presetExtension);
        files.sort();

        for (const auto& file : files)
        {
            juce::String description;

            if (auto xml = UntrustedFile::readXml (file, true))
                description = xml->getStringAttribute (descriptionAttribute);

            entries.push_back ({ file.getFileNameWithoutExtension(), userCategory, false, -1, file, description });
        }
    }

    // Other instances may have changed the favourites too.
    loadFavourites();

    currentIndex = -1;

    // The same preset stays current: a factory preset does not turn into a user preset of the
    // same name because the folder was read again.
    for (int i = 0; previous.has_value() && i < static_cast<int> (entries.size()); ++i)
    {
        const auto& entry = entries[(size_t) i];

        if (entry.name == current && entry.isFactory == previous->isFactory
            && entry.factoryIndex == previous->factoryIndex && entry.file == previous->file)
        {
            currentIndex = i;
            break;
        }
    }

    // Otherwise the last entry of that name: a user preset saved under a factory preset's name
    // is current after saving it.
    for (int i = static_cast<int> (entries.size()); currentIndex < 0 && --i >= 0;)
        if (entries[(size_t) i].name == current)
            currentIndex = i;

    sendChangeMessage();
}

std::vector<int> PresetManager::search (const juce::String& query) const
{
    juce::StringArray tokens;

    for (const auto& token : juce::StringArray::fromTokens (query.trim(), " ", "\""))
    {
        const auto word = token.removeCharacters ("\"");

        if (word.isNotEmpty())
            tokens.add (word);
    }

    std::vector<int> hits;

    if (tokens.isEmpty())
        return hits;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        const auto text = entry.name + " " + entry.category + " " + entry.description;

        if (std::all_of (tokens.begin(), tokens.end(),
                         [&text] (const juce::String& token) { return text.containsIgnoreCase (token); }))
            hits.push_back (static_cast<int> (i));
    }

    return hits;
}

std::vector<PresetManager::BrowserRow> PresetManager::browse (const juce::String& query) const
{
    std::vector<BrowserRow> rows;

    if (query.trim().isNotEmpty())
    {
        auto hits = search (query);
        std::stable_partition (hits.begin(), hits.end(), [this] (int i) { return isFavourite (i); });

        const auto count = static_cast<int> (hits.size());
        rows.push_back ({ true, count == 0 ? juce::String ("No presets match")
                                           : juce::String (count) + (count == 1 ? " preset" : " presets"),
                          -1 });

        for (auto i : hits)
            rows.push_back ({ false, entries[(size_t) i].name, i });

        return rows;
    }

    const auto numEntries = static_cast<int> (entries.size());
    std::vector<int> favouriteEntries;

    for (int i = 0; i < numEntries; ++i)
        if (isFavourite (i))
            favouriteEntries.push_back (i);

    if (! favouriteEntries.empty())
    {
        rows.push_back ({ true, "Favourites", -1 });

        for (auto i : favouriteEntries)
            rows.push_back ({ false, entries[(size_t) i].name, i });
    }

    juce::StringArray categories;

    for (const auto& entry : entries)
        categories.addIfNotAlreadyThere (displayCategory (entry));

    for (const auto& category : categories)
    {
        rows.push_back ({ true, category, -1 });

        for (int i = 0; i < numEntries; ++i)
            if (displayCategory (entries[(size_t) i]) == category)
                rows.push_back ({ false, entries[(size_t) i].name, i });
    }

    return rows;
}

juce::String PresetManager::displayCategory (const Entry& entry)
{
    return entry.category.isEmpty() ? juce::String ("Factory") : entry.category;
}

juce::String PresetManager::getCurrentName() const
{
    return state.state.getProperty (state::presetNameId, defaultName).toString();
}

void PresetManager::setPresetName (const juce::String& name)
{
    state.state.setProperty (state::presetNameId, name, nullptr);
}

void PresetManager::setCurrent (int index, const juce::String& name)
{
    currentIndex = index;
    referenceValid = false;
    setPresetName (name);
    sendChangeMessage();
}

bool PresetManager::load (int index)
{
    if (index < 0 || index >= static_cast<int> (entries.size()))
        return false;

    const auto entry = entries[(size_t) index];
    juce::ValueTree tree;

    // A user preset that cannot be read changes nothing: not the parameters, not the current
    // preset, and no undo step is opened for it.
    if (! entry.isFactory)
    {
        tree = readPresetTree (entry.file);

        if (! tree.isValid())
            return false;
    }

    {
        const NamedTransaction step (state.undoManager, "Load preset");
        const StickyParameters sticky (state);

        ParameterSnapshot::resetToDefaults (state);

        if (entry.isFactory)
        {
            for (const auto& [id, value] : factoryPresets[(size_t) entry.factoryIndex].values)
                if (auto* parameter = state.getParameter (id))
                    ParameterSnapshot::setValue (*parameter, value);
        }
        else
        {
            ParameterSnapshot::apply (state, tree);
        }

        applyReleaseRule (state);
        sticky.restore();
    }

    currentIndex = index;
    referenceValid = false;
    setPresetName (entry.name);
    sendChangeMessage();
    return true;
}

void PresetManager::loadDefault()
{
    {
        const NamedTransaction step (state.undoManager, "Load default");
        const StickyParameters sticky (state);
        applyUserDefault();
        sticky.restore();
    }

    currentIndex = -1;
    setPresetName (defaultName);
    sendChangeMessage();
}

void PresetManager::loadInit()
{
    {
        const NamedTransaction step (state.undoManager, "Load init");
        const StickyParameters sticky (state);
        ParameterSnapshot::resetToDefaults (state);
        sticky.restore();
    }

    currentIndex = -1;
    setPresetName (initName);
    sendChangeMessage();
}

void PresetManager::step (int delta)
{
    const auto n = static_cast<int> (entries.size());

    if (n == 0)
        return;

    const int direction = delta > 0 ? 1 : -1;
    int candidate = currentIndex < 0 ? (delta <= 0 ? n - 1 : 0) : (((currentIndex + delta) % n) + n) % n;

    // A preset that cannot be read is passed over, so that stepping never gets stuck on it.
    for (int tries = 0; tries < n; ++tries)
    {
        if (load (candidate))
            return;

        candidate = (((candidate + direction) % n) + n) % n;
    }
}

void PresetManager::revert()
{
    const auto name = getCurrentName();

    if (name == initName)
    {
        loadInit();
        return;
    }

    // The current entry itself, which may be a user preset named like a factory preset.
    if (currentIndex >= 0 && currentIndex < static_cast<int> (entries.size())
        && entries[(size_t) currentIndex].name == name)
    {
        load (currentIndex);
        return;
    }

    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (entries[i].name == name)
        {
            load (static_cast<int> (i));
            return;
        }
    }

    loadDefault();
}

bool PresetManager::fillReference (int index)
{
    const auto& entry = entries[(size_t) index];

    if (entry.isFactory)
    {
        for (const auto& [id, value] : factoryPresets[(size_t) entry.factoryIndex].values)
            reference[id] = value;

        return true;
    }

    const auto tree = readPresetTree (entry.file);

    if (! tree.isValid())
        return false;

    for (const auto& child : tree)
    {
        const auto value = static_cast<float> (child.getProperty (state::valueProp));

        if (std::isfinite (value))
            reference[child.getProperty (state::idProp).toString()] = value;
    }

    return true;
}

bool PresetManager::findReference (const juce::String& name)
{
    referenceName = name;
    reference.clear();
    referenceValid = false;

    if (name == initName)
    {
        referenceValid = true;
        return true;
    }

    if (name == defaultName)
    {
        const auto tree = readPresetTree (getUserDefaultFile());

        for (const auto& child : tree)
        {
            const auto value = static_cast<float> (child.getProperty (state::valueProp));

            if (std::isfinite (value))
                reference[child.getProperty (state::idProp).toString()] = value;
        }

        referenceValid = true;
        return true;
    }

    // The current entry is the reference when it bears the name, also when a factory preset of
    // the same name comes first in the list.
    if (currentIndex >= 0 && currentIndex < static_cast<int> (entries.size())
        && entries[(size_t) currentIndex].name == name)
    {
        referenceValid = fillReference (currentIndex);
        return referenceValid;
    }

    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (entries[i].name == name && fillReference (static_cast<int> (i)))
        {
            referenceValid = true;
            return true;
        }
    }

    return false;
}

bool PresetManager::isModified()
{
    const auto name = getCurrentName();

    if (name != referenceName || ! referenceValid)
        findReference (name);

    // A preset that no longer exists is never shown as edited.
    if (! referenceValid)
        return false;

    for (auto* parameter : state.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr || ranged->paramID == params::ids::bypass)
            continue;

        const auto found = reference.find (ranged->paramID);
        const auto expected = found != reference.end() ? ranged->convertTo0to1 (found->second)
                                                       : ranged->getDefaultValue();

        if (std::abs (expected - ranged->getValue()) > editedTolerance)
            return true;
    }

    return false;
}
} // namespace velto
