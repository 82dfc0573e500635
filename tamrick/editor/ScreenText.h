#pragma once

#include "velto/gui/onyx/ScreenPainters.h"

#include <cmath>

/** How the limiter's screen writes its numbers: one decimal, a typographic minus, no "-0.0". */
namespace tamrick::screenText
{
/** One decimal; values within 0.05 of zero read 0.0. */
inline juce::String decimal (float value)
{
    return velto::onyx::withMinus (juce::String (std::abs (value) < 0.05f ? 0.0 : (double) value, 1));
}

/** A loudness in LUFS, or "-" when there is none (at or below -70). */
inline juce::String loudness (float lufs)
{
    return lufs <= -70.0f ? juce::String ("-") : decimal (lufs);
}

/** A peak level in dBFS, or "-inf" for silence. */
inline juce::String level (float db)
{
    return db <= -119.0f ? juce::String ("-inf") : decimal (db);
}
} // namespace tamrick::screenText
