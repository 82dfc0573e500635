// WAV files as the offline host reads and writes them: headers checked against the file's real
// size before anything is allocated, every supported format, writes that fail leaving the old
// file whole.

#include "ToolRun.h"
#include "WavFile.h"

#include "support/FileSizeLimit.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
using offline_host::SampleFormat;

// A chunk of a RIFF file, with its pad byte when its size is odd and the pad is wanted.
juce::MemoryBlock chunk (const char* id, const juce::MemoryBlock& body, bool pad = true)
{
    juce::MemoryOutputStream out;
    out.write (id, 4);
    // The size field counts the body without the pad byte: a body of 3 bytes declares 3 and takes
    // 8 + 3 + 1 = 12 bytes in the file.
    out.writeInt ((int) body.getSize());
    out << body;
    // With pad false an odd chunk ends without its filler, as some writers leave it, and anything
    // after it starts at an odd offset.
    if (pad && body.getSize() % 2 != 0)
        out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock text (const char* s, bool terminated = false)
{
    // With terminated set, the closing zero counts as part of the body: the 22 characters of the
    // software name make 23 bytes, which chunk() then pads to 24.
    return { s, std::strlen (s) + (terminated ? 1 : 0) };
}

// The LIST/INFO chunk a field recorder writes: artist, title and software.
juce::MemoryBlock infoList()
{
    juce::MemoryOutputStream info;
    info.write ("INFO", 4);
    info << chunk ("IART", text ("Marta Lindqvist and the Harbour Street Quartet", true))
         << chunk ("INAM", text ("Evening at the Old Ferry Terminal, second take", true))
         << chunk ("ISFT", text ("Fieldmate Recorder 3.2", true));
    // The inner chunks are padded, so the LIST body is 4 bytes plus even sizes and needs no pad of
    // its own.
    return chunk ("LIST", info.getMemoryBlock());
}

// The recorder's iXML, of an odd size.
juce::MemoryBlock ixml (bool pad)
{
    // The text is 77 bytes, not counting a terminator, so the chunk takes 86 bytes with its pad
    // and 85 without.
    return chunk ("iXML", text ("<BWFXML><PROJECT>Harbour Street sessions</PROJECT><TAPE>Day 2</TAPE></BWFXML>"), pad);
}

// What wavBytes() is to write. The defaults make a valid 16-bit stereo file of 1000 frames, and a
// test changes just the fields it is about. Header fields may contradict the audio: the declared
// sizes don't alter how many bytes are written.
struct Fields
{
    const char* riff = "RIFF";
    int channels = 2;
    // Goes into the header alone; the tone is computed at 48 kHz whatever this says.
    juce::uint32 rate = 48000;
    int tag = 1;
    int bits = 16;
    int blockAlign = -1;                // -1: what the format takes
    // Zero is a real value here, a data chunk that declares itself empty, which is why -1 stands
    // for "as written".
    juce::int64 declaredDataBytes = -1; // -1: the bytes written
    juce::int64 ds64DataBytes = -1;     // RF64 only
    int frames = 1000;
    juce::uint32 chunkBeforeData = 0; // a "bext" chunk declaring this size (0: none)
    int emptyChunksBeforeFormat = 0;
    double level = 1.0;                      // of the tone: 0 is digital silence
    const char* opening = nullptr;           // four printable bytes the audio opens with, then ...
    juce::uint32 openingSize = 0;            // ... these four: together they read as a chunk header
    std::vector<juce::MemoryBlock> after {}; // chunks after the audio
    bool riffSizeWritten = false;            // the RIFF size counts the whole file (else 0, never written)
    // Zero bytes that follow the audio and aren't counted in the default data size.
    int zerosAfterData = 0;
};

// A small WAV file of a plucked tone, with any header field as given.
juce::MemoryBlock wavBytes (const Fields& f)
{
    // With 4 bits this is 0, so no audio bytes are written at all; the case that uses it needs no
    // more than the header.
    const int sampleBytes = f.bits / 8;
    // Channel counts outside 1 to 8 go into the header as given, but the audio is written as
    // stereo. 65535 channels would otherwise make 1000 frames of 16-bit audio 131 MB.
    const int channels = f.channels > 0 && f.channels <= 8 ? f.channels : 2;
    // The true length of the audio: 1000 * 2 * 2 = 4000 bytes by default.
    const auto dataBytes = (juce::uint32) (f.frames * channels * sampleBytes);

    juce::MemoryOutputStream out;
    out.write (f.riff, 4);
    out.writeInt (0); // the RIFF size, written at the end when asked for
    out.write ("WAVE", 4);

    // RF64 keeps its 64-bit sizes in a ds64 chunk ahead of the others. Its 28 bytes are three
    // 64-bit values (RIFF size, data size, frame count) and a 32-bit table length, here 0.
    if (juce::String (f.riff) == "RF64")
    {
        out.write ("ds64", 4);
        out.writeInt (28);
        out.writeInt64 (0);
        out.writeInt64 (f.ds64DataBytes >= 0 ? f.ds64DataBytes : dataBytes);
        out.writeInt64 (f.frames);
        out.writeInt (0);
    }

    for (int i = 0; i < f.emptyChunksBeforeFormat; ++i)
    {
        out.write ("JUNK", 4);
        out.writeInt (0);
    }

    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort ((short) f.tag);
    // The cast keeps the low 16 bits, so 65535 is stored as 0xFFFF, which a reader taking the
    // field as unsigned sees as 65535 again.
    out.writeShort ((short) f.channels);
    out.writeInt ((int) f.rate);
    out.writeInt ((int) f.rate * channels * sampleBytes);
    // Follows the channel count in the header and not the one used for the audio, so the
    // zero-channel case also declares a frame size of 0.
    out.writeShort ((short) (f.blockAlign >= 0 ? f.blockAlign : f.channels * sampleBytes));
    out.writeShort ((short) f.bits);

    if (f.chunkBeforeData != 0)
    {
        out.write ("bext", 4);
        out.writeInt ((int) f.chunkBeforeData);
        // The body is 602 bytes whatever size was declared, so a large declared size points far
        // past the end of the file and hides the data chunk behind it.
        out.writeRepeatedByte (0, 602);
    }

    out.write ("data", 4);
    // Going through uint32 lets sizes above 2^31 keep their bits, so 0xffffffff arrives in the
    // file as four 0xFF bytes.
    out.writeInt ((int) (f.declaredDataBytes >= 0 ? (juce::uint32) f.declaredDataBytes : dataBytes));

    // The audio is built in a stream of its own so that its first bytes can be replaced below
    // without working out their offset in the file.
    juce::MemoryOutputStream audio;
    for (int i = 0; i < f.frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            // The second channel runs 0.3 ms ahead, so the two channels hold different samples.
            const double t = i / 48000.0 + c * 0.0003;
            const double x = f.level * std::exp (-4.0 * t)
                * (0.3 * std::sin (2 * juce::MathConstants<double>::pi * 220.0 * t)
                   + 0.08 * std::sin (2 * juce::MathConstants<double>::pi * 661.0 * t));
            // Scales to the integer range, by 32768 for 16 bits. The two partials add up to at
            // most 0.38, so nothing reaches full scale; jmax keeps the exponent from going
            // negative.
            auto v = (juce::int64) std::lround (std::ldexp (x, juce::jmax (0, f.bits - 1)));
            // 8-bit WAV samples are unsigned with silence at 128; wider ones are signed.
            if (sampleBytes == 1)
                v += 128;
            // Writes the low byte first, the byte order of RIFF.
            for (int b = 0; b < sampleBytes; ++b)
                audio.writeByte ((char) (v >> (8 * b)));
        }

    if (f.opening != nullptr)
    {
        // Overwrites the first 8 bytes, two frames of 16-bit stereo, without changing the length;
        // this needs at least that much audio.
        audio.setPosition (0);
        audio.write (f.opening, 4);
        audio.writeInt ((int) f.openingSize);
    }

    out << audio.getMemoryBlock();
    out.writeRepeatedByte (0, (size_t) f.zerosAfterData);

    for (const auto& c : f.after)
        out << c;

    // Has to come last, when the length is final. The default file is 44 bytes of header and 4000
    // of audio, so it gets 4044 - 8 = 4036. Moving back to offset 4 replaces the zero written at
    // the start and doesn't shorten the stream.
    if (f.riffSizeWritten)
    {
        const auto riffSize = (int) out.getDataSize() - 8;
        out.setPosition (4);
        out.writeInt (riffSize);
    }

    return out.getMemoryBlock();
}

juce::File writeFixture (const juce::String& name, const juce::MemoryBlock& bytes)
{
    // Fixtures go into the user's home directory and replace a file of the same name. The tests
    // delete them at their end, so one that stops at a fatal check can leave its file behind.
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

// The read system calls this process has made so far.
juce::int64 readCalls()
{
    // Linux keeps this count as "syscr" in /proc/self/io. Without that file the text is empty and
    // the result 0, so a caller has to check that the count moved. Reading the file costs some
    // read calls of its own.
    const auto io = juce::File ("/proc/self/io").loadFileAsString();
    return io.fromFirstOccurrenceOf ("syscr:", false, false).trim().getLargeIntValue();
}

// Where a RIFF chunk's 32-bit size field sits, found by walking the chunks; -1 when there is none.
int sizeFieldOf (const juce::MemoryBlock& bytes, const char* id)
{
    // Starts after "RIFF", the size and "WAVE", 12 bytes in, and goes on while a whole 8-byte
    // chunk header still fits.
    for (size_t at = 12; at + 8 <= bytes.getSize();)
    {
        const auto* chunk = static_cast<const char*> (bytes.getData()) + at;
        // The result is the offset of the size, not of the chunk: the id lies 4 bytes before it
        // and the body starts 4 bytes after it.
        if (std::memcmp (chunk, id, 4) == 0)
            return (int) at + 4;
        // Rounds an odd size up to take in the pad byte: a size of 3 becomes 4, so the walk moves
        // on by 12.
        at += 8 + ((juce::uint32) juce::ByteOrder::littleEndianInt (chunk + 4) + 1) / 2 * 2;
    }
    return -1;
}

juce::uint32 field (const juce::MemoryBlock& bytes, int offset)
{
    // Reads four little-endian bytes at any offset, aligned or not. The caller must make sure that
    // they lie inside the block.
    return (juce::uint32) juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + offset);
}
} // namespace

