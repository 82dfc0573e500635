#pragma once

#include <juce_core/juce_core.h>

namespace velto
{
/**
    Opens a folder in the system's file browser. The folder's path goes to the opener as one
    argument, never through a shell, so no character of a folder name can run a command; the
    opener process is waited for in the background so that it leaves no zombie.
*/
class FolderOpener
{
public:
    /** The program that opens the folder. */
    static constexpr const char* program = "xdg-open";

    /** Starts the opener for the folder; false when it could not be started. */
    static bool open (const juce::File& folder);

    /** How many started openers have not been reaped yet. */
    static int pending();

    FolderOpener() = delete;
};
} // namespace velto
