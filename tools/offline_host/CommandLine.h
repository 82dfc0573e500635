#pragma once

#include "PluginHost.h"

namespace offline_host
{
/** The usage text nubray-host prints. */
extern const char* const usage;

/** nubray-host's command line, parsed. */
struct Arguments
{
    juce::File bundle = builtBundle();
    juce::String command;
    juce::StringArray positional;
    juce::StringPairArray sets;
    juce::StringArray setOrder;
    juce::String preset;
    int blockSize = 512;
    double sampleRate = 48000.0;
    juce::String bits;
    float scale = 1.0f;
    double seconds = 3.0;
    bool help = false; // --help or -h: the usage, on standard output
};

/** Reads the command line: the command, its files and options. A command it does not know, an
    option the command does not take or without its value, or too few or too many file names is
    refused with error saying so. Every number is checked as it is read: a malformed, non-finite
    or out-of-range one is refused with error naming the option and its range, and an output
    named "-" (standard output, to a Unix user) is refused too. False, with error set or empty
    (no arguments at all), when the usage should be printed. --help or -h anywhere sets help
    and is all that is read. */
bool parseArguments (const juce::StringArray& args, Arguments& parsed, juce::String& error);
} // namespace offline_host
