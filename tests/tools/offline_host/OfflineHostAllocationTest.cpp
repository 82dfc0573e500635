// Steady processing through the built bundle allocates nothing on the processing thread, also
// while automation changes the latency. The count spans the whole hosted processBlock: JUCE's
// VST3 hosting, the plug-in's VST3 process in JUCE's wrapper and the limiter itself. The bundle's
// calls to new and malloc resolve to this test binary's counting ones, so what the bundle
// allocates is counted as well.

#include "PluginHost.h"
#include "Render.h"

#include "support/AllocationCounter.h"
#include "support/Deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using offline_host::PluginHost;
using Settings = std::vector<std::pair<const char*, const char*>>;

struct Row
{
    double rate;
    int block;
    int channels;
    Settings settings;
    bool bypassed = false;
    const char* automated = nullptr; // a parameter the host moves on every block
};

/** A transport that plays on by each block, as a host's does. */
class RunningPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setTimeInSamples (position);
        return info;
    }

    juce::int64 position = 0;
};

/** Blocks in and out of a loaded plug-in: the first few, then many counted ones. */
class BlockLoop
{
public:
    BlockLoop (PluginHost& host, const Row& rowToRun)
        : plugin (*host.getInstance()), row (rowToRun),
          automated (row.automated != nullptr ? host.parameterWithId (row.automated) : nullptr),
          input (offline_host::makeDemoSignal (row.rate, 2.0)), buffer (row.channels, row.block)
    {
        // The demo signal peaks at 0 dBFS: with the gain every row sets, the limiter works
        // throughout. At least a second of audio is counted.
        counted = juce::jmax (200, (int) row.rate / row.block);
    }

    /** The first blocks fill JUCE's host-side channel lists; after them, the counted ones. */
    void run()
    {
        for (int b = 0; b < warmUp; ++b)
            processNext();

        for (int b = 0; b < counted; ++b)
            countAllocations ([this] { processNext(); });
    }

    /**
        After run(): the automated parameter moves to a last value, the plug-in plays silence
        until its output has settled, then an impulse goes in at the start of a block. Returns how
        many samples later its peak comes out. Every block is counted.
    */
    int settleAndTimeImpulse (float lastValue)
    {
        automated->setValue (lastValue);

        const int settleBlocks = (int) (0.25 * row.rate) / row.block + 1;
        const int impulseBlocks = (int) (0.1 * row.rate) / row.block + 1;
        int peakAt = -1;
        float peakHeight = 0.0f;

        for (int b = 0; b < settleBlocks + impulseBlocks; ++b)
        {
            const bool timed = b >= settleBlocks;
            buffer.clear();

            if (b == settleBlocks)
                for (int c = 0; c < row.channels; ++c)
                    buffer.setSample (c, 0, 0.1f);

            countAllocations ([this] { process(); });

            for (int i = 0; timed && i < row.block; ++i)
            {
                if (std::abs (buffer.getSample (0, i)) > peakHeight)
                {
                    peakHeight = std::abs (buffer.getSample (0, i));
                    peakAt = (b - settleBlocks) * row.block + i;
                }
            }
        }

        return peakAt;
    }

    void expectNoAllocation() const
    {
        EXPECT_EQ (allocations, 0) << "over " << blocksCounted << " blocks (" << (double) allocations / blocksCounted
                                   << " per block), the first in counted block " << firstAllocatingBlock;

        // Limited under the -1 dB ceiling, so the blocks went through the effect; bypassed, the
        // input comes out as it went in.
        if (row.bypassed)
            EXPECT_GT (peak, 0.9f);
        else
            EXPECT_LT (peak, 0.9f);
    }

    RunningPlayHead playHead;

private:
    void processNext()
    {
        if (readPosition + row.block > input.getNumSamples())
            readPosition = 0;

        for (int c = 0; c < row.channels; ++c)
            buffer.copyFrom (c, 0, input, c, readPosition, row.block);

        readPosition += row.block;

        // Automation reaches the plug-in as the block's parameter changes.
        if (automated != nullptr)
            automated->setValue (0.3f + 0.4f * (float) (++automationStep % 16) / 15.0f);

        process();
        peak = juce::jmax (peak, offline_host::samplePeak (buffer));
    }

    void process()
    {
        if (row.bypassed)
            plugin.processBlockBypassed (buffer, midi);
        else
            plugin.processBlock (buffer, midi);

        playHead.position += row.block;
    }

    template <typename Block> void countAllocations (Block&& block)
    {
        velto::test::ScopedAllocationCounter counter;
        block();

        if (counter.count() > 0 && firstAllocatingBlock < 0)
            firstAllocatingBlock = blocksCounted;
        allocations += counter.count();
        ++blocksCounted;
    }

    static constexpr int warmUp = 8;

    juce::AudioPluginInstance& plugin;
    const Row& row;
    juce::AudioProcessorParameter* const automated;
    const juce::AudioBuffer<float> input;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int readPosition = 0;
    int automationStep = 0;
    int counted = 0;
    int allocations = 0;
    int blocksCounted = 0;
    int firstAllocatingBlock = -1;
    float peak = 0.0f;
};

void loadAndSet (PluginHost& host, const Row& row)
{
    juce::String error;
    ASSERT_TRUE (host.load (offline_host::builtBundle(), row.rate, row.block, error)) << error;
    ASSERT_TRUE (host.setParameterFromText ("gain", "12", error)) << error;

    for (const auto& [id, text] : row.settings)
        ASSERT_TRUE (host.setParameterFromText (id, text, error)) << error;

    if (row.automated != nullptr)
    {
        ASSERT_NE (host.parameterWithId (row.automated), nullptr) << row.automated;
    }

    ASSERT_TRUE (offline_host::prepare (*host.getInstance(), row.channels, row.rate, row.block, error)) << error;
}

