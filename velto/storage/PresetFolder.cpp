#include "PresetFolder.h"

#include "PresetFile.h"

namespace velto
{
namespace
{
    // File names may take 255 bytes. A preset is written beside its target first, as
    // name + "_temp" + up to 8 hex digits + extension, and then moved, so that name must fit too.
    constexpr int maxFileNameBytes = 255;
    constexpr int temporarySuffixBytes = 5 + 8;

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
} // namespace

PresetFolder::PresetFolder (const juce::String& name) : shortName (name) {}

juce::File PresetFolder::getRoot() const
{
    if (userRoot != juce::File())
        return userRoot;

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Quorvin Engineering");
}

juce::File PresetFolder::getPluginDirectory() const
{
    return getRoot().getChildFile (shortName);
}

juce::File PresetFolder::getUserDirectory() const
{
    return getPluginDirectory().getChildFile ("Presets");
}

juce::File PresetFolder::getUserDefaultFile() const
{
    return getPluginDirectory().getChildFile (juce::String ("Default") + PresetFile::extension);
}

juce::File PresetFolder::getFavouritesFile() const
{
    return getPluginDirectory().getChildFile ("Favourites.txt");
}

juce::Array<juce::File> PresetFolder::findPresetsIn (const juce::File& folder)
{
    if (! folder.isDirectory())
        return {};

    auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + PresetFile::extension);
    files.sort();
    return files;
}

juce::File PresetFolder::presetFileIn (const juce::File& folder, const juce::String& legalName)
{
    // Not getChildFile, which reads a leading "~" or ".." of the name as a path of its own.
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + legalName
                           + PresetFile::extension);

    return file.getParentDirectory() == folder ? file : juce::File();
}

juce::String PresetFolder::legalName (const juce::String& name)
{
    // Control characters first, so that a tab or a line break cannot hide behind the trimming.
    juce::String visible;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p >= 0x20 && *p != 0x7f)
            visible += *p;

    auto legal = trimForFileName (juce::File::createLegalFileName (visible.trim()).substring (0, maxNameLength));

    const auto maxNameBytes = static_cast<size_t> (maxFileNameBytes - temporarySuffixBytes
                                                   - static_cast<int> (std::strlen (PresetFile::extension)));

    while (legal.isNotEmpty() && legal.getNumBytesAsUTF8() > maxNameBytes)
        legal = trimForFileName (legal.dropLastCharacters (1));

    return legal;
}

juce::String PresetFolder::shortenedName (const juce::String& name)
{
    if (name.length() <= maxNameLength)
        return name;

    return trimForFileName (name.substring (0, maxNameLength));
}
} // namespace velto
