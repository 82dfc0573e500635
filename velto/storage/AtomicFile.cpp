#include "AtomicFile.h"

#include "DescriptorOutputStream.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace velto
{
namespace
{
    juce::String describeErrno (int code)
    {
        return juce::String (std::strerror (code));
    }

    // The file the name stands for: links are followed so that the link itself survives.
    juce::File resolved (const juce::File& target)
    {
        auto file = target;

        for (int hops = 0; hops < 16 && file.isSymbolicLink(); ++hops)
            file = file.getLinkedTarget();

        return file;
    }

    bool unnamedFilesUnsupported (int code)
    {
        return code == EOPNOTSUPP || code == EISDIR || code == EINVAL;
    }

    /** Writes through the callback and syncs what it wrote; false, with the reason, when the write
        failed, or when it was abandoned (an abandoned write is not synced: a sync would wait for
        every byte to reach the disk only to throw them away). */
    template <typename Stream, typename SizeOnDisk>
    bool writeWhole (Stream& out, const SizeOnDisk& sizeOnDisk, const std::function<bool (juce::OutputStream&)>& write,
                     const std::function<bool()>& stillWanted, const juce::String& path, juce::String& error)
    {
        const bool complete = write (out);

        if (complete)
            out.flush(); // also syncs the data to disk

        // A short write sets no error on JUCE's stream: the size on disk tells.
        if (out.getStatus().failed() || (complete && sizeOnDisk() != out.getPosition()))
        {
            error = "cannot write " + path + ": "
                + (out.getStatus().failed() ? out.getStatus().getErrorMessage()
                                            : juce::String ("the data did not all reach the disk"));
            return false;
        }

        if (! complete || (stillWanted != nullptr && ! stillWanted()))
        {
            error = "the write of " + path + " was abandoned";
            return false;
        }

        return true;
    }

    // Links a file made without a name into its folder; errno says why not.
    bool giveName (int descriptor, const juce::String& path)
    {
        const auto self = "/proc/self/fd/" + std::to_string (descriptor);

        return ::linkat (AT_FDCWD, self.c_str(), AT_FDCWD, path.toRawUTF8(), AT_SYMLINK_FOLLOW) == 0
            || (errno != EEXIST && ::linkat (descriptor, "", AT_FDCWD, path.toRawUTF8(), AT_EMPTY_PATH) == 0);
    }

    // A rename within one folder replaces the target in one step; never copy instead.
    bool renameOver (const juce::String& from, const juce::String& to, juce::String& error)
    {
        if (std::rename (from.toRawUTF8(), to.toRawUTF8()) == 0)
            return true;

        error = "cannot replace " + to + ": " + describeErrno (errno);
        return false;
    }
} // namespace

bool AtomicFile::canReplace (const juce::File& target, juce::String& error, const juce::String& temporaryName)
{
    const auto file = resolved (target);
    const auto path = file.getFullPathName();

    if (file == juce::File())
    {
        error = "no file named";
        return false;
    }

    // The whole path has a limit too (with its terminating zero), checked before the folder, which
    // a path that long cannot reach. The temporary file beside the target is named as
    // juce::TemporaryFile names a hidden one: "." + name + "_temp" + up to eight hex digits.
    const auto folderPath = file.getParentDirectory().getFullPathName();
    const auto pathLimit = ::pathconf (folderPath.toRawUTF8(), _PC_PATH_MAX);
    const auto maxPathBytes = (pathLimit > 0 ? (long) pathLimit : (long) PATH_MAX) - 1;
    const auto pathBytes = (long) path.getNumBytesAsUTF8();
    const auto temporaryPathBytes = temporaryName.isEmpty()
        ? 0
        : (long) folderPath.getNumBytesAsUTF8() + 1 + (long) temporaryName.getNumBytesAsUTF8() + 1 + 5 + 8;

    if (pathBytes > maxPathBytes || temporaryPathBytes > maxPathBytes)
    {
        error = "the path " + path
            + (pathBytes > maxPathBytes
                   ? " is " + juce::String (pathBytes) + " bytes long"
                   : " leaves its temporary file a path of " + juce::String (temporaryPathBytes) + " bytes")
            + "; the system takes paths of at most " + juce::String (maxPathBytes) + " bytes";
        return false;
    }

    struct stat existing;
    const bool exists = ::stat (path.toRawUTF8(), &existing) == 0;

    if (exists && ! S_ISREG (existing.st_mode))
    {
        error = path + " is not a plain file";
        return false;
    }

    if (exists && ! file.hasWriteAccess())
    {
        error = path + " is write-protected";
        return false;
    }

    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory())
    {
        error = "no folder " + folder.getFullPathName();
        return false;
    }

    // Each file system has its own limit, in bytes of the name as stored (UTF-8 here); -1: none.
    const auto nameBytes = (long) file.getFileName().getNumBytesAsUTF8();
    const auto limit = ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);

    if (limit > 0 && nameBytes > limit)
    {
        error = "the name of " + path + " is " + juce::String (nameBytes) + " bytes long; " + folder.getFullPathName()
            + " takes names of at most " + juce::String (limit) + " bytes";
        return false;
    }

    return true;
}

