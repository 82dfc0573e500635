#pragma once

#include "WavReader.h"
#include "WavWriter.h"

namespace offline_host
{
/** A whole WAV file's samples, as WavReader reads them. */
struct WavContents
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    SampleFormat format = SampleFormat::float32;
    juce::String warning;
};

/** Reads a whole WAV (RIFF or RF64) file into memory; error receives the reason when it fails. */
bool readWav (const juce::File& file, WavContents& contents, juce::String& error);

/** Writes a WAV file in the given format (RF64 past 4 GB) through a temporary file, so a failed
    write leaves any old file as it was. */
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, SampleFormat format,
               juce::String& error);
} // namespace offline_host
