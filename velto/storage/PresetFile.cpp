/*
 * Saves presets as XML through AtomicFile and loads them through UntrustedFile, which checks the
 * text before parsing it. stamp() only changes the element in memory, so it has to come before
 * write() for its attributes to reach the file. values() turns a parsed root into pairs of ID and
 * number, and readNumber() checks the form of each text before converting it.
 */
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

    // Digits with an optional sign, point and exponent: no "nan", "inf", hex or trailing words.
    bool isDecimalNumber (const juce::String& text)
    {
        auto p = text.getCharPointer();
        const auto digits = [&p] {
            int count = 0;
            for (; p.isDigit(); ++p)
                ++count;
            return count;
        };

        if (*p == '+' || *p == '-')
            ++p;

        // Digits on both sides of the point add up, so "5." and ".5" pass, while "." and "-" hold
        // none and fail.
        int mantissa = digits();

        if (*p == '.')
        {
            ++p;
            mantissa += digits();
        }

        if (mantissa == 0)
            return false;

        if (*p == 'e' || *p == 'E')
        {
            ++p;
            if (*p == '+' || *p == '-')
                ++p;
            if (digits() == 0)
                return false;
        }

        // Anything left over refuses the text, as the unit in "1.5 dB" does.
        return p.isEmpty();
    }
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
        [&preset] (juce::OutputStream& out) {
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
    // Only the root element is built, though the whole text still has to pass the checks made
    // before parsing.
    if (const auto root = UntrustedFile::readXml (file, true))
        return root->getStringAttribute (descriptionAttribute);

    return {};
}

bool PresetFile::readNumber (const juce::String& text, double& value)
{
    const auto trimmed = text.trim();

    if (! isDecimalNumber (trimmed))
        return false;

    value = trimmed.getDoubleValue();
    // Text such as "1e999" has the right form but overflows a double. By then value is already
    // overwritten, so callers must not use it after false.
    return std::isfinite (value);
}

PresetFile::Values PresetFile::values (const juce::XmlElement& preset)
{
    Values values;
    juce::StringArray seen;

    for (const auto* child : preset.getChildIterator())
    {
        const auto id = child->getStringAttribute (idAttribute);
        double value = 0.0;

        // An ID counts as seen only once its number was read: of three children "gain" with "nan",
        // "3.5" and "4", the first is skipped, 3.5 is kept and 4 is ignored.
        if (id.isEmpty() || seen.contains (id) || ! readNumber (child->getStringAttribute (valueAttribute), value))
            continue;

        seen.add (id);
        values.emplace_back (id, value);
    }

    return values;
}
} // namespace velto
