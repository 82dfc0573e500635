#include "UntrustedFile.h"

#include <sys/stat.h>

namespace velto
{
namespace
{
    // A FIFO or a device listed among presets would block or never end; only plain files
    // (also behind a symbolic link) are read.
    bool isRegularFile (const juce::File& file)
    {
        struct stat info;
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
    }
} // namespace

bool UntrustedFile::readText (const juce::File& file, juce::String& text, juce::int64 cap)
{
    if (! isRegularFile (file))
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    // The size is checked on what was read, not on what the file claimed beforehand.
    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, static_cast<ssize_t> (cap + 1));

    if (static_cast<juce::int64> (data.getSize()) > cap)
        return false;

    text = juce::String::createStringFromData (data.getData(), static_cast<int> (data.getSize()));
    return true;
}

std::unique_ptr<juce::XmlElement> UntrustedFile::parseXml (const juce::String& text, bool outerElementOnly)
{
    if (text.containsIgnoreCase ("<!DOCTYPE"))
        return nullptr;

    juce::XmlDocument document (text);
    return document.getDocumentElement (outerElementOnly);
}

std::unique_ptr<juce::XmlElement> UntrustedFile::readXml (const juce::File& file, bool outerElementOnly)
{
    juce::String text;
    return readText (file, text) ? parseXml (text, outerElementOnly) : nullptr;
}
} // namespace velto
