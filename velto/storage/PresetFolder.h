#pragma once

#include <juce_core/juce_core.h>

namespace velto
{
/**
    Where a product keeps its user presets, the user's Default preset and the favourites: a
    folder named after the product under Documents/"Quorvin Engineering" (or under a root of the
    caller's choosing), shared by every instance, host and tool. Also turns preset names into
    file names that stay inside the folder.

    Folders are created by whoever writes into them, never here. Any thread; no files are kept open.
*/
class PresetFolder
{
public:
    /** The folders of the product with this short name, under the Documents root. */
    explicit PresetFolder (const juce::String& shortName);

    /** The product's short name, which names its folder. */
    const juce::String& getShortName() const noexcept { return shortName; }

    /** Replaces the Documents root; an unset file goes back to it. */
    void setUserRoot (const juce::File& root) { userRoot = root; }

    /** Documents/"Quorvin Engineering", or the root set. */
    juce::File getRoot() const;

    /** The product's folder inside the root. */
    juce::File getPluginDirectory() const;

    /** The folder of the user's presets. */
    juce::File getUserDirectory() const;

    /** The user's Default preset file. */
    juce::File getUserDefaultFile() const;

    /** The favourites file. */
    juce::File getFavouritesFile() const;

    /** The preset files of the user folder (not its subfolders), in path order. */
    juce::Array<juce::File> findUserPresets() const { return findPresetsIn (getUserDirectory()); }

    /** The preset files of a folder (not its subfolders), in path order; none when it is not a folder. */
    static juce::Array<juce::File> findPresetsIn (const juce::File& folder);

    /** The preset file that a legal name stands for inside a folder; an unset file when the
        name would reach outside it. */
    static juce::File presetFileIn (const juce::File& folder, const juce::String& legalName);

    /** The most characters a preset name keeps: juce::File::createLegalFileName cuts a longer
        name to this length, and a legal name is never longer. */
    static constexpr int maxNameLength = 128;

    /** The file name, without extension, that a preset name is saved under; empty when nothing
        legal is left of it. */
    static juce::String legalName (const juce::String& name);

    /** A name longer than maxNameLength cut to that length, without the blanks and dots that
        saving trims from its ends; a shorter name comes back as it is. */
    static juce::String shortenedName (const juce::String& name);

private:
    juce::String shortName;
    juce::File userRoot;
};
} // namespace velto
