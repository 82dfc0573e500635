/*
 * Turns a typed value into a parameter's normalised value, judging it against the texts the
 * parameter itself gives. A discrete parameter with few steps is matched against the list of its
 * step texts. Any other has its texts at 0 and 1 read as number and unit, and the typed number
 * must fall between them once units are brought together. Only then does the text go to the
 * parameter's own parser; a refusal here quotes the accepted forms.
 */
#include "ParameterText.h"

#include <algorithm>
#include <cmath>

namespace offline_host
{
namespace
{
    struct Reading
    {
        double number = 0.0;
        juce::String unit;
    };

    // "<decimal number>[ ][unit]" with a finite number; false for anything else.
    bool readNumberAndUnit (const juce::String& text, Reading& reading)
    {
        const auto trimmed = text.trim();
        auto p = trimmed.getCharPointer();
        const auto start = p;
        int digits = 0;

        if (*p == '+' || *p == '-')
            ++p;
        for (; p.isDigit(); ++p)
            ++digits;
        if (*p == '.')
            for (++p; p.isDigit(); ++p)
                ++digits;
        // ".5" and "5." pass, a lone sign or point does not.
        if (digits == 0)
            return false;

        if (*p == 'e' || *p == 'E')
        {
            // The e counts as an exponent only if a digit follows: "1e3" reads as 1000, while "2e"
            // is 2 with the unit "e".
            auto q = p + 1;
            if (*q == '+' || *q == '-')
                ++q;
            if (q.isDigit())
                for (p = q; p.isDigit(); ++p)
                {
                }
        }

        reading.number = juce::String (start, p).getDoubleValue();
        reading.unit = juce::String (p).trim();
        return std::isfinite (reading.number) && ! reading.unit.containsAnyOf (" \t");
    }

    // Milliseconds written as seconds, or hertz as kilohertz: the factor to the smaller unit.
    double unitFactor (const juce::String& unit, const juce::StringArray& units)
    {
        // "0.25 s" against ms gives 250. normalisedFromText also reads a factor of 1 as no
        // conversion known.
        if (unit.equalsIgnoreCase ("s") && units.contains ("ms", true))
            return 1000.0;
        if (unit.equalsIgnoreCase ("kHz") && units.contains ("Hz", true))
            return 1000.0;
        return 1.0;
    }

    bool isChoice (juce::AudioProcessorParameter& parameter)
    {
        // At least two steps, which keeps the divisor steps - 1 in choiceTexts above zero.
        return parameter.isDiscrete() && parameter.getNumSteps() > 1 && parameter.getNumSteps() <= 64;
    }

    juce::StringArray choiceTexts (juce::AudioProcessorParameter& parameter)
    {
        juce::StringArray texts;
        const int steps = parameter.getNumSteps();
        for (int i = 0; i < steps; ++i)
            texts.add (parameter.getText ((float) i / (float) (steps - 1), 256));
        return texts;
    }

    struct Range
    {
        Reading min, max;
        juce::StringArray units;
    };

    bool rangeOf (juce::AudioProcessorParameter& parameter, Range& range)
    {
        if (! readNumberAndUnit (parameter.getText (0.0f, 256), range.min)
            || ! readNumberAndUnit (parameter.getText (1.0f, 256), range.max))
            return false;

        for (const auto* end : { &range.min, &range.max })
            if (end->unit.isNotEmpty())
                range.units.addIfNotAlreadyThere (end->unit);

        return true;
    }

    double inBaseUnit (const Reading& reading, const juce::StringArray& units)
    {
        return reading.number * unitFactor (reading.unit, units);
    }
} // namespace

juce::String acceptedForms (juce::AudioProcessorParameter& parameter)
{
    if (isChoice (parameter))
        return "one of " + choiceTexts (parameter).joinIntoString (", ");

    Range range;
    if (! rangeOf (parameter, range))
        return "a number";

    return "a number from " + parameter.getText (0.0f, 256) + " to " + parameter.getText (1.0f, 256)
        + (range.units.isEmpty() ? juce::String() : ", the unit (" + range.units.joinIntoString (", ") + ") optional");
}

bool normalisedFromText (juce::AudioProcessorParameter& parameter, const juce::String& text, float& normalised,
                         juce::String& error)
{
    const auto refuse = [&] {
        error = "\"" + parameter.getName (256) + "\" cannot be \"" + text + "\": it takes " + acceptedForms (parameter);
        return false;
    };

    if (isChoice (parameter))
    {
        const auto texts = choiceTexts (parameter);
        // The match is case-sensitive: "on" does not find "On".
        const int index = texts.indexOf (text.trim());

        if (index < 0)
            return refuse();

        // Mirrors choiceTexts: index 2 of 5 gives 2 / 4 = 0.5.
        normalised = (float) index / (float) (texts.size() - 1);
        return true;
    }

    Range range;
    Reading reading;

    if (! rangeOf (parameter, range) || ! readNumberAndUnit (text, reading))
        return refuse();

    // A bare number passes; a unit has to be among the parameter's own, in upper or lower case, or
    // convert to one.
    if (reading.unit.isNotEmpty() && ! range.units.contains (reading.unit, true)
        && unitFactor (reading.unit, range.units) == 1.0)
        return refuse();

    // The ends as the parameter writes them; a value past them would be clamped, not taken.
    // Only the rounding of a unit's conversion ("0.001 s") is allowed for.
    const auto value = inBaseUnit (reading, range.units);
    const auto low = inBaseUnit (range.min, range.units), high = inBaseUnit (range.max, range.units);
    // Scales with the larger end: for 0 to 1000 it is 0.000001.
    const auto slack = 1.0e-9 * std::max ({ std::abs (low), std::abs (high), 1.0 });

    // min and max allow for a parameter whose text at 0 is the larger number.
    if (value < std::min (low, high) - slack || value > std::max (low, high) + slack)
        return refuse();

    // The text goes on with its unit; the converted value served only the range check.
    normalised = parameter.getValueForText (text.trim());
    return std::isfinite (normalised);
}
} // namespace offline_host
