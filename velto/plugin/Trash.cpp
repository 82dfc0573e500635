#include "Trash.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velto
{
namespace
{
    constexpr size_t maxNameBytes = 255;
    const juce::String infoExtension (".trashinfo");

    // A file named inside a folder. Not getChildFile, which reads a leading "~" or ".." of the
    // name as a path of its own.
    juce::File childOf (const juce::File& folder, const juce::String& name)
    {
        return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name);
    }

    // A folder of the trash, created (owner only) when missing.
    bool ensureFolder (const juce::File& folder)
    {
        if (folder.isDirectory())
            return true;

        if (! folder.createDirectory().wasOk())
            return false;

        ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
        return true;
    }

    // The n-th name tried inside the trash: the original name first, then "stem.n.ext"; the
    // stem is shortened so that the record's name still fits the file system.
    juce::String candidateName (const juce::File& file, int n)
    {
        const auto extension = file.getFileExtension();
        auto stem = file.getFileNameWithoutExtension();
        const auto suffix = (n > 1 ? "." + juce::String (n) : juce::String()) + extension;

        while (stem.isNotEmpty() && (stem + suffix + infoExtension).getNumBytesAsUTF8() > maxNameBytes)
            stem = stem.dropLastCharacters (1);

        return stem + suffix;
    }

    // Claims a record name atomically: false when it is taken (taken set) or cannot be made.
    bool writeRecord (const juce::File& record, const juce::String& contents, bool& taken)
    {
        taken = false;
        const int fd = ::open (record.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);

        if (fd < 0)
        {
            taken = errno == EEXIST;
            return false;
        }

        const auto* bytes = contents.toRawUTF8();
        const auto size = contents.getNumBytesAsUTF8();
        const bool written = ::write (fd, bytes, size) == static_cast<ssize_t> (size);
        const bool closed = ::close (fd) == 0;

        if (written && closed)
            return true;

        record.deleteFile();
        return false;
    }

    // Moves within a file system by renaming; across file systems by copying and then removing
    // the original, and only when the copy was made.
    bool moveFile (const juce::File& source, const juce::File& target)
    {
        if (std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
            return true;

        if (errno != EXDEV)
            return false;

        if (! source.copyFileTo (target))
        {
            target.deleteFile();
            return false;
        }

        if (source.deleteFile())
            return true;

        target.deleteFile();
        return false;
    }
} // namespace

juce::File Trash::getHomeTrash()
{
    const char* dataHome = std::getenv ("XDG_DATA_HOME");

    // The base directory specification ignores relative paths.
    if (dataHome != nullptr && dataHome[0] == '/')
        return juce::File (juce::String::fromUTF8 (dataHome)).getChildFile ("Trash");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
}

juce::String Trash::encodePath (const juce::String& path)
{
    juce::String encoded;

    for (const auto* p = path.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = static_cast<unsigned char> (*p);

        if (juce::CharacterFunctions::isLetterOrDigit (static_cast<char> (c)) && c < 0x80)
            encoded << static_cast<char> (c);
        else if (c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            encoded << static_cast<char> (c);
        else
            encoded << "%" << juce::String::toHexString (static_cast<int> (c)).paddedLeft ('0', 2).toUpperCase();
    }

    return encoded;
}

bool Trash::moveToTrash (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    const auto trash = getHomeTrash();
    const auto files = trash.getChildFile ("files");
    const auto info = trash.getChildFile ("info");

    if (! ensureFolder (trash) || ! ensureFolder (files) || ! ensureFolder (info))
        return false;

    const auto record = juce::String ("[Trash Info]\n") + "Path=" + encodePath (file.getFullPathName()) + "\n"
        + "DeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";

    for (int n = 1; n <= 10000; ++n)
    {
        const auto name = candidateName (file, n);
        const auto target = childOf (files, name);

        if (target.exists())
            continue;

        const auto recordFile = childOf (info, name + infoExtension);
        bool taken = false;

        if (! writeRecord (recordFile, record, taken))
        {
            if (taken)
                continue;

            return false;
        }

        if (moveFile (file, target))
            return true;

        recordFile.deleteFile();
        return false;
    }

    return false;
}
} // namespace velto
