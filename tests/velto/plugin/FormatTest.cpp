/*
 * Compares the display texts of levels, times, frequencies, ratios and percentages with exact
 * strings, then gives typed texts to the parsers and checks the numbers they return. Both tests
 * walk a table of callables, so functions with different parameters share one loop. Formatting and
 * parsing are checked apart: no row sends a formatted text back through a parser.
 */
#include "velto/plugin/Format.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using velto::format::db;

struct TextCase
{
    std::function<juce::String()> make;
    const char* expected; // UTF-8
};

const juce::String utf8 (const char* text)
{
    // A juce::String made straight from a char pointer expects plain ASCII, so the bytes of the
    // infinity sign must pass through CharPointer_UTF8.
    return juce::String (juce::CharPointer_UTF8 (text));
}

TEST (Format, ValueTextsFollowTheRules)
{
    using namespace velto::format;

    // The rows sit at the edges of the rules. The sign follows the rounded value, so -0.04 loses
    // it and -0.05 keeps it. The unit is chosen before rounding, so 999.6 stays in Hz and reads
    // "1000 Hz".
    const TextCase cases[] = {
        { [] { return db (0.04f, true); }, "0.0 dB" },
        { [] { return db (-0.04f, false); }, "0.0 dB" },
        { [] { return db (3.0f, true); }, "+3.0 dB" },
        { [] { return db (3.0f, false); }, "3.0 dB" },
        { [] { return db (-120.0f, false); }, "-120 dB" },
        { [] { return db (-0.05f, true); }, "-0.1 dB" },
        { [] { return db (0.05f, true); }, "+0.1 dB" },
        { [] { return ms (0.5f); }, "0.50 ms" },
        { [] { return ms (12.34f); }, "12.3 ms" },
        { [] { return ms (250.4f); }, "250 ms" },
        { [] { return ms (1500.0f); }, "1.50 s" },
        { [] { return ms (2.5f); }, "2.50 ms" },
        { [] { return hz (999.6f); }, "1000 Hz" },
        { [] { return hz (1000.0f); }, "1.00 kHz" },
        { [] { return hz (12345.0f); }, "12.3 kHz" },
        { [] { return hz (440.0f); }, "440 Hz" },
        { [] { return hz (12.5f); }, "12.5 Hz" },
        { [] { return hz (5.0f); }, "5.00 Hz" },
        { [] { return ratio (4.02f); }, "4 : 1" },
        { [] { return ratio (4.3f); }, "4.3 : 1" },
        { [] { return ratio (99.5f); }, "\xe2\x88\x9e : 1" },
        { [] { return ratio (12.4f); }, "12 : 1" },
        { [] { return ratio (1.96f); }, "2 : 1" },
        { [] { return percent (49.6f); }, "50%" },
        { [] { return percent (100.0f); }, "100%" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.make(), utf8 (c.expected));
}

TEST (Format, ParsersReadTheirUnits)
{
    using namespace velto::format;

    // A time without a unit is in milliseconds and units ignore case. A comma works as the decimal
    // point, text without a number gives 0, and infinity becomes 1000000.
    const std::pair<std::function<float()>, float> cases[] = {
        { [] { return parseMs ("1.5 s"); }, 1500.0f },
        { [] { return parseMs ("1.5 ms"); }, 1.5f },
        { [] { return parseMs ("80"); }, 80.0f },
        { [] { return parseMs ("2S"); }, 2000.0f },
        { [] { return parseHz ("2.5k"); }, 2500.0f },
        { [] { return parseHz ("2.5 kHz"); }, 2500.0f },
        { [] { return parseHz ("440"); }, 440.0f },
        { [] { return parseNumber ("-3,5 dB"); }, -3.5f },
        { [] { return parseNumber ("abc"); }, 0.0f },
        { [] { return parseNumber ("  +6 dB "); }, 6.0f },
        { [] { return parseRatio ("Inf"); }, 1000000.0f },
        { [] { return parseRatio (utf8 ("\xe2\x88\x9e : 1")); }, 1000000.0f },
        { [] { return parseRatio ("4 : 1"); }, 4.0f },
        { [] { return parseRatio ("2.5"); }, 2.5f },
    };

    for (const auto& [parse, expected] : cases)
        EXPECT_FLOAT_EQ (parse(), expected);
}
} // namespace
