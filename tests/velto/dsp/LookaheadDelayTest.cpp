/*
 * Checks a delay line whose delay can change at once or through a crossfade, fed by sample, by
 * frame or by block. The simple cases compare output with values worked out by hand; the later
 * ones take frame-by-frame output as the reference and require blocks to equal it exactly. Each
 * test prepares its delay before setting or fading it, because the ring's size limits the delay.
 */
#include "velto/dsp/LookaheadDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using velto::LookaheadDelay;

// The delay keeps its history and any running fade between calls, so successive runs continue one
// stream.
std::vector<float> run (LookaheadDelay& delay, const std::vector<float>& input)
{
    std::vector<float> output;
    for (float x : input)
        output.push_back (delay.pushSample (x));
    return output;
}

// The length must be at least 1, as the first element is written unconditionally.
std::vector<float> impulse (int length)
{
    std::vector<float> signal ((size_t) length, 0.0f);
    signal[0] = 1.0f;
    return signal;
}

// Random two-channel noise and per-step gains.
void fillStereoWithGains (int seed, int length, std::vector<float>& left, std::vector<float>& right,
                          std::vector<float>& gains)
{
    // A fixed seed gives the same noise on each run, so a mismatch can be reproduced.
    juce::Random random (seed);
    left.resize ((size_t) length);
    right.resize ((size_t) length);
    gains.resize ((size_t) length);

    for (size_t i = 0; i < (size_t) length; ++i)
    {
        left[i] = random.nextFloat() - 0.5f;
        right[i] = random.nextFloat() - 0.5f;
        gains[i] = random.nextFloat();
    }
}

// Two stereo delays prepared alike, one stepped frame by frame and one run in blocks.
void prepareBoth (LookaheadDelay& byFrame, LookaheadDelay& byBlock, int maximumDelay, int delaySamples)
{
    for (auto* d : { &byFrame, &byBlock })
    {
        d->prepare (2, maximumDelay);
        d->setDelay (delaySamples);
    }
}

TEST (LookaheadDelay, CapacityIsThePowerOfTwoAboveTheMaximum)
{
    // The capacity is strictly above the maximum, because a delay of 4 needs five slots: the
    // current sample and four older ones. So 4 gives 8, and 0 gives 1.
    const std::pair<int, int> cases[] = { { 65536, 131072 }, { 4, 8 }, { 1, 2 }, { 0, 1 }, { 1000, 1024 } };

    for (auto [maximum, capacity] : cases)
    {
        LookaheadDelay delay;
        delay.prepare (1, maximum);
        EXPECT_EQ (delay.getCapacity(), capacity) << maximum;
    }

    LookaheadDelay delay;
    delay.prepare (1, 4);
    delay.setDelay (200000);
    // The limit is the capacity less one, 8 - 1 = 7, not the maximum of 4 passed to prepare.
    EXPECT_EQ (delay.getDelay(), 7);
}

TEST (LookaheadDelay, ImpulseComesOutAfterTheDelay)
{
    for (int d : { 0, 1, 10, 65536 })
    {
        LookaheadDelay delay;
        delay.prepare (2, 65536);
        delay.setDelay (d);

        std::vector<float> out (2), in { 1.0f, -1.0f };
        // Stays -1 if the impulse never appears, which then fails the final comparison even for a
        // delay of 0.
        int firstNonZero = -1;

        for (int i = 0; i <= d + 2; ++i)
        {
            // With a delay of 0 the frame must come out in the same call that puts it in.
            delay.pushFrame (in.data(), out.data(), 2);
            if (out[0] != 0.0f && firstNonZero < 0)
            {
                firstNonZero = i;
                EXPECT_EQ (out[0], 1.0f);
                EXPECT_EQ (out[1], -1.0f);
            }
            in = { 0.0f, 0.0f };
        }

        EXPECT_EQ (firstNonZero, d);
    }
}

TEST (LookaheadDelay, FadeFollowsARaisedCosineBetweenTaps)
{
    LookaheadDelay delay;
    delay.prepare (1, 1000);
    delay.setDelay (10);

    // A ramp input: the output is the input of `delay` samples ago.
    int n = 0;
    // Fifty samples of history exceed the longer delay of 20, so both taps read ramp values from
    // the fade's first step.
    for (; n < 50; ++n)
        delay.pushSample ((float) n);

    delay.fadeTo (20, 100);

    for (int i = 0; i < 100; ++i, ++n)
    {
        // The weight is 0 at i = 0 and 0.5 at i = 50. There n is 100, the taps read 90 and 80, and
        // the expected output is 85.
        const float w = 0.5f - 0.5f * std::cos (3.1415927f * (float) i / 100.0f);
        const float expected = (float) (n - 10) + ((float) (n - 20) - (float) (n - 10)) * w;
        EXPECT_NEAR (delay.pushSample ((float) n), expected, 1e-3f) << i;
    }

    EXPECT_FALSE (delay.isFading());
    // The fade is over after exactly 100 steps, so this sample comes from the new tap alone and
    // can be compared exactly.
    EXPECT_EQ (delay.pushSample ((float) n), (float) (n - 20));
}

