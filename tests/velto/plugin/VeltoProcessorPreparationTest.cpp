// Preparation at sizes a host should never ask for: the base bounds what it prepares, runs
// longer blocks in pieces, and when memory cannot be had it stays silent instead of throwing.

#include "support/AllocationCounter.h"
#include "support/StandInEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

namespace
{
using velto::VeltoProcessor;
using velto::test::StandInEffect;
using Kind = StandInEffect::Kind;

/** A stand-in effect that can fail to get its memory and records what it was prepared and given. */
class GreedyEffect : public StandInEffect
{
public:
    GreedyEffect (Kind kind, int latency) : StandInEffect (kind, latency) {}

    void prepareEffect (double sampleRate, int maximumBlockSize) override
    {
        // Recorded before the throws below, so a failed attempt still leaves its size here. A
        // value of -1 therefore means that the base never called this method.
        preparedBlockSize = maximumBlockSize;

        // The two failures are separate because std::length_error does not derive from
        // std::bad_alloc: a handler for std::bad_alloc alone would let the other one through.
        if (failure == Failure::badAlloc)
            throw std::bad_alloc();
        if (failure == Failure::lengthError)
            throw std::length_error ("vector too long");

        StandInEffect::prepareEffect (sampleRate, maximumBlockSize);
    }

    void processEffect (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain) override
    {
        // Noted before the possible throw and kept as a maximum over the calls, so one oversized
        // piece among many still shows.
        longestPiece = std::max (longestPiece, main.getNumSamples());

        if (processingFails)
            throw std::bad_alloc(); // as an effect that grows a buffer for a longer block would

        StandInEffect::processEffect (main, sidechain);
    }

    // Selects what prepareEffect throws. The choice stays in force until a test changes it, so it
    // must go back to none before a preparation can succeed.
    enum class Failure
    {
        none,
        badAlloc,
        lengthError
    } failure = Failure::none;

    bool processingFails = false;
    // Starts at a size no preparation would pass, to tell "never prepared" from any real size.
    int preparedBlockSize = -1;
    int longestPiece = 0;
};

// Prepares in the order a host wrapper uses: the rate and block size are stored in the processor
// first, then prepareToPlay receives the same values.
void prepare (VeltoProcessor& processor, double rate, int blockSize)
{
    processor.setMillisecondClock ([] { return juce::uint32 (1000); }); // no stall however long a block takes
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
}

/** Fills the first numSamples samples of every channel with reproducible noise. */
void fillNoise (juce::AudioBuffer<float>& buffer, int numSamples)
{
    // The seed is fixed and the generator is local, so equal sizes give equal noise on every call.
    // Subtracting 0.5 from values in 0 to 1 centres the samples on zero.
    juce::Random random (11);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
}

TEST (AudioPathPreparation, WithoutMemoryTheOutputIsSilentUntilAPreparationSucceeds)
{
    // Each kind of failure gets a new processor, so nothing carries over from the first.
    for (auto failure : { GreedyEffect::Failure::badAlloc, GreedyEffect::Failure::lengthError })
    {
        SCOPED_TRACE ((int) failure);
        GreedyEffect processor (Kind::gain, 0);
        processor.failure = failure;

        EXPECT_NO_THROW (prepare (processor, 48000.0, 512));
        EXPECT_TRUE (processor.preparationFailed());

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // The buffer holds noise beforehand, so the silence expected below can only come from
        // processBlock clearing it.
        fillNoise (buffer, 512);
        processor.processBlock (buffer, midi);

        // The arguments are a start sample and a length, so this peak covers both channels.
        EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
        // The effect must not run at all after a failed preparation; silencing its output
        // afterwards would not be enough.
        EXPECT_EQ (processor.processCalls, 0);
        EXPECT_EQ (processor.outputMeter().take()[0].count, 0);

        // A later preparation that gets its memory plays again.
        processor.failure = GreedyEffect::Failure::none;
        prepare (processor, 48000.0, 512);
        EXPECT_FALSE (processor.preparationFailed());

        // The silent block overwrote the buffer, so it needs new noise. The copy is taken before
        // processing because processBlock works in place.
        fillNoise (buffer, 512);
        const auto input = buffer;
        processor.processBlock (buffer, midi);
        EXPECT_EQ (processor.processCalls, 1);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i)) << c << ", " << i;
    }
}

TEST (AudioPathPreparation, AFailedPreparationReportsNoTail)
{
    // What a host reads after activating the plug-in to learn whether it will play at all.
    GreedyEffect processor (Kind::delay, 64);
    // The tail expected from this effect is its latency in seconds: 64 samples at 48000 Hz are
    // about 1.33 ms.
    const double expected = 64.0 / 48000.0;

    prepare (processor, 48000.0, 512);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), expected);

    // The same processor is prepared again after a success, so the zero tail below shows that the
    // earlier value was dropped, not that it was never set.
    processor.failure = GreedyEffect::Failure::badAlloc;
    prepare (processor, 48000.0, 512);
    EXPECT_EQ (processor.getLatencySamples(), 64) << "the latency reported before stays";
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);

    processor.failure = GreedyEffect::Failure::none;
    prepare (processor, 48000.0, 512);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), expected);
}

