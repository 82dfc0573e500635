/*
 * Turns an integer into a readable name by treating it as a mixed-radix number whose four digits
 * each pick an entry from a fixed table, so the same index gives the same name.
 */
#pragma once

#include <juce_core/juce_core.h>

namespace velto::test
{
/** The index-th of 1,769,472 distinct names of three short words, as settings of some product
    might be named ("warmTapeHum", "softGlueKey", ...), with an ending ("warmTapeHumHi") from
    index 110,592 on; index 0 to 1,769,471. */
inline juce::String wordName (int index)
{
    // The first word is in lower case and later ones start with a capital, so no two combinations
    // of entries spell the same name. The three word tables must keep 48 entries each and the
    // endings 16, as the divisors below are literals.
    static const char* const adjectives[] = {
        "warm", "soft", "dark", "wide", "slow", "fast", "deep", "thin", "high", "low",  "hot",  "cold",
        "dry",  "wet",  "loud", "calm", "hard", "late", "near", "far",  "old",  "new",  "pure", "rich",
        "raw",  "fine", "open", "firm", "bold", "dull", "keen", "mild", "neat", "pale", "rare", "ripe",
        "safe", "sure", "tall", "tame", "true", "vast", "wild", "wise", "lean", "full", "glad", "main",
    };
    static const char* const nouns[] = {
        "Tape", "Glue", "Tone", "Band", "Bass", "Bell", "Bend", "Body", "Bump", "Clip", "Comb", "Cone",
        "Core", "Curl", "Dial", "Disc", "Dust", "Edge", "Fade", "Fold", "Fuzz", "Gate", "Grit", "Haze",
        "Hiss", "Hold", "Horn", "Knee", "Lift", "Line", "Loop", "Mesh", "Mode", "Note", "Peak", "Pipe",
        "Plug", "Pole", "Pump", "Reel", "Ring", "Rise", "Roll", "Room", "Sash", "Seam", "Slot", "Span",
    };
    static const char* const ends[] = {
        "Hum",  "Key",  "Gain", "Mix",  "Amt",  "Time", "Rate", "Trim", "Size", "Tilt", "Sway", "Pan",
        "Fall", "Lock", "Mark", "Step", "Stop", "Turn", "Zone", "Bias", "Base", "Cap",  "Cut",  "Dip",
        "Drop", "Feed", "Fill", "Flow", "Gap",  "Grip", "Kick", "Lag",  "Lead", "Mute", "Nod",  "Push",
        "Rest", "Rush", "Seed", "Sink", "Snap", "Spin", "Stay", "Tap",  "Tide", "Toss", "Wash", "Wave",
    };

    static const char* const endings[] = { "",    "L",   "R",   "Hi",  "Lo",  "Max", "Min", "Alt",
                                           "Mid", "Top", "Sub", "Air", "Out", "In",  "Up",  "Dn" };

    // The adjective changes fastest. Index 2353 is 1 + 48 + 2304, so it picks entry 1 of each word
    // table: "softGlueKey". Index 331,776 is 3 * 110,592 and gives "warmTapeHumHi".
    return juce::String (adjectives[index % 48]) + nouns[(index / 48) % 48] + ends[(index / (48 * 48)) % 48]
        + endings[(index / (48 * 48 * 48)) % 16];
}
} // namespace velto::test
