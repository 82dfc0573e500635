#pragma once

#include "PluginHost.h"

namespace offline_host
{
/** Processes a whole buffer through the plug-in in host-sized blocks, as a DAW would. */
bool renderThrough (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, double sampleRate,
                    int blockSize, juce::AudioBuffer<float>& output, juce::String& error);

/** A few seconds of drum-like hits over noise, peaking at 0 dBFS (stereo). */
juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double seconds);

bool readWav (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate, juce::String& error);
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, juce::String& error);

/** Largest absolute sample value over all channels. */
float samplePeak (const juce::AudioBuffer<float>& buffer);
} // namespace offline_host
