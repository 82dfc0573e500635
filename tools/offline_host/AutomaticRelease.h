#pragma once

#include "PluginHost.h"

namespace offline_host
{
/**
    The limiter releases automatically while "release" sits at its minimum; it never reads
    "autoRelease", which only mirrors that for stored states and presets. A host that takes
    settings as a state must therefore do what the plug-in does when it restores one.
*/

/** With "autoRelease" on and "release" above its minimum, sets "release" to its minimum, as the
    plug-in does to a restored state or a loaded preset. */
void applyAutoReleaseSwitch (PluginHost& host);

/** The parameter's value as the host prints it: its own text, but "Auto" for "release" at its
    minimum, since that is what the limiter does there. */
juce::String valueText (const PluginHost& host, juce::AudioProcessorParameter& parameter);
} // namespace offline_host
