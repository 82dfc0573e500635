#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace velto
{
/**
    Replaces a file as a whole or not at all: the new content goes into a file without a name in
    the target's folder, is flushed to disk, and is given the target's name only when every byte
    was written (linked in, or linked beside it and renamed over an old one). A failed write (a
    full disk, a size limit) leaves the old file as it was, and a process that dies part way,
    however it dies, leaves nothing. On a file system that cannot make a file without a name, a
    hidden temporary file beside the target takes its place.

    A target that exists but may not be written (write-protected, not a plain file) is refused
    rather than replaced; the new file keeps the old one's permissions. A symbolic link is
    followed, so the file it points to is replaced and the link stays.

    Any thread; no state.
*/
class AtomicFile
{
public:
    AtomicFile() = delete;

    /** Whether replace() would take the target: its whole path is within the system's limit,
        its folder exists and takes a name that long, and it is a plain file that may be written,
        or nothing yet. With the temporaryName replace() will be given, the temporary file's path
        is held to the limit too. error receives the reason when not. replace() asks first; a
        caller with long work to do before it asks before the work. */
    static bool canReplace (const juce::File& target, juce::String& error, const juce::String& temporaryName = {});

    /** Writes through a callback that fills the stream; the callback returns false to abandon
        the write. error receives the reason on failure. A temporary name beside the target (the
        last step over an old file, or the whole write where a file cannot be made without a
        name) is hidden unless the options (juce::TemporaryFile's) say otherwise: a plain one is
        a byte shorter, for names sized to the limit. It is named after the target, or after
        temporaryName when one is given ("render.wav": ".render_temp" and eight hex digits
        ".wav"), for targets whose names leave no room for more.

        stillWanted, when given, is asked once more after the data reached the disk and before
        the rename: false abandons the write as the callback can. An abandoned write is dropped
        without being synced, so abandoning costs nothing however much was written. */
    static bool replace (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write,
                         juce::String& error, int temporaryFileOptions = juce::TemporaryFile::useHiddenFile,
                         const juce::String& temporaryName = {}, const std::function<bool()>& stillWanted = {});

    /** Replaces the file with a block of bytes. */
    static bool replaceWithData (const juce::File& target, const void* data, size_t size, juce::String& error);

    /** Replaces the file with text as UTF-8, without a byte-order mark. */
    static bool replaceWithText (const juce::File& target, const juce::String& text, juce::String& error);
};
} // namespace velto
