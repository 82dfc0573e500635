#pragma once

#include "PluginHost.h"

namespace offline_host
{
/** Processes a whole buffer through the plug-in in host-sized blocks, as a DAW would: the
    output is as long as the input and late by the plug-in's latency. */
bool renderThrough (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, double sampleRate,
                    int blockSize, juce::AudioBuffer<float>& output, juce::String& error);

/** As renderThrough, but followed by the latency's worth of silence and with the latency taken
    off the front: the output lines up with the input and nothing at its end is lost. latency
    receives the plug-in's latency in samples. */
bool renderAligned (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, double sampleRate,
                    int blockSize, juce::AudioBuffer<float>& output, int& latency, juce::String& error);

/** Prepares the plug-in for a layout of one or two channels at a rate and block size, twice, so
    that JUCE's hosting has read the latency the plug-in settled on. */
bool prepare (juce::AudioPluginInstance& plugin, int channels, double sampleRate, int blockSize, juce::String& error);

/** A few seconds of drum-like hits over noise, peaking at 0 dBFS (stereo). */
juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double seconds);

/** Largest absolute sample value over all channels. */
float samplePeak (const juce::AudioBuffer<float>& buffer);
} // namespace offline_host
