// WAV files as the offline host reads and writes them: headers checked against the file's real
// size before anything is allocated, every supported format, writes that fail leaving the old
// file whole.

#include "WavFile.h"

#include "support/FileSizeLimit.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using offline_host::SampleFormat;

struct Fields
{
    const char* riff = "RIFF";
    int channels = 2;
    juce::uint32 rate = 48000;
    int tag = 1;
    int bits = 16;
    int blockAlign = -1;                // -1: what the format takes
    juce::int64 declaredDataBytes = -1; // -1: the bytes written
    juce::int64 ds64DataBytes = -1;     // RF64 only
    int frames = 1000;
    juce::uint32 chunkBeforeData = 0; // a "bext" chunk declaring this size (0: none)
};

// A small WAV file of a ramp, with any header field as given.
juce::MemoryBlock wavBytes (const Fields& f)
{
    const int sampleBytes = f.bits / 8;
    const int frameBytes = (f.channels > 0 && f.channels <= 8 ? f.channels : 2) * sampleBytes;
    const auto dataBytes = (juce::uint32) (f.frames * frameBytes);

    juce::MemoryOutputStream out;
    out.write (f.riff, 4);
    out.writeInt (0);
    out.write ("WAVE", 4);

    if (juce::String (f.riff) == "RF64")
    {
        out.write ("ds64", 4);
        out.writeInt (28);
        out.writeInt64 (0);
        out.writeInt64 (f.ds64DataBytes >= 0 ? f.ds64DataBytes : dataBytes);
        out.writeInt64 (f.frames);
        out.writeInt (0);
    }

    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort ((short) f.tag);
    out.writeShort ((short) f.channels);
    out.writeInt ((int) f.rate);
    out.writeInt ((int) f.rate * frameBytes);
    out.writeShort ((short) (f.blockAlign >= 0 ? f.blockAlign : f.channels * sampleBytes));
    out.writeShort ((short) f.bits);

    if (f.chunkBeforeData != 0)
    {
        out.write ("bext", 4);
        out.writeInt ((int) f.chunkBeforeData);
        out.writeRepeatedByte (0, 602);
    }

    out.write ("data", 4);
    out.writeInt ((int) (f.declaredDataBytes >= 0 ? (juce::uint32) f.declaredDataBytes : dataBytes));

    for (juce::uint32 i = 0; i < dataBytes; ++i)
        out.writeByte ((char) (i * 7));

    return out.getMemoryBlock();
}

juce::File writeFixture (const juce::String& name, const juce::MemoryBlock& bytes)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}
} // namespace

TEST (OfflineHostWav, HeadersAreCheckedBeforeAnythingIsAllocated)
{
    struct Case
    {
        const char* what;
        Fields fields;
        const char* error; // empty: read, with the frames below
        int frames;
        const char* warning;
    };

    const auto fields = [] (auto change) {
        Fields f;
        change (f);
        return f;
    };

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
              f.riff = "RF64";
              f.declaredDataBytes = 0xffffffff;
              f.ds64DataBytes = (juce::int64) 1 << 33;
          }),
          "", 1000, "the file holds 1000" },
        { "RF64 of the right length", fields ([] (Fields& f) {
              f.riff = "RF64";
              f.declaredDataBytes = 0xffffffff;
          }),
          "", 1000, "" },
        { "a chunk of 4 GB before the data", fields ([] (Fields& f) { f.chunkBeforeData = 0xfffffff0u; }),
          "has no audio data", 0, "" },
        { "cut short", fields ([] (Fields& f) { f.declaredDataBytes = 4 * 1500; }), "", 1000,
          "declares 1500 frames, the file holds 1000; those 1000 frames are read" },
        { "not RIFF", fields ([] (Fields& f) { f.riff = "RIFX"; }), "is not a WAV file", 0, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = writeFixture ("velto-fixture.wav", wavBytes (c.fields));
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
            EXPECT_EQ (contents.warning.isEmpty(), juce::String (c.warning).isEmpty()) << contents.warning;
            EXPECT_TRUE (contents.warning.contains (c.warning)) << contents.warning;
        }

        file.deleteFile();
    }
}

TEST (OfflineHostWav, SpecialAndMissingFilesAreRefusedWithoutReading)
{
    const auto fifo = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("velto-fifo.wav");
    fifo.deleteFile();
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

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
        EXPECT_EQ (back.sampleRate, 44100.0);
        EXPECT_TRUE (back.warning.isEmpty());
        ASSERT_EQ (back.samples.getNumSamples(), samples.getNumSamples());

        // Samples on the 16-bit grid come back exactly in every format.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < samples.getNumSamples(); ++i)
            {
                if (i != 10)
                {
                    ASSERT_EQ (back.samples.getSample (c, i), samples.getSample (c, i)) << c << " " << i;
                }
            }

        const float top = format == SampleFormat::pcm16 ? 32767.0f / 32768.0f
            : format == SampleFormat::pcm24             ? 8388607.0f / 8388608.0f
                                                        : 1.5f;
        EXPECT_EQ (back.samples.getSample (0, 10), top);
        EXPECT_EQ (back.samples.getSample (1, 10), format == SampleFormat::float32 ? -1.5f : -1.0f);

        // JUCE's own reader agrees.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, samples.getNumSamples());
        EXPECT_EQ ((int) reader->bitsPerSample,
                   format == SampleFormat::pcm16       ? 16
                       : format == SampleFormat::pcm24 ? 24
                                                       : 32);
        EXPECT_EQ (reader->usesFloatingPointData, format == SampleFormat::float32);
    }

    file.deleteFile();
}

TEST (OfflineHostWav, AFailedWriteLeavesTheOldFile)
{
    const auto file = writeFixture ("velto-old.wav", wavBytes ({}));
    const auto before = file.loadFileAsString();
    juce::AudioBuffer<float> samples (2, 48000);
    samples.clear();

    juce::String error;
    bool written = true;
    {
        velto::test::FileSizeLimit limit (64 * 1024);
        written = offline_host::writeWav (file, samples, 48000.0, SampleFormat::pcm24, error);
    }

    EXPECT_FALSE (written);
    EXPECT_TRUE (error.contains (file.getFullPathName())) << error;
    EXPECT_EQ (file.loadFileAsString(), before);
    file.deleteFile();
}
