/*
 * Translates single samples between the bytes of an audio file and float, and picks the formats
 * for reading and writing. Six formats can be decoded, but outputFormatFor and parseOutputBits
 * yield only the three that encodeSample writes. Integer samples are scaled by half their range in
 * both directions, so the lowest integer is exactly -1.0 and the highest falls one step short of
 * 1.0.
 */
#include "SampleFormat.h"

#include <cmath>
#include <cstring>

namespace offline_host
{
juce::String describe (SampleFormat format)
{
    switch (format)
    {
    case SampleFormat::pcm8:
        return "8-bit PCM";
    case SampleFormat::pcm16:
        return "16-bit PCM";
    case SampleFormat::pcm24:
        return "24-bit PCM";
    case SampleFormat::pcm32:
        return "32-bit PCM";
    case SampleFormat::float32:
        return "32-bit float";
    case SampleFormat::float64:
        return "64-bit float";
    }
    return {};
}

// Samples pass through as float, so 32-bit float keeps all that decodeSample delivers from the
// 32-bit integer and 64-bit float formats.
SampleFormat outputFormatFor (SampleFormat input)
{
    return input == SampleFormat::pcm16 || input == SampleFormat::pcm24 ? input : SampleFormat::float32;
}

// The match is exact, so "32" and "32F" are refused, and format is left as it was on false.
bool parseOutputBits (const juce::String& text, SampleFormat& format)
{
    if (text == "16")
        format = SampleFormat::pcm16;
    else if (text == "24")
        format = SampleFormat::pcm24;
    else if (text == "32f")
        format = SampleFormat::float32;
    else
        return false;
    return true;
}

// Leaves format untouched for a pair it does not accept, such as tag 3 with 16 bits.
bool formatForTag (int tag, int bits, SampleFormat& format)
{
    if (tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32))
        format = bits == 8 ? SampleFormat::pcm8
            : bits == 16   ? SampleFormat::pcm16
            : bits == 24   ? SampleFormat::pcm24
                           : SampleFormat::pcm32;
    else if (tag == 3 && (bits == 32 || bits == 64))
        format = bits == 32 ? SampleFormat::float32 : SampleFormat::float64;
    else
        return false;
    return true;
}

int bytesPerSample (SampleFormat format)
{
    switch (format)
    {
    case SampleFormat::pcm8:
        return 1;
    case SampleFormat::pcm16:
        return 2;
    case SampleFormat::pcm24:
        return 3;
    case SampleFormat::pcm32:
    case SampleFormat::float32:
        return 4;
    case SampleFormat::float64:
        return 8;
    }
    return 4;
}

bool isFloat (SampleFormat format)
{
    return format == SampleFormat::float32 || format == SampleFormat::float64;
}

// p must point to at least bytesPerSample (format) readable bytes.
float decodeSample (const juce::uint8* p, SampleFormat format)
{
    switch (format)
    {
    case SampleFormat::pcm8:
        // 8-bit samples are unsigned with silence at 128: 0 becomes -1.0 and 255 becomes 127/128.
        return ((int) p[0] - 128) / 128.0f;
    case SampleFormat::pcm16:
        // The cast to a signed type restores the sign: bytes FF FF mean -1, not 65535.
        return (float) (juce::int16) juce::ByteOrder::littleEndianShort (p) / 32768.0f;
    case SampleFormat::pcm24:
        return (float) juce::ByteOrder::littleEndian24Bit (p) / 8388608.0f;
    case SampleFormat::pcm32:
        return (float) ((double) (juce::int32) juce::ByteOrder::littleEndianInt (p) / 2147483648.0);
    case SampleFormat::float32:
    {
        const auto bits = juce::ByteOrder::littleEndianInt (p);
        float value;
        // Copies the bit pattern instead of converting the number, so infinities and NaNs come
        // through as they are.
        std::memcpy (&value, &bits, 4);
        return value;
    }
    case SampleFormat::float64:
    {
        const auto bits = juce::ByteOrder::littleEndianInt64 (p);
        double value;
        std::memcpy (&value, &bits, 8);
        return (float) value;
    }
    }
    return 0.0f;
}

void encodeSample (float sample, SampleFormat format, juce::uint8* p)
{
    const auto integer = [sample] (double scale) {
        // The upper limit is one step below full scale: for 16 bits, 1.0 gives 32768 and is
        // clipped to 32767, while -1.0 gives -32768 and fits.
        return (juce::uint32) (juce::int32) juce::jlimit (-scale, scale - 1.0, std::round ((double) sample * scale));
    };

    juce::uint32 bits = 0;
    int bytes = 4;

    // Float samples keep their bits and are not clipped, so peaks above 1.0 survive.
    if (format == SampleFormat::pcm16)
        bits = integer (32768.0), bytes = 2;
    else if (format == SampleFormat::pcm24)
        bits = integer (8388608.0), bytes = 3;
    else
        std::memcpy (&bits, &sample, 4);

    // Low byte first whatever the machine's own order. For 16 bits, 0.5 is 16384 and is written as
    // 00 40; the sign bits above the format's width are left out.
    for (int i = 0; i < bytes; ++i)
        p[i] = (juce::uint8) (bits >> (8 * i));
}
} // namespace offline_host
