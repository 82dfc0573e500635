#pragma once

#include <juce_core/juce_core.h>

#include <cctype>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace velto::test
{
/** The bytes of the files that processes (this one included) hold open in a folder without a
    name, as open (O_TMPFILE) makes them: their /proc/PID/fd links read "FOLDER/#INODE (deleted)". */
inline juce::int64 unnamedBytesIn (const juce::File& folder)
{
    const auto prefix = folder.getFullPathName().toStdString() + "/#";
    const std::string suffix = " (deleted)";
    juce::int64 bytes = 0;

    const auto eachEntry = [] (const std::string& path, const auto& use) {
        if (DIR* dir = ::opendir (path.c_str()))
        {
            while (const dirent* entry = ::readdir (dir))
                if (std::isdigit ((unsigned char) entry->d_name[0]))
                    use (path + "/" + entry->d_name);

            ::closedir (dir);
        }
    };

    eachEntry ("/proc", [&] (const std::string& process) {
        eachEntry (process + "/fd", [&] (const std::string& link) {
            char target[4096];
            const auto length = ::readlink (link.c_str(), target, sizeof (target) - 1);
            struct stat info;

            if (length <= 0)
                return;

            const std::string name (target, (size_t) length);
            if (name.rfind (prefix, 0) == 0 && name.size() > suffix.size()
                && name.compare (name.size() - suffix.size(), suffix.size(), suffix) == 0
                && ::stat (link.c_str(), &info) == 0)
                bytes += (juce::int64) info.st_size;
        });
    });

    return bytes;
}
} // namespace velto::test
