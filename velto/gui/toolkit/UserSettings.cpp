#include "UserSettings.h"

#include "SettingsFile.h"

namespace velto
{
namespace
{
    constexpr const char* skinKey = "skin";

    /**
        The process's one settings file. JUCE deletes it at shutdown, while the file system and the
        message machinery are still there, rather than leaving it to static destruction.
    */
    class SharedSettingsFile : public juce::DeletedAtShutdown
    {
    public:
        static SettingsFile& get()
        {
            if (instance() == nullptr)
                instance() = new SharedSettingsFile();
            return instance()->file;
        }

        ~SharedSettingsFile() override { instance() = nullptr; }

    private:
        SettingsFile file { UserSettings::getFileLocation() };

        SharedSettingsFile() = default;

        static SharedSettingsFile*& instance()
        {
            static SharedSettingsFile* settings = nullptr;
            return settings;
        }
    };

    SettingsFile& settingsFile()
    {
        return SharedSettingsFile::get();
    }
} // namespace

juce::File UserSettings::getFileLocation()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "settings";
    options.filenameSuffix = ".xml";
    options.folderName = "Quorvin Engineering";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;

#if JUCE_MAC || JUCE_WINDOWS
    return options.getDefaultFile();
#else
    // JUCE's default here would be a hidden folder in the home folder itself.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (options.folderName)
        .getChildFile (options.applicationName + options.filenameSuffix);
#endif
}

Skin UserSettings::getSkin()
{
    return settingsFile().getValue (skinKey, "instrument") == "dark" ? Skin::dark : Skin::instrument;
}

void UserSettings::setSkin (Skin skin)
{
    auto& file = settingsFile();
    file.setValue (skinKey, skin == Skin::dark ? "dark" : "instrument");
    file.saveIfNeeded();
}
} // namespace velto
