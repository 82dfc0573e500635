#include "PresetFile.h"

#include "UntrustedFile.h"

namespace velto
{
namespace
{
    const juce::Identifier pluginAttribute ("plugin");
    const juce::Identifier formatVersionAttribute ("formatVersion");
    const juce::Identifier descriptionAttribute ("description");
    const juce::Identifier savedByAttribute ("savedBy");
    const juce::Identifier idAttribute ("id");
    const juce::Identifier valueAttribute ("value");

    constexpr int formatVersion = 1;
} // namespace

void PresetFile::stamp (juce::XmlElement& snapshot, const juce::String& shortName, const juce::String& description)
{
    snapshot.setAttribute (pluginAttribute, shortName);
    snapshot.setAttribute (formatVersionAttribute, formatVersion);

    if (description.isNotEmpty())
        snapshot.setAttribute (descriptionAttribute, description);

    snapshot.setAttribute (savedByAttribute, VELTO_VERSION_STRING);
}

bool PresetFile::write (const juce::XmlElement& preset, const juce::File& file)
{
    return preset.writeTo (file);
}

std::unique_ptr<juce::XmlElement> PresetFile::read (const juce::File& file)
{
    return UntrustedFile::readXml (file);
}

juce::String PresetFile::readDescription (const juce::File& file)
{
    if (const auto root = UntrustedFile::readXml (file, true))
        return root->getStringAttribute (descriptionAttribute);

    return {};
}

PresetFile::Values PresetFile::values (const juce::XmlElement& preset)
{
    Values values;

    for (const auto* child : preset.getChildIterator())
        if (child->hasAttribute (idAttribute))
            values.emplace_back (child->getStringAttribute (idAttribute), child->getDoubleAttribute (valueAttribute));

    return values;
}
} // namespace velto
