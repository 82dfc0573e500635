#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace velto::test
{
/** The temporary home the test main gave this process. */
inline juce::File temporaryHome()
{
    return juce::File (juce::String::fromUTF8 (std::getenv ("HOME")));
}

/** The user's Documents folder; inside a test process it lies in the temporary home. */
inline juce::File documentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

/** A preset file with the given parameter values (real units) and description. */
inline juce::String presetText (std::initializer_list<std::pair<const char*, double>> values,
                                const juce::String& description = {}, const juce::String& rootTag = "SNAPSHOT")
{
    juce::XmlElement xml (rootTag);
    if (description.isNotEmpty())
        xml.setAttribute ("description", description);
    for (const auto& [id, value] : values)
    {
        auto* child = xml.createNewChildElement ("PARAM");
        child->setAttribute ("id", id);
        child->setAttribute ("value", value);
    }
    return xml.toString();
}
} // namespace velto::test
