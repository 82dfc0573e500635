#pragma once

#include <juce_core/juce_core.h>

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

/** The format of a WAV format tag (1 PCM, 3 float) and bit depth; false for one not read. */
bool formatForTag (int tag, int bits, SampleFormat& format);

int bytesPerSample (SampleFormat format);

bool isFloat (SampleFormat format);

/** One little-endian sample as a float. */
float decodeSample (const juce::uint8* bytes, SampleFormat format);

/** One sample, rounded to the format's grid and clipped to its range, little-endian; only the
    written formats (16 and 24-bit PCM, 32-bit float). */
void encodeSample (float sample, SampleFormat format, juce::uint8* bytes);
} // namespace offline_host
