#include "WavReader.h"

#include "velto/storage/UntrustedFile.h"

#include <algorithm>
#include <cstring>

namespace offline_host
{
namespace
{
    constexpr int maxChannels = 2;
    constexpr juce::uint32 minRate = 8000, maxRate = 768000;
    constexpr juce::uint64 maxFrames = (juce::uint64) std::numeric_limits<int>::max() - (1u << 20);
    constexpr juce::uint32 unknownSize = 0xffffffffu;
    constexpr int pieceFrames = 16384;
    constexpr int headerBufferBytes = 65536;

    struct Header
    {
        int channels = 0, tag = 0, bits = 0, blockAlign = 0;
        juce::uint32 rate = 0;
        int formatChunks = 0;
        bool hasFormat = false, hasData = false;
        juce::int64 dataStart = 0;
        juce::uint64 dataBytes = 0;

        // The data chunk's size was never written: the audio runs to the end of the file.
        enum class OpenEnd
        {
            no,
            unknownSize,
            unfinished
        } openEnd = OpenEnd::no;
    };

    bool is (const char* id, const char* name)
    {
        return std::memcmp (id, name, 4) == 0;
    }

    void readFormat (juce::InputStream& in, juce::uint32 size, juce::int64 body, juce::int64 fileSize, Header& header)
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
    }

    // Where the chunk after one of a size starts. An odd-sized chunk is followed by a pad byte,
    // which writers in the wild leave out: a pad is zero, where the next chunk's name is not.
    juce::int64 nextChunk (juce::InputStream& in, juce::int64 body, juce::uint32 size, juce::int64 fileSize)
    {
        auto next = body + (juce::int64) size;

        if ((size & 1) != 0 && next < fileSize)
        {
            in.setPosition (next);
            if (in.readByte() == 0)
                ++next;
        }

        return next;
    }

    // Whether the file from a position on is chunks and nothing else: each one named by four
    // printable ASCII characters, the next one after its body (and pad), the last ending at the
    // file's end exactly. Audio may open with eight bytes that read as a header of a size the file
    // holds, but the chain it starts hardly ever lands on another one, let alone on the file's end;
    // digital silence would read as empty chunks but for the names.
    bool chunksToTheEnd (juce::InputStream& in, juce::int64 position, juce::int64 fileSize)
    {
        while (position + 8 <= fileSize)
        {
            in.setPosition (position);
            char id[4];
            in.read (id, 4);
            const auto size = (juce::uint32) in.readInt();

            if (! std::all_of (id, id + 4, [] (char c) { return c >= 0x20 && c <= 0x7e; }))
                return false;

            position = nextChunk (in, position + 8, size, fileSize);
        }

        return position == fileSize;
    }

    // Chunks are walked by their declared sizes without reading their bodies, so no size in the
    // file decides what is allocated; the walk ends at the audio data. The stream is a buffered
    // one: a file of many small chunks costs a read per buffer, not one per chunk.
    bool readHeader (juce::InputStream& in, juce::int64 fileSize, Header& header, juce::String& error)
    {
        char riff[4], wave[4];
        juce::uint32 riffSize = 0;
        if (in.read (riff, 4) != 4 || (riffSize = (juce::uint32) in.readInt(), in.read (wave, 4) != 4)
            || (! is (riff, "RIFF") && ! is (riff, "RF64")) || ! is (wave, "WAVE"))
        {
            error = "is not a WAV file";
            return false;
        }

        const bool rf64 = is (riff, "RF64");
        bool hasSizeTable = false;
        juce::uint64 ds64RiffBytes = 0, ds64DataBytes = 0;

        for (juce::int64 position = 12; position + 8 <= fileSize;)
        {
            in.setPosition (position);
            char id[4];
            in.read (id, 4);
            const auto size = (juce::uint32) in.readInt();
            const auto body = position + 8;

            if (is (id, "ds64") && size >= 24 && body + 24 <= fileSize)
            {
                ds64RiffBytes = (juce::uint64) in.readInt64();
                ds64DataBytes = (juce::uint64) in.readInt64();
                hasSizeTable = true;
            }
            else if (is (id, "fmt "))
            {
                if (++header.formatChunks > 1)
                {
                    error = "has more than one format chunk; which one describes its audio is not clear";
                    return false;
                }

                if (size >= 16 && body + 16 <= fileSize)
                {
                    readFormat (in, size, body, fileSize, header);
                    header.hasFormat = true;
                }
            }
            else if (is (id, "data"))
            {
                const bool sizeInTable = rf64 && size == unknownSize;

                if (sizeInTable && ! hasSizeTable)
                {
                    error = "is an RF64 file without the ds64 chunk that gives the size of its audio data";
                    return false;
                }

                header.hasData = true;
                header.dataStart = body;
                header.dataBytes = sizeInTable ? ds64DataBytes : size;

                // A writer that streams leaves the size at 0xFFFFFFFF in a RIFF file, or at 0
                // when it was stopped before it could write the size. A size of 0 is true when
                // the RIFF size says the file goes on past this chunk's header and what follows
                // is chunks to the end of the file; anything else after it is audio.
                const auto riffEnd = riffSize != unknownSize ? (juce::uint64) riffSize + 8
                    : hasSizeTable                           ? ds64RiffBytes + 8
                                                             : 0;

                if (! rf64 && size == unknownSize)
                    header.openEnd = Header::OpenEnd::unknownSize;
                else if (header.dataBytes == 0 && body < fileSize
                         && (riffEnd <= (juce::uint64) body || ! chunksToTheEnd (in, body, fileSize)))
                    header.openEnd = Header::OpenEnd::unfinished;

                break;
            }

            position = nextChunk (in, body, size, fileSize);
        }

        if (! header.hasFormat || ! header.hasData)
        {
            error = header.hasFormat ? "has no audio data" : "has no format chunk before its audio data";
            return false;
        }

        return true;
    }
} // namespace

