// Steady processing through the built bundle allocates nothing on the processing thread. The
// count spans the whole hosted processBlock: JUCE's VST3 hosting, the plug-in's VST3 process in
// JUCE's wrapper and the limiter itself. The bundle's calls to new and malloc resolve to this
// test binary's counting ones, so what the bundle allocates is counted as well.

#include "PluginHost.h"
#include "Render.h"

#include "support/AllocationCounter.h"
#include "support/Deadline.h"

#include <gtest/gtest.h>

#include <atomic>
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
        {
            velto::test::ScopedAllocationCounter counter;
            processNext();

            if (counter.count() > 0 && firstAllocatingBlock < 0)
                firstAllocatingBlock = b;
            allocations += counter.count();
        }
    }

    void expectNoAllocation() const
    {
        EXPECT_EQ (allocations, 0) << "over " << counted << " blocks (" << (double) allocations / counted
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

        if (row.bypassed)
            plugin.processBlockBypassed (buffer, midi);
        else
            plugin.processBlock (buffer, midi);

        playHead.position += row.block;
        peak = juce::jmax (peak, offline_host::samplePeak (buffer));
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
        ASSERT_NE (host.parameterWithId (row.automated), nullptr) << row.automated;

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

        // Prepared once more, for real-time processing.
        auto& plugin = *host.getInstance();
        plugin.setNonRealtime (false);
        plugin.releaseResources();
        plugin.prepareToPlay (row.rate, row.block);

        BlockLoop loop (host, row);
        plugin.setPlayHead (&loop.playHead);

        std::atomic<bool> done { false };
        {
            velto::test::ScopedDeadline deadline (120.0, "real-time processing on an audio thread");
            std::thread audio ([&] {
                loop.run();
                done = true;
            });

            while (! done)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

            audio.join();
        }

        plugin.setPlayHead (nullptr);
        loop.expectNoAllocation();
    }
}
} // namespace