TEST (OfflineHostWav, HeadersAreCheckedBeforeAnythingIsAllocated)
{
    // A row with an error must be refused, and its frames and warning aren't looked at. A row
    // without one must be read with that many frames. Error and warning are matched as parts of
    // the full message.
    struct Case
    {
        const char* what;
        Fields fields;
        const char* error; // empty: read, with the frames below
        int frames;
        const char* warning;
    };

    // Applies a change to a fresh set of defaults, so each row names just what differs from a
    // plain file.
    const auto fields = [] (auto change) {
        Fields f;
        change (f);
        return f;
    };

    // Counts in the messages follow from 4 bytes a frame: 0xfffffff0 declared bytes are 1073741820
    // frames, while the 4000 bytes present are 1000.
    const Case cases[] = {
        { "a plain stereo file", {}, "", 1000, "" },
        { "65,535 channels", fields ([] (Fields& f) { f.channels = 65535; }), "has 65535 channels", 0, "" },
        { "no channels", fields ([] (Fields& f) { f.channels = 0; }), "has 0 channels", 0, "" },
        { "rate 0", fields ([] (Fields& f) { f.rate = 0; }), "sample rate of 0 Hz", 0, "" },
        { "rate 2147483647", fields ([] (Fields& f) { f.rate = 2147483647u; }), "sample rate of 2147483647 Hz", 0, "" },
        { "frame size that does not fit", fields ([] (Fields& f) { f.blockAlign = 1; }), "bytes per frame", 0, "" },
        { "ADPCM", fields ([] (Fields& f) {
              f.tag = 2;
              f.bits = 4;
          }),
          "unsupported sample format", 0, "" },
        { "data of 4 GB in a small file", fields ([] (Fields& f) { f.declaredDataBytes = 0xfffffff0; }), "", 1000,
          "declares 1073741820 frames, the file holds 1000" },
        { "RF64 length past 2^31", fields ([] (Fields& f) {
              // The 32-bit size is the RF64 marker, so the length comes from ds64: 2^33 bytes, or
              // 2^31 frames, one more than a signed 32-bit count can hold.
              f.riff = "RF64";
              f.declaredDataBytes = 0xffffffff;
              f.ds64DataBytes = (juce::int64) 1 << 33;
          }),
          "", 1000, "the file holds 1000" },
        { "RF64 of the right length", fields ([] (Fields& f) {
              // ds64 is left at the true 4000 bytes. No warning is expected, so 0xffffffff must
              // not be taken for an unknown size when the table gives the length.
              f.riff = "RF64";
              f.declaredDataBytes = 0xffffffff;
          }),
          "", 1000, "" },
        { "a chunk of 4 GB before the data", fields ([] (Fields& f) { f.chunkBeforeData = 0xfffffff0u; }),
          "has no audio data", 0, "" },
        { "cut short", fields ([] (Fields& f) { f.declaredDataBytes = 4 * 1500; }), "", 1000,
          "declares 1500 frames, the file holds 1000; those 1000 frames are read" },
        { "data size unknown (0xFFFFFFFF)", fields ([] (Fields& f) { f.declaredDataBytes = 0xffffffff; }), "", 1000,
          "size as unknown (0xFFFFFFFF); the 1000 frames to the end of the file are read" },
        { "a recording never finished: data size 0, audio after it",
          fields ([] (Fields& f) { f.declaredDataBytes = 0; }), "", 1000,
          "size as 0 but goes on, as a recording never finished does; the 1000 frames to the end of the file are "
          "read" },
        { "RF64 with data size 0 in its table and audio after it", fields ([] (Fields& f) {
              // An explicit 0 differs from the default of -1, which would write the true length
              // into the table.
              f.riff = "RF64";
              f.declaredDataBytes = 0xffffffff;
              f.ds64DataBytes = 0;
          }),
          "", 1000, "the 1000 frames to the end of the file are read" },
        { "audio, then a chunk the RIFF size counts", fields ([] (Fields& f) {
              // The declared 4000 bytes end where LIST begins, so the list must be neither read as
              // audio nor warned about.
              f.after = { infoList() };
              f.riffSizeWritten = true;
          }),
          "", 1000, "" },

        // After a data chunk of size 0 that the RIFF size counts more than, chunks to the end of
        // the file leave it empty; anything else is its audio.
        { "empty data, then the recorder's LIST", fields ([] (Fields& f) {
              // The LIST chunk runs exactly to the end of the file, so an empty file with metadata
              // must not become a file of noise.
              f.frames = 0;
              f.declaredDataBytes = 0;
              f.after = { infoList() };
              f.riffSizeWritten = true;
          }),
          "", 0, "" },
        { "empty data, then LIST and an odd-sized iXML with its pad", fields ([] (Fields& f) {
              f.frames = 0;
              f.declaredDataBytes = 0;
              f.after = { infoList(), ixml (true) };
              f.riffSizeWritten = true;
          }),
          "", 0, "" },
        { "empty data, then LIST and an odd-sized iXML without its pad", fields ([] (Fields& f) {
              // The last chunk ends at its 77th byte, so rounding its size up points one byte past
              // the end of the file. The reader has to accept that as a chunk that reaches the
              // end.
              f.frames = 0;
              f.declaredDataBytes = 0;
              f.after = { infoList(), ixml (false) };
              f.riffSizeWritten = true;
          }),
          "", 0, "" },
        { "data size 0, audio after it that the RIFF size counts", fields ([] (Fields& f) {
              // The RIFF size is 4036 though the data chunk says 0, so a written RIFF size alone
              // doesn't prove the data empty; what follows has to be looked at.
              f.declaredDataBytes = 0;
              f.riffSizeWritten = true;
          }),
          "", 1000, "size as 0 but goes on, as a recording never finished does; the 1000 frames" },
        { "data size 0, then digital silence (a muted input)", fields ([] (Fields& f) {
              // Zeros are a trap for a chunk walk: read as headers they are empty chunks of 8
              // bytes, and 4000 bytes are exactly 500 of them, ending at the end of the file. The
              // id has to be judged as well as the sizes.
              f.declaredDataBytes = 0;
              f.level = 0.0;
              f.riffSizeWritten = true;
          }),
          "", 1000, "size as 0 but goes on, as a recording never finished does; the 1000 frames" },
        { "data size 0, audio opening with what reads as a chunk header", fields ([] (Fields& f) {
              // The first 8 bytes pass for a chunk of 800 bytes, but at byte 808 more of the tone
              // follows. One plausible header isn't enough; the chunks must go on to the end of
              // the file.
              f.declaredDataBytes = 0;
              f.opening = "Lq8#";
              f.openingSize = 800;
              f.riffSizeWritten = true;
          }),
          "", 1000, "size as 0 but goes on, as a recording never finished does; the 1000 frames" },
        { "empty data, then less than a frame", fields ([] (Fields& f) {
              // Three bytes can't fill a 4-byte frame, so the file counts as empty and no warning
              // is due. The RIFF size stays 0 here.
              f.frames = 0;
              f.zerosAfterData = 3;
          }),
          "", 0, "" },
        { "not RIFF", fields ([] (Fields& f) { f.riff = "RIFX"; }), "is not a WAV file", 0, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = writeFixture ("velto-fixture.wav", wavBytes (c.fields));
        // Shows that the fixtures stay small, so the gigabytes in some rows exist in the header
        // alone.
        ASSERT_LT (file.getSize(), 300 * 1024);

        offline_host::WavContents contents;
        juce::String error;
        const bool read = offline_host::readWav (file, contents, error);

        if (juce::String (c.error).isNotEmpty())
        {
            EXPECT_FALSE (read);
            EXPECT_TRUE (error.contains (c.error)) << error;
            EXPECT_TRUE (error.contains (file.getFullPathName())) << error;
        }
        else
        {
            ASSERT_TRUE (read) << error;
            EXPECT_EQ (contents.samples.getNumSamples(), c.frames);
            // Whether there is a warning is compared first; the text search alone would let an
            // unwanted warning pass in rows that expect none.
            EXPECT_EQ (contents.warning.isEmpty(), juce::String (c.warning).isEmpty()) << contents.warning;
            EXPECT_TRUE (contents.warning.contains (c.warning)) << contents.warning;
        }

        file.deleteFile();
    }
}

TEST (OfflineHostWav, AnUnknownDataSizeReadsToTheEndOfAFileOver4GiB)
{
    // 16-bit stereo whose data chunk gives its size as 0xFFFFFFFF, followed by 4.5 GB of zeros
    // that take no room on disk.
    const juce::int64 frames = 1125000000, dataBytes = frames * 4;
    // With no frames the fixture ends right after the data chunk's header, so whatever the file is
    // extended by below counts as audio.
    const auto file = writeFixture ("velto-over-4gib.wav", wavBytes ([] {
                                        Fields f;
                                        f.declaredDataBytes = 0xffffffff;
                                        f.frames = 0;
                                        return f;
                                    }()));
    const auto header = file.getSize();
    // 4,500,000,000 bytes don't fit 32 bits: a wrapped count would be 205,032,704 bytes, or
    // 51,258,176 frames.
    ASSERT_GT (dataBytes, (juce::int64) 0xffffffff);

    // Three bytes are less than a frame of 4, so both lengths must give the same number of frames.
    for (const juce::int64 extra : { 0, 3 }) // a whole number of frames, then a frame cut short
    {
        SCOPED_TRACE (extra);
        // truncate() also lengthens a file, and the added part reads as zeros. The second pass
        // just makes the file 3 bytes longer.
        ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) (header + dataBytes + extra)), 0);

        offline_host::WavReader reader;
        juce::String error;
        ASSERT_TRUE (reader.open (file, error)) << error;
        EXPECT_EQ (reader.getNumFrames(), frames);
        EXPECT_TRUE (reader.getWarning().contains ("the 1125000000 frames to the end of the file are read"))
            << reader.getWarning();

        // Reads one block and not the 4.5 GB; the frame count above comes from the file's size.
        juce::AudioBuffer<float> block (2, 4096);
        ASSERT_TRUE (reader.read (block, 0, 4096, error)) << error;
        EXPECT_EQ (block.getMagnitude (0, 4096), 0.0f);
    }

    file.deleteFile();
}