bool WavReader::open (const juce::File& file, juce::String& error)
{
    name = file.getFullPathName();
    in.reset();

    if (! velto::UntrustedFile::isRegularFile (file))
    {
        error = "cannot read " + name + (file.exists() ? ": not a plain file" : ": no such file");
        return false;
    }

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (! stream->openedOk())
    {
        error = "cannot read " + name + ": " + stream->getStatus().getErrorMessage();
        return false;
    }

    const auto fileSize = stream->getTotalLength();
    Header header;

    if (juce::BufferedInputStream buffered (*stream, headerBufferBytes);
        ! readHeader (buffered, fileSize, header, error))
    {
        error = name + " " + error;
        return false;
    }

    if (! formatForTag (header.tag, header.bits, format))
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

    const auto availableFrames = (juce::uint64) (fileSize - header.dataStart) / (juce::uint64) frameBytes;

    // Less than a frame after an empty data chunk is a pad, not a recording.
    if (header.openEnd == Header::OpenEnd::unfinished && availableFrames == 0)
        header.openEnd = Header::OpenEnd::no;

    const auto declaredFrames =
        header.openEnd != Header::OpenEnd::no ? availableFrames : header.dataBytes / (juce::uint64) frameBytes;
    const auto readable = std::min (declaredFrames, availableFrames);

    if (readable > maxFrames)
    {
        error = name + " is too long: " + juce::String ((juce::int64) readable) + " frames; at most "
            + juce::String ((juce::int64) maxFrames) + " are rendered";
        return false;
    }

    const auto toTheEnd = "; the " + juce::String ((juce::int64) readable) + " frames to the end of the file are read";

    warning = {};
    if (header.openEnd == Header::OpenEnd::unknownSize)
        warning = name + " gives its audio data's size as unknown (0xFFFFFFFF)" + toTheEnd;
    else if (header.openEnd == Header::OpenEnd::unfinished)
        warning = name + " gives its audio data's size as 0 but goes on, as a recording never finished does" + toTheEnd;
    else if (declaredFrames > availableFrames)
        warning = name + " is cut short: its header declares " + juce::String ((juce::int64) declaredFrames)
            + " frames, the file holds " + juce::String ((juce::int64) availableFrames) + "; those "
            + juce::String ((juce::int64) availableFrames) + " frames are read";

    channels = header.channels;
    sampleRate = header.rate;
    frames = (juce::int64) readable;
    framesRead = 0;
    stream->setPosition (header.dataStart);
    in = std::move (stream);
    return true;
}

bool WavReader::read (juce::AudioBuffer<float>& destination, int start, int numFrames, juce::String& error)
{
    jassert (in != nullptr && destination.getNumChannels() >= channels
             && start + numFrames <= destination.getNumSamples());

    const int sampleBytes = bytesPerSample (format);
    const int frameBytes = channels * sampleBytes;
    auto left = (int) juce::jlimit ((juce::int64) 0, frames - framesRead, (juce::int64) numFrames);

    if (bytes == nullptr)
        bytes.malloc ((size_t) (pieceFrames * frameBytes));

    for (int at = start; left > 0;)
    {
        const int n = juce::jmin (pieceFrames, left);

        if (in->read (bytes.getData(), n * frameBytes) != n * frameBytes)
        {
            error = "cannot read " + name + ": it changed while it was read";
            return false;
        }

        for (int c = 0; c < channels; ++c)
        {
            auto* out = destination.getWritePointer (c, at);
            for (int i = 0; i < n; ++i)
                out[i] = decodeSample (bytes.getData() + i * frameBytes + c * sampleBytes, format);
        }

        at += n;
        left -= n;
        framesRead += n;
    }

    return true;
}
} // namespace offline_host
