#include "PresetFile.h"

#include "AtomicFile.h"
#include "UntrustedFile.h"

#include <cmath>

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
    // Not hidden: preset names are sized for a temporary name of the target's plus "_temp" and
    // eight hex digits.
    juce::String error;
    return AtomicFile::replace (
        file,
        [&preset] (juce::OutputStream& out)
        {
            preset.writeTo (out);
            return true;
        },
        error, 0);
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
    juce::StringArray seen;

    for (const auto* child : preset.getChildIterator())
    {
        const auto id = child->getStringAttribute (idAttribute);
        const auto text = child->getStringAttribute (valueAttribute).trim();
        const auto value = text.getDoubleValue();

        if (id.isEmpty() || seen.contains (id) || text.isEmpty() || ! text.containsOnly ("0123456789+-.eE")
            || ! std::isfinite (value))
            continue;

        seen.add (id);
        values.emplace_back (id, value);
    }

    return values;
}
} // namespace velto
