#include "SettingsFile.h"

#include "velto/storage/AtomicFile.h"
#include "velto/storage/UntrustedFile.h"

namespace velto
{
namespace
{
    constexpr const char* rootTag = "PROPERTIES";
    constexpr const char* valueTag = "VALUE";
    constexpr const char* nameAttribute = "name";
    constexpr const char* valueAttribute = "val";
} // namespace

SettingsFile::SettingsFile (const juce::File& fileToUse) : file (fileToUse)
{
    load();
}

SettingsFile::~SettingsFile()
{
    saveIfNeeded();
}

void SettingsFile::load()
{
    // Parsed from capped text with no DOCTYPE allowed, so nothing outside the file is read.
    // A file that is there but cannot be read is never written over: its other keys would be lost.
    juce::String text;
    if (! UntrustedFile::readText (file, text, maxFileBytes))
    {
        unreadable = file.exists();
        return;
    }

    // Text the reader refuses to look into (a DOCTYPE, nesting too deep, too many names, text
    // JUCE's reader cannot finish) may hold keys all the same: it is kept as an unreadable file is.
    if (UntrustedFile::refusalOf (text).isNotEmpty())
    {
        unreadable = true;
        return;
    }

    // Text that is not a settings document holds no keys to keep; saving replaces it.
    const auto root = UntrustedFile::parseXml (text);
    if (root == nullptr || ! root->hasTagName (rootTag))
        return;

    for (auto* element : root->getChildWithTagNameIterator (valueTag))
    {
        const auto name = element->getStringAttribute (nameAttribute);
        if (name.isEmpty())
            continue;

        // JUCE stores a value that is itself XML as a child element.
        if (auto* child = element->getFirstChildElement())
            values.set (name, child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        else
            values.set (name, element->getStringAttribute (valueAttribute));
    }
}

juce::String SettingsFile::getValue (const juce::String& key, const juce::String& defaultValue) const
{
    return values.containsKey (key) ? values[key] : defaultValue;
}

void SettingsFile::setValue (const juce::String& key, const juce::String& value)
{
    if (values.containsKey (key) && values[key] == value)
        return;

    values.set (key, value);
    needsWriting = true;
}

bool SettingsFile::saveIfNeeded()
{
    if (! needsWriting)
        return true;

    if (unreadable || file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;

    juce::XmlElement root (rootTag);
    for (int i = 0; i < values.size(); ++i)
    {
        auto* element = root.createNewChildElement (valueTag);
        element->setAttribute (nameAttribute, values.getAllKeys()[i]);
        element->setAttribute (valueAttribute, values.getAllValues()[i]);
    }

    // A failed write leaves the old file whole.
    juce::String error;
    if (! AtomicFile::replaceWithText (file, root.toString(), error))
        return false;

    needsWriting = false;
    return true;
}
} // namespace velto
