#pragma once

#include "SampleFormat.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace offline_host
{
/**
    Writes a WAV file of a length known in advance into a stream, a block at a time: the header
    first (RF64 past 4 GB), then the frames, then the pad byte. Written formats: 16 and 24-bit
    PCM and 32-bit float.
*/
class WavWriter
{
public:
    WavWriter (juce::OutputStream& out, int channels, juce::int64 frames, double sampleRate, SampleFormat format);

    /** Writes the header; false when the stream refuses it. */
    bool writeHeader();

    /** Writes frames [start, start + numFrames) of the source's first channels. */
    bool write (const juce::AudioBuffer<float>& source, int start, int numFrames);

    /** Ends the data; false unless exactly the announced frames were written. */
    bool finish();

private:
    juce::OutputStream& out;
    const int channels;
    const juce::int64 frames;
    const double sampleRate;
    const SampleFormat format;
    juce::int64 written = 0;
    juce::HeapBlock<juce::uint8, true> bytes; // one piece of the file; throws when memory runs out
};
} // namespace offline_host
