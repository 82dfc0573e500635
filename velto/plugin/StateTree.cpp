#include "StateTree.h"

#include <cmath>

namespace velto::state
{
namespace
{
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

        return p.isEmpty();
    }
} // namespace

bool readValue (const juce::var& stored, float& value)
{
    if (stored.isString())
    {
        const auto text = stored.toString().trim();
        if (! isDecimalNumber (text))
            return false;
        value = static_cast<float> (text.getDoubleValue());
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
