#include "velto/plugin/LevelMeterSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using velto::LevelMeterSource;

juce::AudioBuffer<float> filled (int numChannels, int numSamples, float value)
{
    juce::AudioBuffer<float> block (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::fill (block.getWritePointer (c), value, numSamples);
    return block;
}

TEST (LevelMeterSource, AccumulatesPeakSumAndCountUntilTaken)
{
    LevelMeterSource source;
    source.push (filled (2, 512, 0.5f));

    auto block = filled (2, 100, 0.0f);
    block.setSample (0, 10, -0.3f);
    block.setSample (1, 20, 0.8f);
    source.push (block);

    const auto readings = source.take();
    EXPECT_EQ (readings[0].count, 612);
    EXPECT_EQ (readings[0].peak, 0.5f);
    EXPECT_FLOAT_EQ (readings[0].sumSquares, 128.0f + 0.09f);
    EXPECT_EQ (readings[1].count, 612);
    EXPECT_EQ (readings[1].peak, 0.8f);
    EXPECT_FLOAT_EQ (readings[1].sumSquares, 128.0f + 0.64f);

    // Taking zeroes everything.
    for (const auto& r : source.take())
    {
        EXPECT_EQ (r.count, 0);
        EXPECT_EQ (r.peak, 0.0f);
        EXPECT_EQ (r.sumSquares, 0.0f);
    }
}

TEST (LevelMeterSource, ChannelsBeyondTheFirstTwoAreIgnoredAndMonoIsMirrored)
{
    const struct
    {
        int channels, fedChannels;
    } cases[] = { { 1, 1 }, { 2, 2 }, { 4, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channels);
        LevelMeterSource source;
        auto block = filled (c.channels, 64, 0.25f);
        if (c.channels > 2)
            block.setSample (2, 0, 0.9f); // never read

        source.push (block);
        EXPECT_EQ (source.numChannels.load(), c.fedChannels);

        const auto readings = source.take();
        for (const auto& r : readings)
        {
            EXPECT_EQ (r.count, 64);
            EXPECT_EQ (r.peak, 0.25f);
        }
    }
}

TEST (LevelMeterSource, EmptyBlockChangesNothing)
{
    LevelMeterSource source;
    source.push (filled (1, 16, 0.5f));
    source.push (juce::AudioBuffer<float> (2, 0));

    EXPECT_EQ (source.numChannels.load(), 1);
    const auto r = source.take();
    EXPECT_EQ (r[0].count, 16);
    EXPECT_EQ (r[1].count, 16); // mirrored from the mono channel
}

TEST (LevelMeterSource, EveryConcurrentReadingHoldsWholeBlocks)
{
    // Left samples are all 0.5 and right ones 0.25, in blocks of varying size: a reading made of
    // whole blocks has equal counts, sums of exactly count x value squared and the peak only
    // with samples. A reading that mixes two blocks breaks one of these.
    constexpr int blocks = 40000;
    LevelMeterSource source;
    std::atomic<bool> done { false };

    std::atomic<bool> readerStarted { false };

    std::thread writer ([&] {
        // Waits for the reader's first take, so that readings overlap the writing at least once.
        while (! readerStarted)
            std::this_thread::yield();

        juce::AudioBuffer<float> block (2, 97);
        for (int b = 0; b < blocks; ++b)
        {
            block.setSize (2, 1 + (b * 37) % 97, false, false, true);
            juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.5f, block.getNumSamples());
            juce::FloatVectorOperations::fill (block.getWritePointer (1), 0.25f, block.getNumSamples());
            source.push (block);
        }
        done = true;
    });

    long long total = 0;
    int broken = 0, reads = 0;
    const auto check = [&] (const std::array<LevelMeterSource::ChannelReading, 2>& r) {
        const bool whole = r[0].count == r[1].count && r[0].sumSquares == 0.25f * (float) r[0].count
            && r[1].sumSquares == 0.0625f * (float) r[1].count && r[0].peak == (r[0].count > 0 ? 0.5f : 0.0f)
            && r[1].peak == (r[1].count > 0 ? 0.25f : 0.0f);
        broken += whole ? 0 : 1;
        total += r[0].count;
        ++reads;
    };

    do
    {
        check (source.take());
        readerStarted = true;
    } while (! done);

    writer.join();
    check (source.take());

    EXPECT_EQ (broken, 0) << "of " << reads << " readings";
    EXPECT_GT (reads, 1);
    long long expected = 0;
    for (int b = 0; b < blocks; ++b)
        expected += 1 + (b * 37) % 97;
    EXPECT_EQ (total, expected);
}

TEST (LevelMeterSource, ConcurrentReaderCountsEverySampleExactlyOnce)
{
    // One audio thread feeding, one display thread taking, as fast as both can.
    constexpr int blocks = 20000, blockSize = 64;
    LevelMeterSource source;
    std::atomic<bool> done { false };

    std::atomic<bool> readerStarted { false };

    std::thread writer ([&] {
        // Waits for the reader's first take, so that readings overlap the writing at least once.
        while (! readerStarted)
            std::this_thread::yield();

        juce::AudioBuffer<float> block (2, blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            // Each block: peaks of b / blocks on the left, a constant 0.5 on the right.
            block.clear();
            block.setSample (0, b % blockSize, (float) b / blocks);
            juce::FloatVectorOperations::fill (block.getWritePointer (1), 0.5f, blockSize);
            source.push (block);
        }
        done = true;
    });

    long long counted[2] {};
    double sum = 0.0;
    float largestPeak = 0.0f;
    int reads = 0;

    const auto takeOnce = [&] {
        const auto r = source.take();
        counted[0] += r[0].count;
        counted[1] += r[1].count;
        sum += r[1].sumSquares;
        largestPeak = std::max (largestPeak, r[0].peak);
        EXPECT_LE (r[0].peak, 1.0f);
        ++reads;
    };

    do
    {
        takeOnce();
        readerStarted = true;
    } while (! done);

    writer.join();
    takeOnce();

    EXPECT_GT (reads, 1);
    EXPECT_EQ (counted[0], (long long) blocks * blockSize);
    EXPECT_EQ (counted[1], (long long) blocks * blockSize);
    EXPECT_NEAR (sum, blocks * blockSize * 0.25, blocks * blockSize * 0.25 * 1e-4);
    EXPECT_EQ (largestPeak, (float) (blocks - 1) / blocks);
}
} // namespace
