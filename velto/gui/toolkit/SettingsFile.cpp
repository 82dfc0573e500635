#include "SettingsFile.h"

namespace velto
{
namespace
{
constexpr const char* rootTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

/** The file's text, or nothing when it is missing, unreadable or larger than the cap. */
juce::String readCapped (const juce::File& file, juce::int64 maxBytes)
{
    juce::FileInputStream in (file);
    if (! in.openedOk() || in.getTotalLength() > maxBytes)
        return {};

    juce::MemoryBlock data;
    // Read at most one byte past the cap, in case the file grew after its size was taken.
    in.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);
    if ((juce::int64) data.getSize() > maxBytes)
        return {};

    return juce::String::createStringFromData (data.getData(), (int) data.getSize());
}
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
    const auto text = readCapped (file, maxFileBytes);

    // Our files never declare a document type; refusing one means no entity is ever resolved.
    if (text.isEmpty() || text.containsIgnoreCase ("<!DOCTYPE"))
        return;

    // A document parsed from text has no input source, so nothing outside it can be read.
    juce::XmlDocument document (text);
    const auto root = document.getDocumentElementIfTagMatches (rootTag);
    if (root == nullptr)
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

    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;

    juce::XmlElement root (rootTag);
    for (int i = 0; i < values.size(); ++i)
    {
        auto* element = root.createNewChildElement (valueTag);
        element->setAttribute (nameAttribute, values.getAllKeys()[i]);
        element->setAttribute (valueAttribute, values.getAllValues()[i]);
    }

    // writeTo goes through a temporary file, so a failed write leaves the old file whole.
    if (! root.writeTo (file))
        return false;

    needsWriting = false;
    return true;
}
} // namespace velto
