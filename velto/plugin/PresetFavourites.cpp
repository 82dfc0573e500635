#include "PresetFavourites.h"

#include "velto/storage/AtomicFile.h"
#include "velto/storage/PresetFolder.h"
#include "velto/storage/UntrustedFile.h"

namespace velto
{
PresetFavourites::PresetFavourites (const PresetFolder& presetFolder) : folder (presetFolder) {}

void PresetFavourites::load()
{
    const auto file = folder.getFavouritesFile();
    juce::String text;

    fileRead = ! file.exists() || UntrustedFile::readText (file, text);

    // A file that cannot be read keeps the favourites known so far.
    if (! fileRead)
        return;

    keys.clear();

    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.trim().isNotEmpty())
            keys.add (line);
}

bool PresetFavourites::save() const
{
    // Writing over a file that could not be read would lose every favourite in it.
    if (! fileRead || ! folder.getPluginDirectory().createDirectory().wasOk())
        return false;

    juce::String text;

    for (const auto& key : keys)
        text << key << "\r\n";

    if (keys.isEmpty())
        text = "\r\n";

    juce::String error;
    return AtomicFile::replaceWithText (folder.getFavouritesFile(), text, error);
}

bool PresetFavourites::change (const std::function<void (juce::StringArray&)>& edit)
{
    // Every instance writes its whole list back: start from what is on disk now.
    load();

    if (! fileRead)
        return false;

    const auto before = keys;
    edit (keys);

    if (keys == before)
        return false;

    // What could not be saved is not a favourite either.
    if (! save())
    {
        keys = before;
        return false;
    }

    return true;
}

bool PresetFavourites::set (const juce::String& key, bool on)
{
    return change ([&] (juce::StringArray& favourites) {
        if (on && ! favourites.contains (key))
            favourites.add (key);
        else if (! on)
            favourites.removeString (key);
    });
}

void PresetFavourites::rename (const juce::String& key, const juce::String& newKey)
{
    change ([&] (juce::StringArray& favourites) {
        const auto position = favourites.indexOf (key);

        if (position >= 0)
            favourites.set (position, newKey);
    });
}
} // namespace velto
