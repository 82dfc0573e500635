#pragma once

#include "Theme.h"

namespace velto
{
/**
    The choices that belong to the user rather than to a plug-in instance: one small settings file
    shared by every product of the framework ("Quorvin Engineering/settings.xml" in the user's
    application data folder; ~/.config on Linux). Message thread only.

    The file is read on first use and kept in memory; the object is released when JUCE shuts down
    (a later use reads the file again).
*/
class UserSettings
{
public:
    /** The skin the user last picked: dark when stored as "dark", instrument otherwise. */
    static Skin getSkin();
    /** Stores "dark" for the dark skin and "instrument" for any other, and saves at once. */
    static void setSkin (Skin skin);

    /** Where the settings file lives for the current user. */
    static juce::File getFileLocation();

    UserSettings() = delete;
};
} // namespace velto
