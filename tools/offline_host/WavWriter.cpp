/*
 * Writes a WAV stream front to back without seeking. The frame count given at construction fixes
 * every size in the header, so the calls go writeHeader(), then write() until exactly that many
 * frames are out, then finish(), which checks the count and adds the pad byte.
 */
#include "WavWriter.h"

#include <cmath>

namespace offline_host
{
namespace
{
    constexpr juce::uint32 unknownSize = 0xffffffffu;
    constexpr int pieceFrames = 16384;
} // namespace

WavWriter::WavWriter (juce::OutputStream& o, int numChannels, juce::int64 numFrames, double rate, SampleFormat f)
    : out (o), channels (numChannels), frames (numFrames), sampleRate (rate), format (f)
{
    jassert (format == SampleFormat::pcm16 || format == SampleFormat::pcm24 || format == SampleFormat::float32);
}

bool WavWriter::writeHeader()
{
    const int sampleBytes = bytesPerSample (format);
    const int frameBytes = channels * sampleBytes;
    const auto dataBytes = (juce::uint64) frames * (juce::uint64) frameBytes;
    const bool floating = isFloat (format);
    const int formatSize = floating ? 18 : 16;
    const int factSize = floating ? 12 : 0;
    // RIFF header 12, size table 36, format chunk 8 plus its body, fact chunk if floating, data
    // header 8: 80 bytes for PCM, 94 for float.
    const auto headerBytes = (juce::uint64) (12 + 36 + 8 + formatSize + factSize + 8);
    // The RIFF size leaves out its own first 8 bytes but counts the pad: three mono 24-bit frames
    // are 9 data bytes, giving 80 - 8 + 9 + 1 = 82.
    const auto riffBytes = headerBytes - 8 + dataBytes + (dataBytes & 1);
    const bool rf64 = riffBytes > 0xffffffffull;

    out.write (rf64 ? "RF64" : "RIFF", 4);
    out.writeInt (rf64 ? (int) unknownSize : (int) riffBytes);
    out.write ("WAVE", 4);

    // Reserved room for an RF64 size table ("JUNK" in a plain file), as RF64 asks.
    out.write (rf64 ? "ds64" : "JUNK", 4);
    // Three 64-bit values and a 32-bit zero make 28 bytes, the same in both variants, so the
    // header's length doesn't depend on rf64.
    out.writeInt (28);
    out.writeInt64 ((juce::int64) riffBytes);
    out.writeInt64 ((juce::int64) dataBytes);
    out.writeInt64 (frames);
    out.writeInt (0);

    out.write ("fmt ", 4);
    out.writeInt (formatSize);
    out.writeShort ((short) (floating ? 3 : 1));
    out.writeShort ((short) channels);
    out.writeInt ((int) std::lround (sampleRate));
    out.writeInt ((int) std::lround (sampleRate) * frameBytes);
    out.writeShort ((short) frameBytes);
    out.writeShort ((short) (sampleBytes * 8));
    if (floating)
    {
        out.writeShort (0);
        out.write ("fact", 4);
        out.writeInt (4);
        out.writeInt ((int) frames);
    }

    out.write ("data", 4);
    return out.writeInt (rf64 ? (int) unknownSize : (int) dataBytes);
}

bool WavWriter::write (const juce::AudioBuffer<float>& source, int start, int numFrames)
{
    jassert (source.getNumChannels() >= channels && start + numFrames <= source.getNumSamples());

    const int sampleBytes = bytesPerSample (format);
    const int frameBytes = channels * sampleBytes;

    // Refused before anything is written, as extra frames would contradict the sizes already in
    // the header.
    if (written + numFrames > frames)
        return false;

    // Allocated on the first call and reused; longer blocks go through it in pieces.
    if (bytes == nullptr)
        bytes.malloc ((size_t) (pieceFrames * frameBytes));

    for (int at = start, end = start + numFrames; at < end;)
    {
        const int n = juce::jmin (pieceFrames, end - at);

        for (int c = 0; c < channels; ++c)
        {
            // Interleaves the channels: in 16-bit stereo, frame 1 of channel 1 lands at byte 1 * 4
            // + 1 * 2 = 6.
            const auto* in = source.getReadPointer (c, at);
            for (int i = 0; i < n; ++i)
                encodeSample (in[i], format, bytes.getData() + i * frameBytes + c * sampleBytes);
        }

        if (! out.write (bytes.getData(), (size_t) (n * frameBytes)))
            return false;

        at += n;
        written += n;
    }

    return true;
}

bool WavWriter::finish()
{
    const auto dataBytes = (juce::uint64) frames * (juce::uint64) (channels * bytesPerSample (format));
    // Too few frames is a failure, since the header has promised more; an odd data size gets the
    // zero byte that riffBytes counted.
    return written == frames && ((dataBytes & 1) == 0 || out.writeByte (0));
}
} // namespace offline_host
