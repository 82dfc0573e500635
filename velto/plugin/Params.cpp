#include "Params.h"

#include "Format.h"
#include "SwitchParameter.h"

#include <cmath>

namespace velto::params
{
namespace
{
    juce::ParameterID makeId (const juce::String& id)
    {
        return { id, 1 };
    }

    template <typename TextFunction, typename ParseFunction>
    juce::AudioParameterFloatAttributes floatAttributes (TextFunction toText, ParseFunction fromText)
    {
        return juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction ([toText] (float value, int) { return toText (value); })
            .withValueFromStringFunction ([fromText] (const juce::String& text) { return fromText (text); });
    }
} // namespace

juce::NormalisableRange<float> logRange (float min, float max)
{
    jassert (min > 0.0f && max > min);

    return { min, max,
             [] (float start, float end, float normalised) { return start * std::pow (end / start, normalised); },
             [] (float start, float end, float value) {
                 return std::log (juce::jlimit (start, end, value) / start) / std::log (end / start);
             },
             [] (float start, float end, float value) { return juce::jlimit (start, end, value); } };
}

std::unique_ptr<juce::AudioParameterFloat> decibels (const juce::String& id, const juce::String& name, float min,
                                                     float max, float defaultValue, float interval)
{
    return std::make_unique<juce::AudioParameterFloat> (
        makeId (id), name, juce::NormalisableRange<float> (min, max, interval), defaultValue,
        floatAttributes ([] (float v) { return format::db (v, true); }, format::parseNumber));
}

std::unique_ptr<juce::AudioParameterFloat> timeMs (const juce::String& id, const juce::String& name, float min,
                                                   float max, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (makeId (id), name, logRange (min, max), defaultValue,
                                                        floatAttributes (format::ms, format::parseMs));
}

std::unique_ptr<juce::AudioParameterFloat> percent (const juce::String& id, const juce::String& name, float min,
                                                    float max, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (makeId (id), name, juce::NormalisableRange<float> (min, max),
                                                        defaultValue,
                                                        floatAttributes (format::percent, format::parseNumber));
}

std::unique_ptr<juce::AudioParameterChoice> fixedChoice (const juce::String& id, const juce::String& name,
                                                         const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (
        makeId (id), name, choices, defaultIndex, juce::AudioParameterChoiceAttributes().withAutomatable (false));
}

std::unique_ptr<juce::AudioParameterBool> fixedToggle (const juce::String& id, const juce::String& name,
                                                       bool defaultValue)
{
    return std::make_unique<SwitchParameter> (makeId (id), name, defaultValue,
                                              juce::AudioParameterBoolAttributes().withAutomatable (false));
}
} // namespace velto::params
