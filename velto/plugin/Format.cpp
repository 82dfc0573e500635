/*
 * Turns parameter values into short texts and typed texts back into values. The formatters choose
 * unit and decimals by magnitude, with fewer decimals as values grow, and the parsers for ratio,
 * frequency and time look for the unit or symbol themselves and leave the digits to parseNumber().
 */
#include "Format.h"

#include <cmath>

namespace velto::format
{
juce::String hz (float x)
{
    if (x >= 10000.0f)
        return juce::String (x / 1000.0f, 1) + " kHz";
    if (x >= 1000.0f)
        return juce::String (x / 1000.0f, 2) + " kHz";
    if (x >= 100.0f)
        return juce::String (juce::roundToInt (x)) + " Hz";
    if (x >= 10.0f)
        return juce::String (x, 1) + " Hz";
    return juce::String (x, 2) + " Hz";
}

juce::String db (float x, bool showPlus)
{
    // Without this -0.04 would print as "-0.0", and 0.04 would get a plus sign.
    if (std::abs (x) < 0.05f)
        x = 0.0f;

    auto text = std::abs (x) < 100.0f ? juce::String (x, 1) : juce::String (x, 0);

    if (showPlus && x > 0.0f)
        text = "+" + text;

    return text + " dB";
}

juce::String ms (float x)
{
    if (x >= 1000.0f)
        return juce::String (x / 1000.0f, 2) + " s";
    if (x >= 100.0f)
        return juce::String (juce::roundToInt (x)) + " ms";
    if (x >= 10.0f)
        return juce::String (x, 1) + " ms";
    return juce::String (x, 2) + " ms";
}

juce::String percent (float x)
{
    return juce::String (juce::roundToInt (x)) + "%";
}

juce::String ratio (float x)
{
    static const juce::String suffix (" : 1");

    // Rounding would give 100 from here on, so the largest finite text is "99 : 1".
    if (x >= 99.5f)
        return juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e")) + suffix;

    const auto nearest = std::round (x); // halves away from zero

    // 3.96 gives "4 : 1" and 12.4 gives "12 : 1", while 4.3 keeps its decimal.
    if (x >= 10.0f || std::abs (x - nearest) < 0.05f)
        return juce::String (static_cast<int> (nearest)) + suffix;

    return juce::String (x, 1) + suffix;
}

float parseNumber (const juce::String& text)
{
    return text.trim().retainCharacters ("0123456789.,-+eE").replaceCharacter (',', '.').getFloatValue();
}

float parseRatio (const juce::String& text)
{
    const auto lower = text.trim().toLowerCase();

    // The large result stands for infinity, and ratio() shows it as the symbol again.
    if (lower.contains ("inf") || lower.contains (juce::CharPointer_UTF8 ("\xe2\x88\x9e")))
        return 1000000.0f;

    // Cut before parsing: parseNumber() drops spaces and colons and would read "4 : 1" as 41.
    return parseNumber (lower.upToFirstOccurrenceOf (":", false, false));
}

float parseHz (const juce::String& text)
{
    const auto lower = text.toLowerCase();
    const auto value = parseNumber (lower);
    return lower.containsChar ('k') ? value * 1000.0f : value;
}

float parseMs (const juce::String& text)
{
    const auto lower = text.toLowerCase().trim();
    const auto value = parseNumber (lower);
    // "ms" ends in "s" too and has to be ruled out; a bare number counts as milliseconds.
    const bool seconds = lower.endsWith ("s") && ! lower.endsWith ("ms");
    return seconds ? value * 1000.0f : value;
}
} // namespace velto::format