juce::String describe (const Row& row)
{
    juce::String text;
    text << row.rate << " Hz, blocks of " << row.block << ", " << (row.channels == 1 ? "mono" : "stereo");

    for (const auto& [id, value] : row.settings)
        text << ", " << id << " " << value;

    if (row.automated != nullptr)
        text << ", " << row.automated << " automated";

    return text << (row.bypassed ? ", bypassed" : "");
}

TEST (OfflineHostAllocations, NoneInSteadyOfflineProcessing)
{
    // As nubray-host renders: offline, on the message thread, with no transport.
    const Row rows[] = {
        { 48000.0, 64, 2, {} },
        { 48000.0, 64, 2, {}, false, "gain" },
        { 44100.0, 1, 2, { { "style", "Punchy" }, { "oversampling", "2x" } } },
        { 48000.0, 32, 1, { { "style", "Loud" }, { "oversampling", "8x" }, { "dither", "16-bit" } } },
        { 96000.0, 512, 2, { { "style", "Safe" }, { "oversampling", "16x" }, { "link", "50" } } },
        { 44100.0, 441, 1, { { "oversampling", "Off" }, { "link", "50" } } },
        { 48000.0, 333, 2, { { "style", "Loud" }, { "oversampling", "16x" }, { "link", "50" } }, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (describe (row));
        PluginHost host;
        ASSERT_NO_FATAL_FAILURE (loadAndSet (host, row));

        BlockLoop loop (host, row);
        loop.run();
        loop.expectNoAllocation();
    }
}

/** Prepares once more, for real-time processing. */
void prepareForRealTime (juce::AudioPluginInstance& plugin, const Row& row)
{
    plugin.setNonRealtime (false);
    plugin.releaseResources();
    plugin.prepareToPlay (row.rate, row.block);
}

/** Runs work on an audio thread of its own with the transport playing, while this thread runs the message loop. */
template <typename Work> void playOnAudioThread (juce::AudioPluginInstance& plugin, BlockLoop& loop, Work&& work)
{
    plugin.setPlayHead (&loop.playHead);

    std::atomic<bool> done { false };
    {
        velto::test::ScopedDeadline deadline (120.0, "real-time processing on an audio thread");
        std::thread audio ([&] {
            work();
            done = true;
        });

        while (! done)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        audio.join();
    }

    plugin.setPlayHead (nullptr);
}

TEST (OfflineHostAllocations, NoneInSteadyRealTimeProcessing)
{
    // As a DAW plays: real time, on an audio thread of its own while the message thread runs,
    // with a transport that plays.
    const Row rows[] = {
        { 48000.0, 512, 2, {} },
        { 96000.0, 1, 1, { { "style", "Safe" }, { "oversampling", "16x" } } },
        { 44100.0, 32, 2, { { "style", "Punchy" }, { "oversampling", "Off" }, { "link", "50" } }, false, "ceiling" },
        { 48000.0, 64, 1, { { "style", "Loud" }, { "oversampling", "4x" }, { "dither", "24-bit" } }, true },
        { 96000.0, 333, 2, { { "style", "Transparent" }, { "oversampling", "8x" }, { "link", "50" } } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (describe (row));
        PluginHost host;
        ASSERT_NO_FATAL_FAILURE (loadAndSet (host, row));

        auto& plugin = *host.getInstance();
        prepareForRealTime (plugin, row);

        BlockLoop loop (host, row);
        playOnAudioThread (plugin, loop, [&] { loop.run(); });
        loop.expectNoAllocation();
    }
}

TEST (OfflineHostAllocations, NoneWhenAutomationChangesTheLatencyWhilePlaying)
{
    // True Peak and Lookahead set the latency. A DAW's automation of them reaches the plug-in
    // with the blocks on the audio thread; the host still learns the latency they end at.
    const struct
    {
        Row row;
        float lastValue;
    } cases[] = {
        { { 48000.0, 64, 2, {}, false, "oversampling" }, 1.0f },                         // ends at 16x
        { { 44100.0, 441, 2, { { "style", "Punchy" } }, false, "lookahead" }, 1.0f },    // ends at 5 ms
        { { 96000.0, 32, 1, { { "oversampling", "Off" } }, false, "lookahead" }, 0.9f }, // ends near 4.2 ms
    };

    for (const auto& [row, lastValue] : cases)
    {
        SCOPED_TRACE (describe (row));
        PluginHost host;
        ASSERT_NO_FATAL_FAILURE (loadAndSet (host, row));

        auto& plugin = *host.getInstance();
        prepareForRealTime (plugin, row);
        const int before = plugin.getLatencySamples();
        ASSERT_GT (before, 0);

        BlockLoop loop (host, row);
        int impulseDelay = -1;
        playOnAudioThread (plugin, loop, [&] {
            loop.run();
            impulseDelay = loop.settleAndTimeImpulse (lastValue);
        });
        loop.expectNoAllocation();

        // JUCE's hosting takes the new latency from the plug-in's restart request, on this
        // thread's message loop.
        for (int i = 0; i < 1000 && plugin.getLatencySamples() != impulseDelay; ++i)
            PluginHost::pumpMessages (10);

        EXPECT_GT (impulseDelay, before);
        EXPECT_EQ (plugin.getLatencySamples(), impulseDelay);
    }
}
} // namespace