TEST (OfflineHostWav, ChunksBeforeTheAudioAreWalkedABufferAtATime)
{
    // 200,000 empty chunks (1.6 MB) before the format: a file of them opens in a few dozen
    // reads, and its audio is what the same file without them holds.
    Fields plain, padded;
    padded.emptyChunksBeforeFormat = 200000;
    const auto withChunks = writeFixture ("velto-chunks.wav", wavBytes (padded));
    const auto without = writeFixture ("velto-plain.wav", wavBytes (plain));

    offline_host::WavReader reader;
    juce::String error;
    // Taken right before open() and again right after it, so that writing the fixtures isn't
    // counted.
    const auto before = readCalls();
    ASSERT_TRUE (reader.open (withChunks, error)) << error;
    const auto reads = readCalls() - before;
    // A count that didn't move means that it couldn't be read, and the limit below would then pass
    // without proving anything.
    EXPECT_GT (reads, 0);
    // One read per chunk header would take at least 200,000 calls. Fewer than 200 for 1.6 MB means
    // more than 8000 bytes a read on average.
    EXPECT_LT (reads, 200) << "reads to open a file with " << padded.emptyChunksBeforeFormat << " chunks";

    ASSERT_EQ (reader.getNumFrames(), 1000);
    juce::AudioBuffer<float> samples (2, 1000);
    ASSERT_TRUE (reader.read (samples, 0, 1000, error)) << error;

    // Both files hold the same audio bytes, so the samples must match exactly, with no tolerance.
    // A start found a few bytes off would show here.
    offline_host::WavContents expected;
    ASSERT_TRUE (offline_host::readWav (without, expected, error)) << error;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (samples.getSample (c, i), expected.samples.getSample (c, i)) << c << " " << i;

    withChunks.deleteFile();
    without.deleteFile();
}

