#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace offline_host
{
/** Writes the plug-in's state to a file the way a host keeps it: JUCE's VST3 hosting asks the
    plug-in's component and controller for their states through the VST3 interface. The file is
    replaced whole or not at all; stillWanted, when given, is asked last before it is put in place
    (as velto::AtomicFile::replace asks it). */
bool saveState (juce::AudioPluginInstance& plugin, const juce::File& file, juce::String& error,
                const std::function<bool()>& stillWanted = {});

/** Gives a state written by saveState back to the plug-in through the VST3 interface. A file the
    plug-in would refuse without a word (its own part not XML it trusts, or not its state) is
    refused here, with the reason, and the plug-in is left as it was. */
bool loadState (juce::AudioPluginInstance& plugin, const juce::File& file, juce::String& error);

/** Sets one attribute on the root of the plug-in's own state and gives the state back through
    the VST3 interface; everything else in it stays as the plug-in wrote it. */
bool setStateAttribute (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& value,
                        juce::String& error);
} // namespace offline_host
