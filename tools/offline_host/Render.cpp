/*
 * Sends audio through a hosted plug-in in blocks, and makes and measures test signals.
 * renderThrough and renderAligned wrap whole buffers in a source and a sink and pass through
 * renderBuffer to renderStream, which prepares the plug-in, streams and releases it. The loop
 * itself is in streamPrepared, which neither prepares nor releases: a direct caller must call
 * prepare first and releaseResources afterwards. Source, plug-in and sink share one block,
 * processed in place, and the first failure of source or sink ends the stream with its reason in
 * error.
 */
#include "Render.h"

#include <cmath>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

namespace offline_host
{
namespace
{
    // The latency a prepared VST3 plug-in gives now; -1 for a plug-in of another format.
    int latencyOfPrepared (juce::AudioPluginInstance& plugin)
    {
        // The component pointer stays null unless the plug-in presents itself as a VST3 client,
        // which is how other formats are told apart.
        struct ComponentOf : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        } visitor;

        plugin.getExtensions (visitor);
        // Queries the component for its processor interface and drops that reference at the end of
        // the scope. A null component leaves this null too, and the resulting -1 makes prepare
        // keep the latency JUCE already holds.
        Steinberg::FUnknownPtr<Steinberg::Vst::IAudioProcessor> processor (visitor.component);
        return processor != nullptr ? (int) processor->getLatencySamples() : -1;
    }
} // namespace

bool prepare (juce::AudioPluginInstance& plugin, int channels, double sampleRate, int blockSize, juce::String& error)
{
    // Only mono and stereo sets are chosen below, and streamPrepared advances by the block size,
    // so a size of 0 would never reach the end.
    if (channels < 1 || channels > 2 || blockSize < 1)
    {
        error = "need one or two channels and a block size of at least 1";
        return false;
    }

    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    // The layout has to be settled before prepareToPlay, which sets the plug-in up for the
    // channels in force at that moment.
    if (! plugin.setBusesLayout (layout))
    {
        error = "the plug-in refuses " + set.getDescription();
        return false;
    }

    // Set ahead of prepareToPlay, so that the preparation already sees offline rendering.
    plugin.setNonRealtime (true);
    plugin.prepareToPlay (sampleRate, blockSize);

    // JUCE's VST3 hosting reads the latency part way through the preparation and hears of a
    // change only through an asynchronous restart request: the prepared plug-in is asked itself.
    if (const auto latency = latencyOfPrepared (plugin); latency >= 0)
        plugin.setLatencySamples (latency);

    // Prepared, the plug-in has a tail as long as its latency, which is never 0; one that could
    // not get its memory reports none and would play silence.
    if (plugin.getTailLengthSeconds() <= 0.0)
    {
        // Undoes the preparation here, because callers release only after prepare has returned
        // true.
        plugin.releaseResources();
        error = "the plug-in could not prepare for " + juce::String (sampleRate, 0) + " Hz and blocks of "
            + juce::String (blockSize) + " samples (not enough memory? a smaller --block needs less)";
        return false;
    }

    return true;
}

bool renderStream (juce::AudioPluginInstance& plugin, int channels, juce::int64 length, double sampleRate,
                   int blockSize, bool aligned, const BlockSource& input, const BlockSink& output, int& latency,
                   juce::String& error)
{
    if (! prepare (plugin, channels, sampleRate, blockSize, error))
        return false;

    // Read after prepare, which may have just corrected the figure; a negative report counts as no
    // latency.
    latency = juce::jmax (0, plugin.getLatencySamples());
    juce::AudioBuffer<float> block (channels, blockSize);
    const bool ok = streamPrepared (plugin, block, length, aligned, input, output, error);
    plugin.releaseResources();
    return ok;
}

bool streamPrepared (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& block, juce::int64 length,
                     bool aligned, const BlockSource& input, const BlockSink& output, juce::String& error)
{
    // Both sizes are taken before the loop, since setSize shortens the block for a last partial
    // step. The block keeps that shorter length afterwards, so a caller who reuses it must restore
    // its size first.
    const int channels = block.getNumChannels();
    const int blockSize = block.getNumSamples();
    const int skip = aligned ? juce::jmax (0, plugin.getLatencySamples()) : 0;
    // With 1000 input frames, a latency of 100 and blocks of 512, total is 1100 and the blocks are
    // 512, 512 and 76 long. The sink gets 412, 512 and 76 frames, which is 1000 again.
    const auto total = length + skip;
    juce::MidiBuffer midi;
    bool ok = true;

    // Input first, then silence until the last input sample has come out; the first skip
    // samples out are the latency and are dropped.
    for (juce::int64 start = 0; start < total && ok; start += blockSize)
    {
        const int n = (int) juce::jmin ((juce::int64) blockSize, total - start);
        block.setSize (channels, n, false, false, true); // shorter only: no allocation
        // The block still holds the previous output, so without this the frames past the input's
        // end would feed old output back in instead of silence.
        block.clear();

        // The input frames that remain for this block, 0 once the input is used up; the source is
        // then not called at all. In the example above the second block takes 488 frames and
        // leaves 24 silent.
        const auto fromInput = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, length - start);
        ok = fromInput == 0 || input (block, fromInput, error);

        if (! ok)
            break;

        plugin.processBlock (block, midi);

        // Positions here count from the start of the stream. A block that ends within the latency
        // never reaches the sink: with a latency of 600 and blocks of 512, the first is dropped
        // whole and the second is passed on from frame 88.
        const auto first = juce::jmax (start, (juce::int64) skip);
        const auto end = start + n;
        ok = end <= first || output (block, (int) (first - start), (int) (end - first), error);
    }

    return ok;
}

