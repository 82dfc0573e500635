/*
 * Moves whole WAV files between disk and memory, on top of the block-wise reader and writer.
 * Reading sizes the buffer from the opened header, then fills it in one call; writing runs inside
 * an atomic file replacement.
 */
#include "WavFile.h"

#include "velto/storage/AtomicFile.h"

namespace offline_host
{
bool readWav (const juce::File& file, WavContents& contents, juce::String& error)
{
    WavReader reader;

    if (! reader.open (file, error))
        return false;

    // The cast is safe because open() refuses files whose frame count would not fit an int.
    const auto frames = (int) reader.getNumFrames();
    contents.samples.setSize (reader.getNumChannels(), frames);
    contents.sampleRate = reader.getSampleRate();
    contents.format = reader.getFormat();
    contents.warning = reader.getWarning();
    return reader.read (contents.samples, 0, frames, error);
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, SampleFormat format,
               juce::String& error)
{
    return velto::AtomicFile::replace (
        file,
        [&] (juce::OutputStream& out) {
            const int frames = samples.getNumSamples();
            WavWriter writer (out, samples.getNumChannels(), frames, sampleRate, format);
            // Stops at the first step that fails.
            return writer.writeHeader() && writer.write (samples, 0, frames) && writer.finish();
        },
        error);
}
} // namespace offline_host
