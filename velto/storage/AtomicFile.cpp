#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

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
} // namespace

bool AtomicFile::replace (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write,
                          juce::String& error, int temporaryFileOptions, const juce::String& temporaryName)
{
    const auto file = resolved (target);
    const auto path = file.getFullPathName();

    if (file == juce::File())
    {
        error = "no file named";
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

    if (! file.getParentDirectory().isDirectory())
    {
        error = "no folder " + file.getParentDirectory().getFullPathName();
        return false;
    }

    // Beside the target either way: the rename must not cross file systems.
    juce::TemporaryFile temporary (temporaryName.isEmpty() ? file : file.getSiblingFile (temporaryName),
                                   temporaryFileOptions);
    const auto temporaryPath = temporary.getFile().getFullPathName();

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
        {
            error = "cannot write in " + file.getParentDirectory().getFullPathName() + ": "
                + out.getStatus().getErrorMessage();
            return false;
        }

        const bool complete = write (out);
        out.flush(); // also syncs the data to disk

        // A short write sets no error on the stream: the size on disk tells.
        if (! complete || out.getStatus().failed() || temporary.getFile().getSize() != out.getPosition())
        {
            error = "cannot write " + path + ": "
                + (out.getStatus().failed() ? out.getStatus().getErrorMessage()
                                            : juce::String ("the data did not all reach the disk"));
            return false;
        }
    }

    if (exists)
        ::chmod (temporaryPath.toRawUTF8(), existing.st_mode & 07777);

    // A rename within one folder replaces the target in one step; never copy instead.
    if (std::rename (temporaryPath.toRawUTF8(), path.toRawUTF8()) != 0)
    {
        error = "cannot replace " + path + ": " + describeErrno (errno);
        return false;
    }

    return true;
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
