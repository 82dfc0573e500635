#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <utility>
#include <vector>

namespace velto
{
/**
    The preset file (".veltopreset"): an XML document whose root holds one child per parameter
    with its "id" and its "value" in real units. Written files carry "plugin", "formatVersion",
    an optional "description" and "savedBy" on the root; readers take the root whatever its tag
    and use only "description" of its attributes. Files are read as outside input.

    Any thread; no state.
*/
class PresetFile
{
public:
    PresetFile() = delete;

    /** The extension of preset files. */
    static constexpr const char* extension = ".veltopreset";

    /** A preset's values: (parameter ID, value in real units), in the file's order. */
    using Values = std::vector<std::pair<juce::String, double>>;

    /** Puts the root attributes of a written preset on a snapshot; an empty description is left out. */
    static void stamp (juce::XmlElement& snapshot, const juce::String& shortName, const juce::String& description);

    /** Writes the document in JUCE's default XML text format, replacing the file as a whole or
        not at all; false, with the old file left as it was, when it cannot be written. */
    static bool write (const juce::XmlElement& preset, const juce::File& file);

    /** The file's root element; null when the file cannot be read or does not parse. */
    static std::unique_ptr<juce::XmlElement> read (const juce::File& file);

    /** The description the file's root carries; empty when it has none or does not parse. */
    static juce::String readDescription (const juce::File& file);

    /** The values of the children that carry an "id", of whatever tag: the first value of an ID
        that is a finite number counts, later ones and anything else are ignored. */
    static Values values (const juce::XmlElement& preset);

    /** Reads a stored value: the text of a finite decimal number, blanks around it allowed;
        false for "nan", "inf" and any other text. Host states store values the same way. */
    static bool readNumber (const juce::String& text, double& value);
};
} // namespace velto
