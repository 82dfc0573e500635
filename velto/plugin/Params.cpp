/*
 * Builds parameters whose real values survive the trip through 0..1 and whose text functions keep
 * a failed allocation from the host. The float factories take a plain linear or logarithmic range,
 * pass it through exactRange and attach texts made by hostTexts. From then on JUCE calls the
 * stored functions: real to normalised runs the search in exactNormalised, while the way back and
 * the snapping use the plain range unchanged. The choice and toggle factories need no such range
 * and mark their parameter as not automatable.
 */
#include "Params.h"

#include "Format.h"
#include "SwitchParameter.h"

#include <cmath>
#include <new>

namespace velto::params
{
namespace
{
    juce::ParameterID makeId (const juce::String& id)
    {
        // The 1 is JUCE's version hint, by which Audio Unit builds order parameters.
        return { id, 1 };
    }

    // Steps of the float searched either side of the range's own normalised value: its formula
    // lands within a few of one that maps back exactly.
    constexpr int exactSearchSteps = 8;

    // The normalised value that converts back to exactly value (as a parameter converts: mapped,
    // then snapped) nearest to the range's own answer; the range's own answer when none within
    // the search does (a value between two the parameter can hold).
    float exactNormalised (const juce::NormalisableRange<float>& range, float value)
    {
        const auto back = [&range] (float normalised) {
            return range.snapToLegalValue (range.convertFrom0to1 (normalised));
        };

        const float own = range.convertTo0to1 (value);

        if (back (own) == value)
            return own;

        float below = own, above = own;

        for (int step = 0; step < exactSearchSteps; ++step)
        {
            // nextafter returns its target once it is reached, so at the ends the search stays
            // within 0..1. One step is tried on both sides before going further, which makes the
            // first match the nearest.
            below = std::nextafter (below, 0.0f);
            above = std::nextafter (above, 1.0f);

            if (back (below) == value)
                return below;

            if (back (above) == value)
                return above;
        }

        // With start 0 and interval 0.5, a request for 0.3 ends here: the normalised values around
        // it snap to 0.5, never to 0.3.
        return own;
    }
} // namespace

juce::AudioParameterFloatAttributes hostTexts (std::function<juce::String (float)> toText,
                                               std::function<float (const juce::String&)> fromText, float fallback)
{
    // The unused int is the host's maximum text length. Both lambdas hold copies of the functions,
    // since the arguments are gone by the time the host asks.
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([toText] (float value, int) {
            try
            {
                return toText (value);
            }
            catch (const std::bad_alloc&)
            {
                return juce::String();
            }
        })
        .withValueFromStringFunction ([fromText, fallback] (const juce::String& text) {
            try
            {
                return fromText (text);
            }
            catch (const std::bad_alloc&)
            {
                return fallback;
            }
        });
}

juce::NormalisableRange<float> exactRange (const juce::NormalisableRange<float>& range)
{
    // The lambdas capture the plain range by value, because the parameter calls them after the
    // caller's range has gone. They ignore the start and end passed in and use those of the
    // captured range.
    juce::NormalisableRange<float> exact {
        range.start, range.end, [range] (float, float, float normalised) { return range.convertFrom0to1 (normalised); },
        [range] (float, float, float value) { return exactNormalised (range, value); },
        [range] (float, float, float value) { return range.snapToLegalValue (value); }
    };

    // Kept for whoever reads them; the functions above decide the mapping.
    exact.interval = range.interval;
    exact.skew = range.skew;
    exact.symmetricSkew = range.symmetricSkew;
    return exact;
}

juce::NormalisableRange<float> logRange (float min, float max)
{
    jassert (min > 0.0f && max > min);

    // With min 1 and max 100, normalised 0.5 gives 1 * 100^0.5 = 10, and back log(10) / log(100) =
    // 0.5. The limit before the logarithm keeps 0 and negative values from reaching it: they count
    // as min and yield 0.
    return exactRange (
        { min, max,
          [] (float start, float end, float normalised) { return start * std::pow (end / start, normalised); },
          [] (float start, float end, float value) {
              return std::log (juce::jlimit (start, end, value) / start) / std::log (end / start);
          },
          [] (float start, float end, float value) { return juce::jlimit (start, end, value); } });
}

std::unique_ptr<juce::AudioParameterFloat> decibels (const juce::String& id, const juce::String& name, float min,
                                                     float max, float defaultValue, float interval)
{
    return std::make_unique<juce::AudioParameterFloat> (
        makeId (id), name, exactRange (juce::NormalisableRange<float> (min, max, interval)), defaultValue,
        hostTexts ([] (float v) { return format::db (v, true); }, format::parseNumber, defaultValue));
}

std::unique_ptr<juce::AudioParameterFloat> timeMs (const juce::String& id, const juce::String& name, float min,
                                                   float max, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (makeId (id), name, logRange (min, max), defaultValue,
                                                        hostTexts (format::ms, format::parseMs, defaultValue));
}

std::unique_ptr<juce::AudioParameterFloat> percent (const juce::String& id, const juce::String& name, float min,
                                                    float max, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (makeId (id), name, exactRange ({ min, max }), defaultValue,
                                                        hostTexts (format::percent, format::parseNumber, defaultValue));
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
