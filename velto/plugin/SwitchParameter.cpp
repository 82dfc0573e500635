/*
 * Hands JUCE's bool parameter its two text conversions at construction and overrides the value
 * read, so both texts and numbers come down to the same on/off state.
 */
#include "SwitchParameter.h"

#include <new>

namespace velto
{
namespace
{
    juce::String switchText (bool on)
    {
        try
        {
            return on ? "On" : "Off";
        }
        catch (const std::bad_alloc&)
        {
            return {};
        }
    }

    bool readSwitch (const juce::String& text, bool fallback)
    {
        try
        {
            const auto word = text.trim().toLowerCase();

            if (word == "on" || word == "yes" || word == "true")
                return true;

            if (word == "off" || word == "no" || word == "false")
                return false;

            // Any other text counts by its leading integer: "2" is on, while "0.7", "abc" and an
            // empty text give 0, so off, not the fallback.
            return text.getIntValue() != 0;
        }
        catch (const std::bad_alloc&)
        {
            return fallback;
        }
    }
} // namespace

SwitchParameter::SwitchParameter (const juce::ParameterID& id, const juce::String& name, bool defaultValue,
                                  const juce::AudioParameterBoolAttributes& attributes)
    : juce::AudioParameterBool (id, name, defaultValue,
                                attributes.withStringFromValueFunction ([] (bool on, int) { return switchText (on); })
                                    .withValueFromStringFunction ([defaultValue] (const juce::String& text) {
                                        // Captured by value, since the function outlives the
                                        // constructor call.
                                        return readSwitch (text, defaultValue);
                                    }))
{
}

float SwitchParameter::getValue() const
{
    // get() tests the stored value against 0.5, so 0.41 reads as 0 and 0.5 as 1.
    return get() ? 1.0f : 0.0f;
}
} // namespace velto