bool AtomicFile::replace (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write,
                          juce::String& error, int temporaryFileOptions, const juce::String& temporaryName,
                          const std::function<bool()>& stillWanted)
{
    if (! canReplace (target, error))
        return false;

    const auto file = resolved (target);
    const auto path = file.getFullPathName();
    const auto folder = file.getParentDirectory().getFullPathName();

    struct stat existing;
    const bool exists = ::stat (path.toRawUTF8(), &existing) == 0;

    // Beside the target either way: the rename must not cross file systems.
    juce::TemporaryFile temporary (temporaryName.isEmpty() ? file : file.getSiblingFile (temporaryName),
                                   temporaryFileOptions);
    const auto temporaryPath = temporary.getFile().getFullPathName();

    // A file made without a name cannot be left behind, however the process ends; it is given one
    // only once it is whole. File systems that cannot make one get a named temporary file.
    const int unnamed = ::open (folder.toRawUTF8(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);

    if (unnamed < 0 && ! unnamedFilesUnsupported (errno))
    {
        error = "cannot write in " + folder + ": " + describeErrno (errno);
        return false;
    }

    if (unnamed >= 0)
    {
        DescriptorOutputStream out (unnamed);
        const auto sizeOnDisk = [unnamed] {
            struct stat written;
            return ::fstat (unnamed, &written) == 0 ? (juce::int64) written.st_size : (juce::int64) -1;
        };

        if (! writeWhole (out, sizeOnDisk, write, stillWanted, path, error))
            return false;

        if (exists)
            ::fchmod (unnamed, existing.st_mode & 07777);

        // A link never replaces a file: a new target takes its name at once, an old one is
        // renamed over from a name beside it.
        if (! exists && giveName (unnamed, path))
            return true;

        if ((exists || errno == EEXIST) && giveName (unnamed, temporaryPath))
            return renameOver (temporaryPath, path, error);

        error = "cannot replace " + path + ": " + describeErrno (errno);
        return false;
    }

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
        {
            error = "cannot write in " + folder + ": " + out.getStatus().getErrorMessage();
            return false;
        }

        const auto sizeOnDisk = [&temporary] { return temporary.getFile().getSize(); };

        if (! writeWhole (out, sizeOnDisk, write, stillWanted, path, error))
            return false;
    }

    if (exists)
        ::chmod (temporaryPath.toRawUTF8(), existing.st_mode & 07777);

    return renameOver (temporaryPath, path, error);
}

bool AtomicFile::replaceWithData (const juce::File& target, const void* data, size_t size, juce::String& error)
{
    return replace (
        target, [data, size] (juce::OutputStream& out) { return size == 0 || out.write (data, size); }, error);
}

bool AtomicFile::replaceWithText (const juce::File& target, const juce::String& text, juce::String& error)
{
    return replace (
        target,
        [&text] (juce::OutputStream& out) {
            const auto bytes = text.getNumBytesAsUTF8();
            return bytes == 0 || out.write (text.toRawUTF8(), bytes);
        },
        error);
}
} // namespace velto
