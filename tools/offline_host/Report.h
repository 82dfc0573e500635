#pragma once

#include "FactoryInfo.h"
#include "PluginHost.h"

namespace offline_host
{
/** The plug-in as a host sees it: identity, buses, parameters, latency, tail and programs. */
juce::String describePlugin (const PluginHost& host, const FactoryInfo& factory);
} // namespace offline_host