TEST (LookaheadDelay, ConstantInputStaysConstantThroughAFade)
{
    LookaheadDelay delay;
    delay.prepare (1, 100);
    delay.setDelay (10);
    // Thirty samples fill both taps' history; otherwise the zeros from before the start would mix
    // into the fade.
    run (delay, std::vector<float> (30, 0.5f));
    delay.fadeTo (20, 100);

    for (float y : run (delay, std::vector<float> (150, 0.5f)))
        EXPECT_FLOAT_EQ (y, 0.5f);
}

TEST (LookaheadDelay, RequestsDuringAFadeWaitAsPending)
{
    LookaheadDelay delay;
    delay.prepare (1, 100);
    delay.setDelay (10);
    delay.fadeTo (20, 100);
    delay.fadeTo (30, 100);
    EXPECT_EQ (delay.getPendingDelay(), 30);

    // These 100 steps use up the first fade exactly. The pending one then begins with no further
    // call, and getDelay() already gives its target.
    run (delay, std::vector<float> (100, 0.0f));
    EXPECT_TRUE (delay.isFading()); // the second fade started at once
    EXPECT_EQ (delay.getDelay(), 30);
    run (delay, std::vector<float> (100, 0.0f));
    EXPECT_FALSE (delay.isFading());

    // Asking again for the delay being faded to cancels the pending request.
    delay.fadeTo (40, 100);
    // The fade to 40 is running, so 50 waits; the repeated 40 then removes it, and -1 means that
    // nothing is pending.
    delay.fadeTo (50, 100);
    delay.fadeTo (40, 100);
    EXPECT_EQ (delay.getPendingDelay(), -1);

    // Without a running fade, a zero-length fade is an immediate change.
    run (delay, std::vector<float> (100, 0.0f));
    delay.fadeTo (5, 0);
    EXPECT_FALSE (delay.isFading());
    EXPECT_EQ (delay.getDelay(), 5);
}

TEST (LookaheadDelay, ResetKeepsTheDelayAndClearsHistory)
{
    LookaheadDelay delay;
    delay.prepare (1, 100);
    delay.setDelay (10);
    // Twenty ones are more than the delay of 10, so any history left by reset() would show in the
    // first ten outputs.
    run (delay, std::vector<float> (20, 1.0f));
    delay.reset();

    const auto out = run (delay, impulse (12));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (out[(size_t) i], 0.0f);
    EXPECT_EQ (out[10], 1.0f);
}

TEST (LookaheadDelay, ZeroChannelFramesStillAdvanceTime)
{
    LookaheadDelay delay;
    delay.prepare (0, 100);
    delay.setDelay (4);
    delay.fadeTo (8, 3);
    // Null pointers are allowed because there are no channels to read or write. Three calls finish
    // the three-step fade.
    for (int i = 0; i < 3; ++i)
        delay.pushFrame (nullptr, nullptr, 0);
    EXPECT_FALSE (delay.isFading());
}
} // namespace

#include "support/AllocationCounter.h"

namespace
{
TEST (LookaheadDelay, AudioThreadOperationsNeverAllocate)
{
    LookaheadDelay delay;
    delay.prepare (2, 65536);

    // Created after prepare(), so that setting up the ring is not counted.
    velto::test::ScopedAllocationCounter allocations;
    float in[2] { 1.0f, 0.5f }, out[2] {};

    for (int i = 0; i < 1000; ++i)
    {
        // Each 50-step fade ends well before the next request, 100 steps later. Requests run from
        // 0 to 900, all within the prepared maximum.
        if (i % 100 == 0)
            delay.fadeTo (i, 50);
        delay.pushFrame (in, out, 2);
    }
    delay.setDelay (3);
    delay.reset();

    EXPECT_EQ (allocations.count(), 0);

    // The counter itself works. The pointer escapes, or clang may leave the allocation out.
    static int* volatile escaped = nullptr;
    auto probe = std::make_unique<int> (1);
    escaped = probe.get();
    EXPECT_EQ (allocations.count(), 1);
    EXPECT_NE (escaped, nullptr);
}
} // namespace

