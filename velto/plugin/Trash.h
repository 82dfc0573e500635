#pragma once

#include <juce_core/juce_core.h>

namespace velto
{
/**
    The user's trash as desktops on Linux keep it ($XDG_DATA_HOME/Trash, by default
    ~/.local/share/Trash): the file goes into "files" under a name that is free there, and a
    ".trashinfo" record in "info" keeps its original path and the time of deletion, so the file
    manager can restore it. Missing folders are created. A file that cannot be trashed stays
    where it is: nothing is ever deleted for good.

    Message thread or any other; no state.
*/
class Trash
{
public:
    Trash() = delete;

    /** The home trash folder (it may not exist yet). */
    static juce::File getHomeTrash();

    /** Moves a file (not a folder) into the home trash; false, with the file left in place,
        when that is not possible. */
    static bool moveToTrash (const juce::File& file);

    /** Percent-encodes an absolute path for the "Path=" line of a trash record. */
    static juce::String encodePath (const juce::String& path);
};
} // namespace velto
