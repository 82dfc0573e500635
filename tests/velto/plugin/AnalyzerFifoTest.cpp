/*
 * Tests a ring of mono samples that push() fills from audio blocks while enabled is set, and that
 * drain() empties as a display would. The first cases run on one thread and check the channel
 * mean, the on/off switch and overflow. The last runs one writer against one reader and recognises
 * lost order or mixed samples from the values themselves.
 */
#include "velto/plugin/AnalyzerFifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using velto::AnalyzerFifo;

/** Everything the FIFO holds, in order. */
std::vector<float> drain (AnalyzerFifo& fifo)
{
    std::vector<float> samples;
    int start1, size1, start2, size2;
    // The ready samples may wrap past the end of the buffer, so they come as two ranges, the
    // second empty when there is no wrap. finishedRead() must follow both copies, because it hands
    // the space back to the writer.
    fifo.fifo.prepareToRead (fifo.fifo.getNumReady(), start1, size1, start2, size2);
    samples.insert (samples.end(), fifo.buffer + start1, fifo.buffer + start1 + size1);
    samples.insert (samples.end(), fifo.buffer + start2, fifo.buffer + start2 + size2);
    fifo.fifo.finishedRead (size1 + size2);
    return samples;
}

/** A block whose channel c holds (c + 1) x (i + 1). */
juce::AudioBuffer<float> countingBlock (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> block (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            block.setSample (c, i, (float) ((c + 1) * (i + 1)));
    return block;
}

TEST (AnalyzerFifo, WritesTheMeanOfTheFirstTwoChannels)
{
    const struct
    {
        int channels;
        // Two channels give (1 + 2) / 2 = 1.5. Four give the same, where a mean over all of them
        // would be 2.5.
        float factor; // mean of (c + 1) over the channels used
    } cases[] = { { 1, 1.0f }, { 2, 1.5f }, { 4, 1.5f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channels);
        auto fifo = std::make_unique<AnalyzerFifo>();
        fifo->enabled = true;
        fifo->push (countingBlock (c.channels, 8));

        const auto samples = drain (*fifo);
        ASSERT_EQ (samples.size(), 8u);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (samples[(size_t) i], c.factor * (float) (i + 1));
    }
}

TEST (AnalyzerFifo, WritesNothingWhileOffAndStartsWithTheNextBlock)
{
    auto fifo = std::make_unique<AnalyzerFifo>();
    EXPECT_EQ (fifo->sampleRate.load(), 44100.0);

    fifo->push (countingBlock (2, 64));
    EXPECT_EQ (fifo->fifo.getNumReady(), 0);

    fifo->enabled = true;
    fifo->push (countingBlock (2, 16));
    // 16 and not 80: the 64 samples pushed while off are gone, not held back.
    EXPECT_EQ (fifo->fifo.getNumReady(), 16);

    fifo->push (juce::AudioBuffer<float>());
    EXPECT_EQ (fifo->fifo.getNumReady(), 16);
}

TEST (AnalyzerFifo, DropsWhatDoesNotFit)
{
    auto fifo = std::make_unique<AnalyzerFifo>();
    fifo->enabled = true;
    fifo->push (countingBlock (2, 40000));

    const auto samples = drain (*fifo);
    ASSERT_EQ (samples.size(), 32767u); // one slot of the ring always stays free
    // The start of the block is kept and the last 7233 samples are dropped, so the final value
    // belongs to sample 32767.
    EXPECT_EQ (samples.back(), 1.5f * 32767.0f);
}

TEST (AnalyzerFifo, ConcurrentReaderSeesSamplesInOrder)
{
    // The writer pushes a running count; the reader must see it strictly rising and whole
    // (blocks that found the ring full are dropped, never torn).
    constexpr int blocks = 4000, blockSize = 97;
    auto fifo = std::make_unique<AnalyzerFifo>();
    fifo->enabled = true;
    std::atomic<bool> done { false };

    std::thread writer ([&] {
        juce::AudioBuffer<float> block (2, blockSize);
        float next = 1.0f;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i, next += 1.0f)
            {
                // The channels sit half below and half above the count, so their mean is whole. A
                // sample taken from one channel alone would end in .5 and fail the reader's floor
                // check.
                block.setSample (0, i, next - 0.5f);
                block.setSample (1, i, next + 0.5f);
            }
            fifo->push (block);
            if (fifo->fifo.getFreeSpace() < blockSize)
                std::this_thread::yield();
        }
        done = true;
    });

    float last = 0.0f;
    long long received = 0;
    bool inOrder = true;

    const auto readOnce = [&] {
        for (float x : drain (*fifo))
        {
            // Gaps are allowed, since dropped samples only make the count jump; a repeated or
            // stale sample breaks the strict rise.
            inOrder = inOrder && x > last && x == std::floor (x);
            last = x;
            ++received;
        }
    };

    while (! done)
        readOnce();

    writer.join();
    // The writer may have pushed after the last drain but before done was seen, so one more read
    // after the join collects the rest.
    readOnce();

    EXPECT_TRUE (inOrder);
    EXPECT_GT (received, 0);
    EXPECT_LE (received, (long long) blocks * blockSize);
    EXPECT_LE (last, (float) blocks * blockSize);
}
} // namespace
