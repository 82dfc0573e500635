#pragma once

#include "PluginHost.h"

namespace offline_host
{
/**
    The limiter releases automatically while "release" sits at its minimum; it never reads
    "autoRelease", which only mirrors that for stored states and presets. A host that takes
    settings as a state must therefore do what the plug-in does when it restores one.
*/

/** Takes the settings as the plug-in takes a restored state or a loaded preset: with
    "autoRelease" on, "release" goes to its minimum. Then "autoRelease" says whether "release"
    sits at its minimum, as the plug-in's saved state does, so what is printed is what a save
    writes. Applied once, after every change of the settings. */
void applyReleaseRule (PluginHost& host);

/** The parameter's value as the host prints it: its own text, but "Auto" for "release" at its
    minimum, since that is what the limiter does there. */
juce::String valueText (const PluginHost& host, juce::AudioProcessorParameter& parameter);
} // namespace offline_host
