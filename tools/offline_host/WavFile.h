#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace offline_host
{
/** The sample formats the offline host reads and writes. */
enum class SampleFormat
{
    pcm8,
    pcm16,
    pcm24,
    pcm32,
    float32,
    float64
};

/** "16-bit PCM", "32-bit float" and so on. */
juce::String describe (SampleFormat format);

/** The format of a rendered file: 16 and 24-bit PCM as they are, everything else 32-bit float. */
SampleFormat outputFormatFor (SampleFormat input);

/** Reads "16", "24" or "32f" (the --bits option); false for anything else. */
bool parseOutputBits (const juce::String& text, SampleFormat& format);

/**
    A WAV file's samples. The header is checked against the file's real size before anything is
    allocated: mono or stereo only, a sane rate, a data chunk that the file holds. A file cut
    short is read as far as it goes, and warning names the frames read.
*/
struct WavContents
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    SampleFormat format = SampleFormat::float32;
    juce::String warning;
};

/** Reads a WAV (RIFF or RF64) file; error receives the reason when it fails. */
bool readWav (const juce::File& file, WavContents& contents, juce::String& error);

/** Writes a WAV file in the given format (RF64 past 4 GB) through a temporary file, so a failed
    write leaves any old file as it was. */
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, SampleFormat format,
               juce::String& error);
} // namespace offline_host
