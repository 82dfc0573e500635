#include "WavFile.h"

#include "velto/storage/AtomicFile.h"
#include "velto/storage/UntrustedFile.h"

#include <cmath>
#include <cstring>

namespace offline_host
{
namespace
{
    constexpr int maxChannels = 2;
    constexpr juce::uint32 minRate = 8000, maxRate = 768000;
    constexpr juce::uint64 maxFrames = (juce::uint64) std::numeric_limits<int>::max() - (1u << 20);
    constexpr juce::uint32 unknownSize = 0xffffffffu;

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

    bool formatFor (int tag, int bits, SampleFormat& format)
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

    float decode (const juce::uint8* p, SampleFormat format)
    {
        switch (format)
        {
        case SampleFormat::pcm8:
            return ((int) p[0] - 128) / 128.0f;
        case SampleFormat::pcm16:
            return (float) (juce::int16) juce::ByteOrder::littleEndianShort (p) / 32768.0f;
        case SampleFormat::pcm24:
            return (float) juce::ByteOrder::littleEndian24Bit (p) / 8388608.0f;
        case SampleFormat::pcm32:
            return (float) ((double) (juce::int32) juce::ByteOrder::littleEndianInt (p) / 2147483648.0);
        case SampleFormat::float32:
        {
            const auto bits = juce::ByteOrder::littleEndianInt (p);
            float value;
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

    // Rounded to the format's grid and clipped to its range; bytes little-endian.
    void encode (float sample, SampleFormat format, juce::uint8* p)
    {
        const auto integer = [sample] (double scale) {
            return (juce::uint32) (juce::int32) juce::jlimit (-scale, scale - 1.0,
                                                              std::round ((double) sample * scale));
        };

        juce::uint32 bits = 0;
        int bytes = 4;

        if (format == SampleFormat::pcm16)
            bits = integer (32768.0), bytes = 2;
        else if (format == SampleFormat::pcm24)
            bits = integer (8388608.0), bytes = 3;
        else
            std::memcpy (&bits, &sample, 4);

        for (int i = 0; i < bytes; ++i)
            p[i] = (juce::uint8) (bits >> (8 * i));
    }

    struct Header
    {
        int channels = 0, tag = 0, bits = 0, blockAlign = 0;
        juce::uint32 rate = 0;
        bool hasFormat = false, hasData = false;
        juce::int64 dataStart = 0;
        juce::uint64 dataBytes = 0;
    };

    bool readHeader (juce::InputStream& in, juce::int64 fileSize, Header& header, juce::String& error)
    {
        char riff[4], wave[4];
        if (in.read (riff, 4) != 4 || (in.readInt(), in.read (wave, 4) != 4)
            || (std::memcmp (riff, "RIFF", 4) != 0 && std::memcmp (riff, "RF64", 4) != 0)
            || std::memcmp (wave, "WAVE", 4) != 0)
        {
            error = "is not a WAV file";
            return false;
        }

        const bool rf64 = std::memcmp (riff, "RF64", 4) == 0;
        juce::uint64 ds64DataBytes = 0;

        // Chunks are walked by their declared sizes without reading their bodies, so no size
        // in the file decides what is allocated.
        for (juce::int64 position = 12; position + 8 <= fileSize;)
        {
            in.setPosition (position);
            char id[4];
            in.read (id, 4);
            const auto size = (juce::uint32) in.readInt();
            const auto body = position + 8;

            if (std::memcmp (id, "ds64", 4) == 0 && size >= 24)
            {
                in.readInt64(); // the RIFF size
                ds64DataBytes = (juce::uint64) in.readInt64();
            }
            else if (std::memcmp (id, "fmt ", 4) == 0 && size >= 16 && body + 16 <= fileSize)
            {
                header.tag = (juce::uint16) in.readShort();
                header.channels = (juce::uint16) in.readShort();
                header.rate = (juce::uint32) in.readInt();
                in.readInt(); // bytes per second
                header.blockAlign = (juce::uint16) in.readShort();
                header.bits = (juce::uint16) in.readShort();

                // WAVE_FORMAT_EXTENSIBLE: the real tag opens the sub-format GUID.
                if (header.tag == 0xfffe && size >= 40 && body + 40 <= fileSize)
                {
                    in.setPosition (body + 24);
                    header.tag = (juce::uint16) in.readShort();
                }

                header.hasFormat = true;
            }
            else if (std::memcmp (id, "data", 4) == 0)
            {
                header.hasData = true;
                header.dataStart = body;
                header.dataBytes = rf64 && size == unknownSize ? ds64DataBytes : size;
                break;
            }

            position = body + (juce::int64) size + (size & 1);
        }

        if (! header.hasFormat || ! header.hasData)
        {
            error = header.hasFormat ? "has no audio data" : "has no format chunk before its audio data";
            return false;
        }

        return true;
    }
} // namespace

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

SampleFormat outputFormatFor (SampleFormat input)
{
    return input == SampleFormat::pcm16 || input == SampleFormat::pcm24 ? input : SampleFormat::float32;
}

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

bool readWav (const juce::File& file, WavContents& contents, juce::String& error)
{
    const auto name = file.getFullPathName();

    if (! velto::UntrustedFile::isRegularFile (file))
    {
        error = "cannot read " + name + (file.exists() ? ": not a plain file" : ": no such file");
        return false;
    }

    juce::FileInputStream in (file);

    if (! in.openedOk())
    {
        error = "cannot read " + name + ": " + in.getStatus().getErrorMessage();
        return false;
    }

    const auto fileSize = in.getTotalLength();
    Header header;

    if (! readHeader (in, fileSize, header, error))
    {
        error = name + " " + error;
        return false;
    }

    SampleFormat format;

    if (! formatFor (header.tag, header.bits, format))
    {
        error = name + ": unsupported sample format (tag " + juce::String (header.tag) + ", "
            + juce::String (header.bits) + " bits); 8, 16, 24 and 32-bit PCM and 32 and 64-bit float are read";
        return false;
    }

    if (header.channels < 1 || header.channels > maxChannels)
    {
        error = name + " has " + juce::String (header.channels) + " channels; only mono and stereo files are rendered";
        return false;
    }

    if (header.rate < minRate || header.rate > maxRate)
    {
        error = name + " declares a sample rate of " + juce::String ((juce::int64) header.rate) + " Hz; "
            + juce::String ((int) minRate) + " to " + juce::String ((int) maxRate) + " Hz are rendered";
        return false;
    }

    const int frameBytes = header.channels * bytesPerSample (format);

    if (header.blockAlign != frameBytes)
    {
        error = name + " declares " + juce::String (header.blockAlign) + " bytes per frame where its format takes "
            + juce::String (frameBytes);
        return false;
    }

    const auto declaredFrames = header.dataBytes / (juce::uint64) frameBytes;
    const auto availableFrames = (juce::uint64) (fileSize - header.dataStart) / (juce::uint64) frameBytes;
    const auto frames = std::min (declaredFrames, availableFrames);

    if (frames > maxFrames)
    {
        error = name + " is too long: " + juce::String ((juce::int64) frames) + " frames; at most "
            + juce::String ((juce::int64) maxFrames) + " are rendered";
        return false;
    }

    contents.warning = {};
    if (declaredFrames > availableFrames)
        contents.warning = name + " is cut short: its header declares " + juce::String ((juce::int64) declaredFrames)
            + " frames, the file holds " + juce::String ((juce::int64) availableFrames) + "; those "
            + juce::String ((juce::int64) availableFrames) + " frames are read";

    contents.samples.setSize (header.channels, (int) frames);
    contents.sampleRate = header.rate;
    contents.format = format;

    in.setPosition (header.dataStart);
    constexpr int chunkFrames = 16384;
    juce::HeapBlock<juce::uint8> chunk ((size_t) (chunkFrames * frameBytes));
    const int sampleBytes = bytesPerSample (format);

    for (int start = 0; start < (int) frames; start += chunkFrames)
    {
        const int n = juce::jmin (chunkFrames, (int) frames - start);

        if (in.read (chunk.getData(), n * frameBytes) != n * frameBytes)
        {
            error = "cannot read " + name + ": it changed while it was read";
            return false;
        }

        for (int c = 0; c < header.channels; ++c)
        {
            auto* out = contents.samples.getWritePointer (c, start);
            for (int i = 0; i < n; ++i)
                out[i] = decode (chunk.getData() + i * frameBytes + c * sampleBytes, format);
        }
    }

    return true;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, SampleFormat format,
               juce::String& error)
{
    jassert (format == SampleFormat::pcm16 || format == SampleFormat::pcm24 || format == SampleFormat::float32);

    const int channels = samples.getNumChannels();
    const int frames = samples.getNumSamples();
    const int sampleBytes = bytesPerSample (format);
    const int frameBytes = channels * sampleBytes;
    const auto dataBytes = (juce::uint64) frames * (juce::uint64) frameBytes;
    const bool floating = isFloat (format);
    const int formatSize = floating ? 18 : 16;
    const int factSize = floating ? 12 : 0;
    const auto headerBytes = (juce::uint64) (12 + 36 + 8 + formatSize + factSize + 8);
    const bool rf64 = headerBytes - 8 + dataBytes + (dataBytes & 1) > 0xffffffffull;

    const auto write = [&] (juce::OutputStream& out) {
        const auto riffBytes = headerBytes - 8 + dataBytes + (dataBytes & 1);
        out.write (rf64 ? "RF64" : "RIFF", 4);
        out.writeInt (rf64 ? (int) unknownSize : (int) riffBytes);
        out.write ("WAVE", 4);

        // Reserved room for an RF64 size table ("JUNK" in a plain file), as RF64 asks.
        out.write (rf64 ? "ds64" : "JUNK", 4);
        out.writeInt (28);
        out.writeInt64 ((juce::int64) riffBytes);
        out.writeInt64 ((juce::int64) dataBytes);
        out.writeInt64 ((juce::int64) frames);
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
            out.writeInt (frames);
        }

        out.write ("data", 4);
        out.writeInt (rf64 ? (int) unknownSize : (int) dataBytes);

        constexpr int chunkFrames = 16384;
        juce::HeapBlock<juce::uint8> chunk ((size_t) (chunkFrames * frameBytes));

        for (int start = 0; start < frames; start += chunkFrames)
        {
            const int n = juce::jmin (chunkFrames, frames - start);
            for (int c = 0; c < channels; ++c)
            {
                const auto* in = samples.getReadPointer (c, start);
                for (int i = 0; i < n; ++i)
                    encode (in[i], format, chunk.getData() + i * frameBytes + c * sampleBytes);
            }

            if (! out.write (chunk.getData(), (size_t) (n * frameBytes)))
                return false;
        }

        return (dataBytes & 1) == 0 || out.writeByte (0);
    };

    return velto::AtomicFile::replace (file, write, error);
}
} // namespace offline_host
