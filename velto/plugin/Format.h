#pragma once

#include <juce_core/juce_core.h>

/** The framework's value-to-text rules and their parsers. Stateless; any thread. */
namespace velto::format
{
/** Frequency: "12.3 kHz", "1.00 kHz", "440 Hz", "12.5 Hz", "5.00 Hz". */
juce::String hz (float x);

/** Level: one decimal below 100 dB, never "-0.0"; optional "+" for positive values. */
juce::String db (float x, bool showPlus);

/** Time: "1.50 s", "250 ms", "12.3 ms", "0.50 ms". */
juce::String ms (float x);

/** Whole percent, no space: "50%". */
juce::String percent (float x);

/** Compression ratio: "4 : 1", "4.3 : 1", "∞ : 1". */
juce::String ratio (float x);

/** Reads the first number of a text, accepting "," as decimal mark; 0 when there is none. */
float parseNumber (const juce::String& text);

/** "inf" or "∞" give 1000000, otherwise the number before the first ":". */
float parseRatio (const juce::String& text);

/** A number in Hz; any "k" in the text multiplies it by 1000. */
float parseHz (const juce::String& text);

/** A number in ms; a text ending in "s" but not "ms" is in seconds. */
float parseMs (const juce::String& text);
} // namespace velto::format