namespace
{
    // Adapts renderStream to buffers in memory. The sink receives exactly as many frames as the
    // input has, aligned or not, so the output is filled to its end on success; after a failure
    // only the frames written so far are meaningful.
    bool renderBuffer (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, double sampleRate,
                       int blockSize, bool aligned, juce::AudioBuffer<float>& output, int& latency, juce::String& error)
    {
        const int length = input.getNumSamples();
        // Separate cursors, because with alignment the output lags behind the input. The lambdas
        // hold them by reference, which works as renderStream calls them only before it returns.
        int read = 0, written = 0;
        output.setSize (input.getNumChannels(), length);

        return renderStream (
            plugin, input.getNumChannels(), length, sampleRate, blockSize, aligned,
            [&] (juce::AudioBuffer<float>& block, int frames, juce::String&) {
                for (int c = 0; c < block.getNumChannels(); ++c)
                    block.copyFrom (c, 0, input, c, read, frames);
                read += frames;
                return true;
            },
            [&] (const juce::AudioBuffer<float>& block, int start, int frames, juce::String&) {
                for (int c = 0; c < output.getNumChannels(); ++c)
                    output.copyFrom (c, written, block, c, start, frames);
                written += frames;
                return true;
            },
            latency, error);
    }
} // namespace

bool renderThrough (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, double sampleRate,
                    int blockSize, juce::AudioBuffer<float>& output, juce::String& error)
{
    // Needed only for the call; a caller who wants the figure uses renderAligned.
    int latency = 0;
    return renderBuffer (plugin, input, sampleRate, blockSize, false, output, latency, error);
}

bool renderAligned (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, double sampleRate,
                    int blockSize, juce::AudioBuffer<float>& output, int& latency, juce::String& error)
{
    return renderBuffer (plugin, input, sampleRate, blockSize, true, output, latency, error);
}

juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double seconds)
{
    const int length = (int) std::lround (sampleRate * seconds);
    juce::AudioBuffer<float> buffer (2, length);
    buffer.clear();

    // The fixed seed makes the signal repeatable for a given rate and length. Snare, hats and bed
    // draw from this one sequence, so an added or removed draw changes all the noise after it.
    juce::Random random (1234);
    const double beat = 0.5; // 120 bpm
    const double twoPi = juce::MathConstants<double>::twoPi;

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        // Time since the last beat, restarting at 0 so that the decays below begin afresh on each
        // beat.
        const double inBeat = std::fmod (t, beat);
        // Counts from 0, so odd indices are beats two and four: at 0.6 s the index is 1 and the
        // snare sounds.
        const int beatIndex = (int) (t / beat);
        const double inEighth = std::fmod (t, beat * 0.5);

        // Kick: a falling sine on every beat.
        const double kickPhase = twoPi * (50.0 * inBeat + 60.0 * (1.0 - std::exp (-inBeat * 30.0)) / 30.0);
        // The phase is the integral of a frequency of 50 + 60 * exp (-30 * t) Hz, so the kick
        // glides from 110 Hz towards 50 Hz without a jump.
        double left = 0.9 * std::sin (kickPhase) * std::exp (-inBeat * 9.0);

        // Snare: noise and a tone on beats two and four.
        if (beatIndex % 2 == 1)
            left += (0.6 * (random.nextFloat() * 2.0 - 1.0) + 0.3 * std::sin (twoPi * 190.0 * inBeat))
                * std::exp (-inBeat * 18.0);

        // Hats on eighths, a quiet noise bed underneath.
        const double hat = 0.25 * (random.nextFloat() * 2.0 - 1.0) * std::exp (-inEighth * 60.0);
        const double bed = 0.03 * (random.nextFloat() * 2.0 - 1.0);

        // Kick, snare and bed are equal on both sides, while the hats go to the right at half
        // level and inverted, so the two channels differ.
        buffer.setSample (0, i, (float) (left + hat + bed));
        buffer.setSample (1, i, (float) (left - 0.5 * hat + bed));
    }

    // An empty or silent buffer has a peak of 0 and is left alone rather than divided by it.
    if (const auto peak = samplePeak (buffer); peak > 0.0f)
        buffer.applyGain (1.0f / peak);

    return buffer;
}

// The range must lie within the buffer; without channels the result is 0.
float samplePeak (const juce::AudioBuffer<float>& buffer, int start, int frames)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = juce::jmax (peak, buffer.getMagnitude (c, start, frames));
    return peak;
}
} // namespace offline_host
