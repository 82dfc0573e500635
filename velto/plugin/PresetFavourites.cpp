#include "PresetFavourites.h"

#include "velto/storage/PresetFolder.h"
#include "velto/storage/UntrustedFile.h"

namespace velto
{
PresetFavourites::PresetFavourites (const PresetFolder& presetFolder) : folder (presetFolder) {}

void PresetFavourites::load()
{
    const auto file = folder.getFavouritesFile();
    juce::String text;

    if (! file.exists())
    {
        keys.clear();
        return;
    }

    // A file that cannot be read keeps the favourites known so far.
    if (! UntrustedFile::readText (file, text))
        return;

    keys.clear();

    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.trim().isNotEmpty())
            keys.add (line);
}

void PresetFavourites::save() const
{
    const auto directory = folder.getPluginDirectory();

    if (! directory.createDirectory().wasOk())
        return;

    juce::String text;

    for (const auto& key : keys)
        text << key << "\r\n";

    if (keys.isEmpty())
        text = "\r\n";

    const auto bytes = text.toStdString();
    folder.getFavouritesFile().replaceWithData (bytes.data(), bytes.size());
}

bool PresetFavourites::set (const juce::String& key, bool on)
{
    // Every instance writes its whole list back: start from what is on disk now.
    load();

    if (on == keys.contains (key))
        return false;

    if (on)
        keys.add (key);
    else
        keys.removeString (key);

    save();
    return true;
}

void PresetFavourites::rename (const juce::String& key, const juce::String& newKey)
{
    load();
    const auto position = keys.indexOf (key);

    if (position >= 0)
    {
        keys.set (position, newKey);
        save();
    }
}
} // namespace velto