TEST (OfflineHostWav, RiffSizeIsTheFilesLengthLessItsFirstEightBytes)
{
    struct Case
    {
        SampleFormat format;
        int channels, frames;
    };

    // 24-bit mono with an odd number of frames is the one layout whose audio takes an odd number
    // of bytes and needs a pad byte.
    const Case cases[] = {
        { SampleFormat::pcm24, 1, 1001 }, { SampleFormat::pcm24, 1, 1000 },   { SampleFormat::pcm24, 2, 1001 },
        { SampleFormat::pcm16, 1, 1001 }, { SampleFormat::float32, 1, 1001 }, { SampleFormat::pcm24, 1, 1 },
    };

    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("velto-odd.wav");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (offline_host::describe (c.format) + ", " + juce::String (c.channels) + " ch, "
                      + juce::String (c.frames) + " frames");
        juce::AudioBuffer<float> samples (c.channels, c.frames);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < c.frames; ++i)
                samples.setSample (ch, i, 0.5f * (float) std::sin (0.05 * i + ch));

        juce::String error;
        ASSERT_TRUE (offline_host::writeWav (file, samples, 48000.0, c.format, error)) << error;

        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        // The expected size of the audio without its pad: 1001 mono frames of 3 bytes make 3003,
        // while in stereo they make 6006 and need none.
        const auto audioBytes = (juce::uint32) (c.frames * c.channels * offline_host::bytesPerSample (c.format));
        const auto dataField = sizeFieldOf (bytes, "data");
        ASSERT_GT (dataField, 0);

        // The RIFF size counts the pad byte and the data size on the next line doesn't: for 3003
        // bytes of audio the file holds 3004 after the data header.
        EXPECT_EQ (field (bytes, 4), (juce::uint32) bytes.getSize() - 8);
        EXPECT_EQ (field (bytes, dataField), audioBytes);
        // The audio starts 4 bytes after the size field. An exact total also shows that the writer
        // puts nothing after the audio but the pad.
        EXPECT_EQ (bytes.getSize(), (size_t) dataField + 4 + audioBytes + (audioBytes & 1));
        EXPECT_EQ (bytes.getSize() % 2, 0u);

        offline_host::WavContents back;
        ASSERT_TRUE (offline_host::readWav (file, back, error)) << error;
        EXPECT_EQ (back.samples.getNumSamples(), c.frames);
        // Reading the file back makes sure that the pad byte is neither taken for audio nor
        // reported as something left over.
        EXPECT_TRUE (back.warning.isEmpty()) << back.warning;
    }

    file.deleteFile();
}

