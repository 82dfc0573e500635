#pragma once

#include "SampleFormat.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace offline_host
{
/**
    A WAV (RIFF or RF64) file read a block at a time, so that no length of file decides what is
    kept in memory. The header is checked against the file's real size when it is opened: mono
    or stereo only, a sane rate, one format chunk, a data chunk that the file holds (an RF64
    file needs its ds64 size table). A file cut short is read as far as it goes, and the warning
    names the frames read. So is a data chunk whose size was never written (0xFFFFFFFF in a RIFF
    file, or 0 with audio after it), whatever the file's length: its audio runs to the file's end.
    A data chunk of size 0 is empty when what follows it is less than a frame, or chunks and
    nothing else to the end of the file, counted in the RIFF size.
*/
class WavReader
{
public:
    /** Opens the file and checks its header; error receives the reason when it fails. */
    bool open (const juce::File& file, juce::String& error);

    int getNumChannels() const noexcept { return channels; }
    double getSampleRate() const noexcept { return sampleRate; }
    SampleFormat getFormat() const noexcept { return format; }

    /** The frames that are read: those the header declares, or fewer when the file is cut short. */
    juce::int64 getNumFrames() const noexcept { return frames; }

    /** Empty, or what was wrong with a file that is read all the same. */
    const juce::String& getWarning() const noexcept { return warning; }

    /** Reads the next frames (at most those left) into the destination's channels from a start,
        where there must be room for them; false, with the reason, when the file cannot give them. */
    bool read (juce::AudioBuffer<float>& destination, int start, int numFrames, juce::String& error);

private:
    std::unique_ptr<juce::FileInputStream> in;
    juce::String name, warning;
    int channels = 0;
    double sampleRate = 0.0;
    SampleFormat format = SampleFormat::float32;
    juce::int64 frames = 0, framesRead = 0;
    juce::HeapBlock<juce::uint8, true> bytes; // one piece of the file; throws when memory runs out
};
} // namespace offline_host
