#include "StateTree.h"

#include "velto/storage/PresetFile.h"

#include <cmath>

namespace velto::state
{
bool readValue (const juce::var& stored, float& value)
{
    if (stored.isString())
    {
        double number = 0.0;
        if (! PresetFile::readNumber (stored.toString(), number))
            return false;
        value = static_cast<float> (number);
    }
    else if (stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isBool())
    {
        value = static_cast<float> (static_cast<double> (stored));
    }
    else
    {
        return false;
    }

    return std::isfinite (value);
}

juce::ValueTree paramChild (const juce::ValueTree& tree, const juce::String& id)
{
    for (const auto& child : tree)
        if (child.getProperty (idProp).toString() == id)
            return child;

    return {};
}

bool releaseIsAutomatic (const juce::AudioProcessorValueTreeState& parameters)
{
    auto* release = parameters.getParameter (releaseId);
    return release != nullptr && parameters.getParameter (autoReleaseId) != nullptr
        && release->getValue() <= automaticReleaseLimit;
}
} // namespace velto::state