TEST (OfflineHostWav, SpecialAndMissingFilesAreRefusedWithoutReading)
{
    const auto fifo = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("velto-fifo.wav");
    // mkfifo() fails when the name exists, so one left by an earlier run has to go first.
    fifo.deleteFile();
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // Opening a FIFO to read normally waits for a writer, and /dev/zero has no end, so a reader
    // that didn't check the kind of file first could hang here and not just fail.
    for (const auto& file : { fifo, juce::File ("/dev/zero"), fifo.getSiblingFile ("velto-missing.wav") })
    {
        offline_host::WavContents contents;
        juce::String error;
        EXPECT_FALSE (offline_host::readWav (file, contents, error));
        EXPECT_TRUE (error.startsWith ("cannot read " + file.getFullPathName())) << error;
    }

    fifo.deleteFile();
}

TEST (OfflineHostWav, EveryOutputFormatRoundTrips)
{
    juce::AudioBuffer<float> samples (2, 3001);
    // Each sample is a whole number of 1/32768 steps, at most 30000 of them. Floats hold such
    // values exactly, and in 24 bits they are multiples of 256, so no format has to round them.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samples.getNumSamples(); ++i)
            samples.setSample (c, i, (float) std::round (std::sin (0.01 * i + c) * 30000.0) / 32768.0f);
    samples.setSample (0, 10, 1.5f); // clipped by the integer formats
    samples.setSample (1, 10, -1.5f);

    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("velto-out.wav");
    for (const auto format : { SampleFormat::pcm16, SampleFormat::pcm24, SampleFormat::float32 })
    {
        SCOPED_TRACE (offline_host::describe (format));
        juce::String error;
        ASSERT_TRUE (offline_host::writeWav (file, samples, 44100.0, format, error)) << error;

        offline_host::WavContents back;
        ASSERT_TRUE (offline_host::readWav (file, back, error)) << error;
        EXPECT_EQ (back.format, format);
        // 44100 differs from the 48000 used in the other write tests, so a rate fixed in the
        // writer or reader would show.
        EXPECT_EQ (back.sampleRate, 44100.0);
        EXPECT_TRUE (back.warning.isEmpty());
        ASSERT_EQ (back.samples.getNumSamples(), samples.getNumSamples());

        // Samples on the 16-bit grid come back exactly in every format.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < samples.getNumSamples(); ++i)
            {
                // Frame 10 holds the two values out of range, which the integer formats change; it
                // is checked on its own below.
                if (i != 10)
                {
                    ASSERT_EQ (back.samples.getSample (c, i), samples.getSample (c, i)) << c << " " << i;
                }
            }

        // The highest positive integer sample is one step short of full scale, 32767/32768 in 16
        // bits, while float keeps 1.5 as it is.
        const float top = format == SampleFormat::pcm16 ? 32767.0f / 32768.0f
            : format == SampleFormat::pcm24             ? 8388607.0f / 8388608.0f
                                                        : 1.5f;
        EXPECT_EQ (back.samples.getSample (0, 10), top);
        // Two's complement has one more step below zero than above it, so the negative side clips
        // at exactly -1.
        EXPECT_EQ (back.samples.getSample (1, 10), format == SampleFormat::float32 ? -1.5f : -1.0f);

        // JUCE's own reader agrees.
        juce::WavAudioFormat wav;
        // createReaderFor() takes over the released stream, and the true makes it delete the
        // stream even if no reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, samples.getNumSamples());
        EXPECT_EQ ((int) reader->bitsPerSample,
                   format == SampleFormat::pcm16       ? 16
                       : format == SampleFormat::pcm24 ? 24
                                                       : 32);
        // 32 bits could also mean integer samples, so the bit depth alone doesn't settle the
        // format.
        EXPECT_EQ (reader->usesFloatingPointData, format == SampleFormat::float32);
    }

    file.deleteFile();
}