// Here the preparation succeeds and the exception comes from processEffect, in the middle of a
// block. The base has to catch it, silence the block and count itself as unprepared.
TEST (AudioPathPreparation, MemoryRunningOutWhileProcessingLeavesItUnpreparedAndSilent)
{
    GreedyEffect processor (Kind::gain, 32);
    prepare (processor, 48000.0, 512);
    // Checked first, since the zero tail expected later would prove nothing if it had been zero
    // from the start.
    ASSERT_GT (processor.getTailLengthSeconds(), 0.0);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    // In the first pass the effect throws. In the second it would work again, yet the block must
    // still be silent: only a new preparation ends the failed state. The loop leaves
    // processingFails at false for the preparation that follows.
    for (const bool fails : { true, false })
    {
        SCOPED_TRACE (fails ? "the block that fails" : "the next block");
        processor.processingFails = fails;
        fillNoise (buffer, 512);
        EXPECT_NO_THROW (processor.processBlock (buffer, midi));
        EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
        EXPECT_EQ (buffer.getMagnitude (1, 512), 0.0f);
        EXPECT_TRUE (processor.preparationFailed());
        EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    }

    // A later preparation plays again.
    prepare (processor, 48000.0, 512);
    EXPECT_FALSE (processor.preparationFailed());
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 32.0 / 48000.0);

    // The effect was already called before the failure, so only the increase by one is checked.
    const int callsBefore = processor.processCalls;
    fillNoise (buffer, 512);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.processCalls, callsBefore + 1);
    // With a latency of 32, a block of 512 samples is long enough for some of the noise to come
    // out.
    EXPECT_GT (buffer.getMagnitude (0, 512), 0.0f);
}

TEST (AudioPathPreparation, RatesThatSampleCountsCannotHoldAreRefusedSilently)
{
    // The upper limit is the largest 32-bit int, 2147483647, which is still accepted, while 3.0e9
    // is beyond it. NaN needs its own case because every ordered comparison with it is false, so a
    // test such as "rate <= 0" would not catch it.
    const struct
    {
        double rate;
        bool usable;
    } cases[] = {
        { 0.0, false },
        { -48000.0, false },
        { std::numeric_limits<double>::quiet_NaN(), false },
        { std::numeric_limits<double>::infinity(), false },
        { 3.0e9, false },
        { 2147483647.0, true },
        { 1.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        GreedyEffect processor (Kind::gain, 0);
        EXPECT_NO_THROW (prepare (processor, c.rate, 64));
        EXPECT_EQ (processor.preparationFailed(), ! c.usable);
        EXPECT_EQ (processor.preparedBlockSize, c.usable ? 64 : -1) << "the effect is prepared only at a usable rate";

        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        buffer.clear();
        // A single 0.5 at the start is enough: with no latency it comes out at the same position
        // at a usable rate, and as 0.0 at a refused one.
        buffer.setSample (0, 0, 0.5f);
        processor.processBlock (buffer, midi);
        EXPECT_EQ (buffer.getSample (0, 0), c.usable ? 0.5f : 0.0f);
    }
}

TEST (AudioPathPreparation, BlocksBeyondTheBoundRunInPiecesWithoutAllocating)
{
    constexpr int latency = 64;

    // The second case announces 512 but delivers 200001, which is 390 full pieces of 512 and a
    // rest of 321. The third goes one sample past the bound, the smallest excess that forces a
    // split.
    const struct
    {
        int announced, delivered, preparedSize;
    } cases[] = {
        { 4 << 20, (4 << 20) + 3, VeltoProcessor::maxPreparedBlockSize },
        { 512, 200001, 512 },
        { VeltoProcessor::maxPreparedBlockSize, VeltoProcessor::maxPreparedBlockSize + 1,
          VeltoProcessor::maxPreparedBlockSize },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.announced) + " announced, " + std::to_string (c.delivered) + " delivered");
        GreedyEffect processor (Kind::delay, latency);
        prepare (processor, 48000.0, c.announced);
        EXPECT_FALSE (processor.preparationFailed());
        EXPECT_EQ (processor.preparedBlockSize, c.preparedSize);

        juce::AudioBuffer<float> buffer (2, c.delivered);
        juce::MidiBuffer midi;
        fillNoise (buffer, c.delivered);
        const auto input = buffer;

        {
            // The counter's scope holds only processBlock, so the allocations made for the buffer
            // and its copy stay out of the count.
            velto::test::ScopedAllocationCounter counter;
            processor.processBlock (buffer, midi);
            EXPECT_EQ (counter.count(), 0);
        }

        EXPECT_LE (processor.longestPiece, c.preparedSize);

        // One latency of silence, then the input: the pieces join without a seam.
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (buffer.getMagnitude (ch, 0, latency), 0.0f);
            // Output sample i must equal input sample i - 64. With pieces of 512, output 512 is
            // input 448 from the piece before, so the effect's delay has to carry over from one
            // piece to the next.
            for (int i = latency; i < c.delivered; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i - latency)) << ch << ", " << i;
        }
    }
}
} // namespace
