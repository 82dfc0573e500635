#pragma once

#include "PluginHost.h"

#include <functional>

namespace offline_host
{
/** Fills the start of a block with the input's next frames; false, with the reason, when it cannot. */
using BlockSource = std::function<bool (juce::AudioBuffer<float>& block, int frames, juce::String& error)>;

/** Takes frames [start, start + frames) of a processed block as the output's next frames. */
using BlockSink =
    std::function<bool (const juce::AudioBuffer<float>& block, int start, int frames, juce::String& error)>;

/** Streams input of a given length through the plug-in in host-sized blocks, as a DAW would,
    holding one block at a time. Aligned, the input is followed by the latency's worth of
    silence and the latency is taken off the front, so the output lines up with the input and
    is as long; otherwise it is as long and late by the latency. latency receives the plug-in's
    latency in samples. */
bool renderStream (juce::AudioPluginInstance& plugin, int channels, juce::int64 length, double sampleRate,
                   int blockSize, bool aligned, const BlockSource& input, const BlockSink& output, int& latency,
                   juce::String& error);

/** renderStream's work on a plug-in that prepare() made ready: block, as many channels as the
    layout and as long as the block size, is the one buffer the frames pass through. Nothing is
    allocated here, so a render whose preparation succeeded does not fail for memory half way. */
bool streamPrepared (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& block, juce::int64 length,
                     bool aligned, const BlockSource& input, const BlockSink& output, juce::String& error);

/** Processes a whole buffer through the plug-in in host-sized blocks, as a DAW would: the
    output is as long as the input and late by the plug-in's latency. */
bool renderThrough (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, double sampleRate,
                    int blockSize, juce::AudioBuffer<float>& output, juce::String& error);

/** As renderThrough, but followed by the latency's worth of silence and with the latency taken
    off the front: the output lines up with the input and nothing at its end is lost. latency
    receives the plug-in's latency in samples. */
bool renderAligned (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, double sampleRate,
                    int blockSize, juce::AudioBuffer<float>& output, int& latency, juce::String& error);

/** Prepares the plug-in for a layout of one or two channels at a rate and block size, once, and
    takes the latency from the prepared plug-in itself; false, with the reason, when the plug-in
    reports that it could not prepare. */
bool prepare (juce::AudioPluginInstance& plugin, int channels, double sampleRate, int blockSize, juce::String& error);

/** A few seconds of drum-like hits over noise, peaking at 0 dBFS (stereo). */
juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double seconds);

/** Largest absolute sample value over all channels, of frames [start, start + frames). */
float samplePeak (const juce::AudioBuffer<float>& buffer, int start, int frames);

/** Largest absolute sample value of the whole buffer. */
inline float samplePeak (const juce::AudioBuffer<float>& buffer)
{
    return samplePeak (buffer, 0, buffer.getNumSamples());
}
} // namespace offline_host