TEST (OfflineHostWav, AFailedWriteLeavesTheOldFile)
{
    const auto file = writeFixture ("velto-old.wav", wavBytes ({}));
    const auto before = file.loadFileAsString();
    // One second of 24-bit stereo is 288,000 bytes, well over the limit of 65,536 set below, so
    // the write fails partway and not at the start.
    juce::AudioBuffer<float> samples (2, 48000);
    samples.clear();

    juce::String error;
    bool written = true;
    {
        // The inner block ends the limit object's life before the checks read the file, so that it
        // covers the write alone.
        velto::test::FileSizeLimit limit (64 * 1024);
        written = offline_host::writeWav (file, samples, 48000.0, SampleFormat::pcm24, error);
    }

    EXPECT_FALSE (written);
    EXPECT_TRUE (error.contains (file.getFullPathName())) << error;
    // The old content must still be there under its own name, so a failed write may not have
    // truncated the file or replaced it in part.
    EXPECT_EQ (file.loadFileAsString(), before);
    file.deleteFile();
}

TEST (OfflineHostWav, RenderReadsAudioOfUnwrittenSizeAndWritesAnOddSizeWhole)
{
    const auto folder =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("velto-wav-render");
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());
    const auto in = folder.getChildFile ("in.wav"), out = folder.getChildFile ("out.wav");

    // dataSize and riffSize are put into the header after writeWav() has made a correct file, so
    // the audio stays whole while its sizes lie. They are 64-bit so that 0xffffffff and -1 stay
    // distinct.
    struct Case
    {
        const char* what;
        int channels, frames;
        SampleFormat format;
        juce::int64 dataSize, riffSize; // -1: as written
        const char* warning;            // empty: none
    };

    // A RIFF size of 36 is what a 44-byte header with no audio yet would give, 44 - 8, as in a
    // recording whose sizes were never updated.
    const Case cases[] = {
        { "a recording never finished", 2, 24000, SampleFormat::pcm16, 0, 36,
          "as a recording never finished does; the 24000 frames to the end of the file are read" },
        { "a RIFF size of 0 too", 2, 24000, SampleFormat::pcm16, 0, 0, "the 24000 frames to the end" },
        { "data size 0, the RIFF size written", 2, 24000, SampleFormat::pcm16, 0, -1,
          "as a recording never finished does; the 24000 frames to the end of the file are read" },
        { "a streamed file", 2, 24000, SampleFormat::pcm16, 0xffffffff, 0xffffffff,
          "as unknown (0xFFFFFFFF); the 24000 frames to the end of the file are read" },
        { "24-bit mono, odd frames", 1, 1001, SampleFormat::pcm24, -1, -1, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // A tone with a click 100 frames before the end, as sizes in the header say or not.
        juce::AudioBuffer<float> samples (c.channels, c.frames);
        // The click is 50 times as loud as the tone, and at 24000 frames it sits at index 23900,
        // so audio that is cut short or shifted loses it.
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < c.frames; ++i)
                samples.setSample (ch, i, i == c.frames - 100 ? 0.5f : 0.01f * (float) std::sin (0.03 * i));

        juce::String error;
        ASSERT_TRUE (offline_host::writeWav (in, samples, 48000.0, c.format, error)) << error;

        // The recorder's LIST before the audio, as some write it.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (in.loadFileAsData (bytes));
        const auto list = infoList();
        // sizeFieldOf() points at the size, so 4 less is the start of the data chunk, and the list
        // goes in right before it.
        bytes.insert (list.getData(), list.getSize(), (size_t) sizeFieldOf (bytes, "data") - 4);
        // Worked out after the insertion, so a correct RIFF size includes the list.
        const auto riffSize = c.riffSize >= 0 ? c.riffSize : (juce::int64) bytes.getSize() - 8;
        bytes.copyFrom (&riffSize, 4, 4); // little-endian, as the file
        // The data chunk has moved by the length of the list, so its size field is looked up
        // again.
        if (c.dataSize >= 0)
            bytes.copyFrom (&c.dataSize, sizeFieldOf (bytes, "data"), 4);
        ASSERT_TRUE (in.replaceWithData (bytes.getData(), bytes.getSize()));

        // Runs the tool itself, so the command's own output and exit code are checked along with
        // the file it writes.
        const auto run = offline_host::test::runTool ({ "render", in.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains (juce::String (c.frames) + " frames\n")) << run.output;
        // A warning must be printed exactly when the row expects one; the next check looks at its
        // wording.
        EXPECT_EQ (run.output.contains ("warning: "), juce::String (c.warning).isNotEmpty()) << run.output;
        EXPECT_TRUE (run.output.contains (c.warning)) << run.output;

        juce::MemoryBlock written;
        ASSERT_TRUE (out.loadFileAsData (written));
        EXPECT_EQ (field (written, 4), (juce::uint32) written.getSize() - 8);

        offline_host::WavContents rendered;
        ASSERT_TRUE (offline_host::readWav (out, rendered, error)) << error;
        EXPECT_TRUE (rendered.warning.isEmpty()) << rendered.warning;
        // The render is as long as the input, with no extra frames for the plug-in's latency.
        ASSERT_EQ (rendered.samples.getNumSamples(), c.frames);
        // Looks at a single sample. The tone is no louder than 0.01, so a click late by even one
        // sample would leave this one far below 0.3; the command has to take the latency out.
        EXPECT_GT (rendered.samples.getMagnitude (0, c.frames - 100, 1), 0.3f); // the click, in its place
    }

    folder.deleteRecursively();
}