namespace
{
TEST (LookaheadDelay, BlocksWithoutGainsPassTheDelayedSamples)
{
    LookaheadDelay byFrame, byBlock;
    for (auto* d : { &byFrame, &byBlock })
    {
        d->prepare (1, 100);
        d->setDelay (10);
    }

    std::vector<float> signal (300);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = (float) i;

    std::vector<float> expected;
    // The reference has to be computed first, since processBlock overwrites signal in place.
    for (size_t i = 0; i < signal.size(); ++i)
    {
        if (i == 150)
            byFrame.fadeTo (40, 64);
        expected.push_back (byFrame.pushSample (signal[i]));
    }

    float* first[1] = { signal.data() };
    // Null gains leave the delayed samples unscaled. The split at 150 starts the fade on the same
    // sample as in the reference.
    byBlock.processBlock (first, 1, 150, nullptr);
    byBlock.fadeTo (40, 64);
    float* second[1] = { signal.data() + 150 };
    byBlock.processBlock (second, 1, 150, nullptr);

    EXPECT_EQ (signal, expected);
}

TEST (LookaheadDelay, BlocksMatchFramesAlsoDuringACrossfade)
{
    // Two channels with per-step gains, in blocks of odd lengths, against frame-by-frame
    // steps; a crossfade starts part-way through.
    const int length = 2000;
    std::vector<float> left, right, gains;
    fillStereoWithGains (3, length, left, right, gains);

    LookaheadDelay byFrame, byBlock;
    prepareBoth (byFrame, byBlock, 300, 37);

    // Copies, because the block path later overwrites left and right.
    std::vector<float> frameLeft (left), frameRight (right);

    for (int i = 0; i < length; ++i)
    {
        if (i == 700)
            byFrame.fadeTo (250, 100);

        float frame[2] = { frameLeft[(size_t) i], frameRight[(size_t) i] };
        byFrame.pushFrame (frame, frame, 2);
        // The gain of step i scales the output of step i, that is, the delayed sample and not the
        // one just pushed.
        frameLeft[(size_t) i] = frame[0] * gains[(size_t) i];
        frameRight[(size_t) i] = frame[1] * gains[(size_t) i];
    }

    // Lengths go 1, 14, 27 and so on up to 105, then wrap to 21, so block edges fall at irregular
    // places.
    for (int start = 0, block = 1; start < length; start += block, block = block % 97 + 13)
    {
        const int n = std::min (block, length - start);

        // The block from 639 to 711 holds step 700: 61 steps run before the fade is requested and
        // 12 after it.
        if (start <= 700 && 700 < start + n)
        {
            // The fade starts at a block boundary here, as it does between blocks in use.
            const int before = 700 - start;
            float* first[2] = { left.data() + start, right.data() + start };
            byBlock.processBlock (first, 2, before, gains.data() + start);
            byBlock.fadeTo (250, 100);
            float* second[2] = { left.data() + 700, right.data() + 700 };
            byBlock.processBlock (second, 2, n - before, gains.data() + 700);
            continue;
        }

        float* channels[2] = { left.data() + start, right.data() + start };
        byBlock.processBlock (channels, 2, n, gains.data() + start);
    }

    EXPECT_EQ (left, frameLeft);
    EXPECT_EQ (right, frameRight);
}

TEST (LookaheadDelay, ShortBlocksMatchFramesAcrossTheRingsEnd)
{
    // Blocks of 1 to 15 steps, many times round a small ring, with and without gains and at
    // the shortest and longest delays.
    for (const int delaySamples : { 0, 1, 9, 15 })
    {
        for (const bool withGains : { false, true })
        {
            const int length = 400;
            std::vector<float> left, right, gains;
            fillStereoWithGains (delaySamples + 1, length, left, right, gains);

            LookaheadDelay byFrame, byBlock;
            prepareBoth (byFrame, byBlock, 15, delaySamples);

            std::vector<float> frameLeft (left), frameRight (right);

            for (int i = 0; i < length; ++i)
            {
                float frame[2] = { frameLeft[(size_t) i], frameRight[(size_t) i] };
                byFrame.pushFrame (frame, frame, 2);
                // A gain of 1 stands in for the null pointer that the block path gets.
                const float g = withGains ? gains[(size_t) i] : 1.0f;
                frameLeft[(size_t) i] = frame[0] * g;
                frameRight[(size_t) i] = frame[1] * g;
            }

            // Lengths cycle from 1 to 15 and the last block is cut to fit. As they don't divide
            // the ring evenly, its end falls at varying places within a block.
            for (int start = 0, block = 1; start < length; start += block, block = block % 15 + 1)
            {
                float* channels[2] = { left.data() + start, right.data() + start };
                byBlock.processBlock (channels, 2, std::min (block, length - start),
                                      withGains ? gains.data() + start : nullptr);
            }

            EXPECT_EQ (left, frameLeft) << "delay " << delaySamples << ", gains " << withGains;
            EXPECT_EQ (right, frameRight) << "delay " << delaySamples << ", gains " << withGains;
        }
    }
}
} // namespace
