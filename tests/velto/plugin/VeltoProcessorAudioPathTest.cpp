// The audio path around the effect, checked sample by sample against stand-in effects whose
// output is known exactly: alignment, bypass ramps, holds, Delta, input cleaning, resets and
// stalls.

#include "support/AllocationCounter.h"
#include "support/Deadline.h"
#include "support/MessagePump.h"
#include "support/StandInEffects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace
{
using velto::test::BlockRunner;
using velto::test::StandInEffect;
using Kind = StandInEffect::Kind;
using Signal = std::vector<std::vector<float>>;

constexpr double rate = 48000.0;
// Length of the linear ramp between the dry signal and the effect. Step k of 1 to 1440 has the
// weight k/1440, so the first sample of a ramp has already moved and sample 1439 is at its end.
constexpr int bypassSteps = 1440; // 30 ms at 48 kHz
constexpr int deltaSteps = 960;   // 20 ms
constexpr float pi = 3.1415927f;

// JUCE's linear ramps add a float step per sample, so they drift from the exact line by
// a few parts in 10^5 over a ramp.
constexpr float rampTolerance = 1e-4f;

/** Index of the first sample in [from, to) where actual differs from expected(i) by more than tolerance, else -1. */
int firstMismatch (const std::vector<float>& actual, const std::function<float (int)>& expected, float tolerance,
                   int from = 0, int to = -1)
{
    if (to < 0)
        to = (int) actual.size();

    // The negated comparison makes a NaN a mismatch, since NaN <= tolerance is false; a plain >
    // would let it pass. A tolerance of 0 asks for exact equality.
    for (int i = from; i < to; ++i)
        if (! (std::abs (actual[(size_t) i] - expected (i)) <= tolerance))
            return i;

    return -1;
}

/** The input delayed by d samples, with silence before it. */
std::function<float (int)> delayed (const std::vector<float>& input, int d)
{
    // Holds a reference to the input, so the vector must outlive the returned function. With d =
    // 64, index 63 gives 0 and index 64 gives input[0].
    return [&input, d] (int i) { return i >= d ? input[(size_t) (i - d)] : 0.0f; };
}

//==============================================================================
TEST (AudioPath, PureDelayEffectStaysAlignedThroughRandomBypassToggles)
{
    for (int latency : { 0, 64, 1000 })
    {
        for (int blockSize : { 1, 37, 512, 4096 })
        {
            SCOPED_TRACE ("latency " + std::to_string (latency) + ", blocks of " + std::to_string (blockSize));

            StandInEffect processor (Kind::delay, latency);
            // The runner is set up for 512 samples, so the runs of 4096 also cover blocks longer
            // than announced.
            BlockRunner runner (processor, rate, 512);
            EXPECT_EQ (processor.getLatencySamples(), latency);

            juce::Random random (latency * 131 + blockSize);
            int nextToggle = 0, toggles = 0;
            bool bypassed = false;

            const auto input = velto::test::noise (2, 48000);
            const auto output = runner.run (input, blockSize, [&] (int start) {
                if (start >= nextToggle)
                {
                    bypassed = ! bypassed;
                    runner.setBypass (bypassed);
                    ++toggles;
                    nextToggle = start + 50 + random.nextInt (5000); // some toggles land inside a ramp
                }
            });

            // Toggles happen at block starts only. In the worst case, blocks of 4096, the next
            // toggle is due at most 5049 samples later, which is two blocks, so the starts 0, 8192
            // and so on up to 40960 give at least 6 toggles.
            EXPECT_GT (toggles, 5);
            EXPECT_GT (processor.bypassedCalls, 0);
            EXPECT_GT (processor.processCalls, 0);

            // Effect and dry path both carry the input delayed by the latency, so a mix at any
            // weight must equal it. A dry delay that is off by one sample would show inside the
            // ramps. The tolerance covers rounding in the mix.
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ (firstMismatch (output[(size_t) c], delayed (input[(size_t) c], latency), 1e-6f), -1)
                    << "channel " << c;
        }
    }
}

TEST (AudioPath, UnbypassingASilentEffectGivesOneLatencyOfDryThenTheLinearRamp)
{
    for (int latency : { 0, 64, 1000 })
    {
        SCOPED_TRACE (latency);
        StandInEffect processor (Kind::zeros, latency);
        processor.getBypassParameter()->setValueNotifyingHost (1.0f);
        BlockRunner runner (processor, rate, 256);

        // Prepared while bypassed: fully bypassed from the first block, the effect never runs.
        const auto input = velto::test::noise (2, 8192);
        const Signal first { { input[0].begin(), input[0].begin() + 4096 },
                             { input[1].begin(), input[1].begin() + 4096 } };
        const auto bypassedPart = runner.run (first, 256);
        EXPECT_EQ (processor.processCalls, 0);
        EXPECT_EQ (firstMismatch (bypassedPart[0], delayed (input[0], latency), 0.0f), -1);

        runner.setBypass (false);
        const Signal second { { input[0].begin() + 4096, input[0].end() },
                              { input[1].begin() + 4096, input[1].end() } };
        const auto out = runner.run (second, 256);

        for (int c = 0; c < 2; ++c)
        {
            // The dry signal continues where the bypassed part left it.
            const auto dry = [&] (int j) { return input[(size_t) c][(size_t) (4096 + j - latency)]; };

            // An effect that restarts has no valid output for one latency, so the dry signal stays
            // alone until then. With latency 0 the range is empty and the check passes.
            EXPECT_EQ (firstMismatch (out[(size_t) c], dry, 0.0f, 0, latency), -1) << "hold";
            // The first ramp sample has the dry weight 1 - 1/1440 and the last one, latency +
            // 1439, has 0. The effect is silent, so the output is the dry part alone.
            EXPECT_EQ (firstMismatch (
                           out[(size_t) c],
                           [&] (int j) { return dry (j) * (1.0f - (float) (j - latency + 1) / bypassSteps); },
                           rampTolerance, latency, latency + bypassSteps),
                       -1)
                << "ramp";
            EXPECT_EQ (firstMismatch (
                           out[(size_t) c], [] (int) { return 0.0f; }, 0.0f, latency + bypassSteps),
                       -1)
                << "effect";
        }
    }
}

TEST (AudioPath, BypassRampsDownWhileTheEffectRunsThenCallsProcessBypassed)
{
    StandInEffect processor (Kind::zeros, 0);
    BlockRunner runner (processor, rate, 480);
    runner.run (velto::test::constant (2, 960, 0.5f), 480);
    const int callsBefore = processor.processCalls;

    // The ramp of 1440 samples fills three blocks of 480 exactly, so the counts below tell the
    // ramp from the bypassed state.
    runner.setBypass (true);
    const auto out = runner.run (velto::test::constant (2, 1440, 0.5f), 480);

    // Three blocks of ramp from the effect's silence to the dry signal, the effect still running.
    EXPECT_EQ (processor.processCalls, callsBefore + 3);
    EXPECT_EQ (processor.bypassedCalls, 0);
    EXPECT_EQ (firstMismatch (
                   out[0], [] (int j) { return 0.5f * (float) (j + 1) / bypassSteps; }, rampTolerance),
               -1);

    // The fourth block starts with the ramp done: the effect is no longer processed and its
    // bypassed callback runs instead.
    runner.run (velto::test::constant (2, 480, 0.5f), 480);
    EXPECT_EQ (processor.processCalls, callsBefore + 3);
    EXPECT_EQ (processor.bypassedCalls, 1);
}

TEST (AudioPath, EffectJustResetIsRaisedByResetsAndBypassAndLoweredByTheNextBlock)
{
    StandInEffect processor (Kind::gain, 0);
    BlockRunner runner (processor, rate, 480);
    const auto seen = [&] {
        runner.run (velto::test::constant (2, 480, 0.1f), 480);
        return processor.sawJustReset;
    };

    EXPECT_TRUE (seen()) << "after preparing";
    EXPECT_FALSE (seen());

    processor.reset();
    EXPECT_TRUE (seen()) << "after a reset request";
    EXPECT_FALSE (seen());

    // Bypassed: three blocks of ramp with the effect running, then fully bypassed.
    runner.setBypass (true);
    // Three blocks of 480 finish the ramp of 1440; the fourth is fully bypassed and raises the
    // flag again. What seen() returns here is not used.
    for (int b = 0; b < 4; ++b)
        seen();
    runner.setBypass (false);
    EXPECT_TRUE (seen()) << "after fully bypassed blocks";
    EXPECT_FALSE (seen());
}

//==============================================================================
struct RateFigures
{
    double sampleRate;
    int bypassSteps, deltaSteps, crossfade, declick;
};

// Lengths of 30, 20, 10 and 7 ms in samples, rounded to the nearest: at 44.1 kHz 7 ms is 308.7 and
// becomes 309.
const RateFigures rateFigures[] = { { 44100.0, 1323, 882, 441, 309 }, { 48000.0, 1440, 960, 480, 336 } };

/** Samples until a ramp of out = f(step) first reaches its end value exactly. */
int stepsUntil (const std::vector<float>& out, float endValue)
{
    // Exact comparison works because the final step lands on the end value itself. The count
    // includes that sample: { 0.25, 0.5, 0.75, 1 } with end value 1 gives 4. A ramp that never
    // arrives gives -1.
    for (int i = 0; i < (int) out.size(); ++i)
        if (out[(size_t) i] == endValue)
            return i + 1;
    return -1;
}

TEST (AudioPath, RampsAreSizedForTheSampleRate)
{
    for (const auto& figures : rateFigures)
    {
        SCOPED_TRACE (figures.sampleRate);

        {
            // Bypassing a silent effect ramps the constant dry signal in.
            StandInEffect processor (Kind::zeros, 0);
            BlockRunner runner (processor, figures.sampleRate, 512);
            runner.run (velto::test::constant (1, 512, 1.0f), 512);
            runner.setBypass (true);
            const auto out = runner.run (velto::test::constant (1, 4096, 1.0f), 512);
            EXPECT_EQ (stepsUntil (out[0], 1.0f), figures.bypassSteps);
            // The first sample already has one step, 1/1323 or 1/1440; a ramp beginning at 0 would
            // be one sample late.
            EXPECT_NEAR (out[0][0], 1.0f / (float) figures.bypassSteps, 1e-7f);
        }
        {
            // Delta on a unity effect: x - g x, with g ramping in.
            StandInEffect processor (Kind::gain, 0);
            BlockRunner runner (processor, figures.sampleRate, 512);
            // Switched on after the runner has prepared the processor, so the Delta weight starts
            // at 0 and ramps. Switched on before, it would be full from the first sample, as in
            // the silence test further down.
            processor.setDeltaEnabled (true);
            const auto out = runner.run (velto::test::constant (1, 4096, 1.0f), 512);
            EXPECT_EQ (stepsUntil (out[0], 0.0f), figures.deltaSteps);
        }
        {
            // A latency change while bypassed crossfades a ramp signal between the two taps.
            StandInEffect processor (Kind::zeros, 100);
            processor.answer = 100;
            processor.getBypassParameter()->setValueNotifyingHost (1.0f);
            BlockRunner runner (processor, figures.sampleRate, 512);

            std::vector<float> ramp (6144);
            // A slope of 0.001 per sample makes the two taps, 200 samples apart, differ by a
            // constant 0.2, so the fade curve shows directly in the output.
            for (size_t i = 0; i < ramp.size(); ++i)
                ramp[i] = (float) i * 0.001f;

            const auto out = runner.run ({ ramp }, 512, [&] (int start) {
                if (start == 2048)
                    processor.answer = 300;
            });

            // The block that sees the change has already delayed its dry signal; the fade
            // starts with the next one.
            const int fadeStart = 2048 + 512;
            EXPECT_EQ (firstMismatch (out[0], delayed (ramp, 100), 0.0f, 0, fadeStart), -1);
            const auto faded = [&] (int i) {
                // Half-cosine weight of the new tap: 0 at the first sample of the fade, 0.5 in the
                // middle and 1 right after the last one.
                const float w = 0.5f - 0.5f * std::cos (pi * (float) (i - fadeStart) / (float) figures.crossfade);
                return ramp[(size_t) (i - 100)] + (ramp[(size_t) (i - 300)] - ramp[(size_t) (i - 100)]) * w;
            };
            EXPECT_EQ (firstMismatch (out[0], faded, 1e-4f, fadeStart, fadeStart + figures.crossfade), -1);
            EXPECT_EQ (firstMismatch (out[0], delayed (ramp, 300), 0.0f, fadeStart + figures.crossfade), -1);
        }
        {
            // A reset right after a block de-clicks the jump of an effect that restarts elsewhere.
            StandInEffect processor (Kind::constant, 0);
            BlockRunner runner (processor, figures.sampleRate, 512);
            runner.run (velto::test::constant (1, 512, 0.0f), 512);
            processor.level = 1.0f;
            processor.reset();
            // Blocks of 64 spread the de-click over several blocks, so it has to carry its
            // position across them.
            const auto out = runner.run (velto::test::constant (1, 1024, 0.0f), 64);

            // Sample 0 still has the whole offset and equals the old level 0, so the new level is
            // first reached at index 309 or 336, one more step than the length.
            EXPECT_EQ (stepsUntil (out[0], 1.0f), figures.declick + 1);
            EXPECT_EQ (
                firstMismatch (
                    out[0],
                    [&] (int j) { return 1.0f - 0.5f * (1.0f + std::cos (pi * (float) j / (float) figures.declick)); },
                    1e-6f, 0, figures.declick),
                -1);
        }
    }
}

TEST (AudioPath, ResetDeclicksOnlyWhenTheLastBlockIsRecent)
{
    const struct
    {
        // 20 and 150 ms lie on either side of the 100 ms limit for a recent block.
        int pauseMs;
        bool declicked;
    } cases[] = { { 20, true }, { 150, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pauseMs);
        StandInEffect processor (Kind::constant, 0);
        processor.level = -0.25f;
        juce::uint32 nowMs = 1000;
        processor.setMillisecondClock ([&] { return nowMs; });
        BlockRunner runner (processor, rate, 512);
        runner.run (velto::test::constant (2, 512, 0.0f), 512);

        nowMs += (juce::uint32) c.pauseMs;
        processor.level = 0.5f;
        processor.reset();
        const auto out = runner.run (velto::test::constant (2, 512, 0.0f), 512);

        EXPECT_EQ (processor.resetCalls, 2); // preparation, then the request
        if (c.declicked)
        {
            EXPECT_NEAR (out[0][0], -0.25f, 1e-6f); // no jump at the block boundary
            // The level jumps by 0.75, from -0.25 to 0.5, and the de-click takes off what is left
            // of that. At sample 335 of 336 about 0.000016 remains, far above the tolerance, so
            // the check tells the last de-click sample from the settled level.
            EXPECT_NEAR (out[1][335], 0.5f - 0.75f * 0.5f * (1.0f + std::cos (pi * 335.0f / 336.0f)), 1e-7f);
            EXPECT_EQ (out[1][336], 0.5f);
        }
        else
        {
            // After a longer pause there is no sounding output to join, so the new level starts at
            // once.
            EXPECT_EQ (out[0][0], 0.5f);
        }
    }
}

//==============================================================================
/** What cleaning makes of a sample: non-finite ones become 0, magnitudes above 1000000 are clipped to it. */
const struct
{
    // 1.0e6 itself passes unchanged, and infinities become 0 and not the limit: only finite values
    // are clipped, with their sign kept.
    float in, cleaned;
} cleaningCases[] = {
    { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    { std::numeric_limits<float>::infinity(), 0.0f },
    { -std::numeric_limits<float>::infinity(), 0.0f },
    { 2.0e6f, 1.0e6f },
    { -2.0e6f, -1.0e6f },
    { 1.0e6f, 1.0e6f },
    { -0.25f, -0.25f },
};

TEST (AudioPath, NonFiniteAndHugeInputReachEffectAndMetersCleaned)
{
    const auto& cases = cleaningCases;
    const int n = (int) std::size (cases);

    StandInEffect processor (Kind::gain, 0);
    BlockRunner runner (processor, rate, 64);

    Signal input (2, std::vector<float> ((size_t) n));
    // Channel 1 has the cases in reverse order, so swapped or shared channels show. With 7 cases,
    // case 0 is at index 0 on the left and index 6 on the right.
    for (int i = 0; i < n; ++i)
        input[0][(size_t) i] = input[1][(size_t) n - 1 - i] = cases[i].in;

    const auto out = runner.run (input, n);

    for (int i = 0; i < n; ++i)
    {
        EXPECT_EQ (processor.lastMain.getSample (0, i), cases[i].cleaned) << i;
        EXPECT_EQ (processor.lastMain.getSample (1, n - 1 - i), cases[i].cleaned) << i;
        EXPECT_EQ (out[0][(size_t) i], cases[i].cleaned) << i;
    }

    for (auto* meter : { &processor.inputMeter(), &processor.outputMeter() })
    {
        const auto readings = meter->take();
        for (const auto& r : readings)
        {
            EXPECT_EQ (r.count, n);
            EXPECT_EQ (r.peak, 1.0e6f);
            // Three cases end up at a magnitude of 1e6 and give 3e12; -0.25 adds 0.0625, which is
            // too small to change a float of that size.
            EXPECT_FLOAT_EQ (r.sumSquares, 3.0e12f + 0.0625f);
        }
    }
}

TEST (AudioPath, NonFiniteAndHugeOutputReachMetersCleaned)
{
    // The effect's output feeds the output meter and analyzer cleaned as the input is, on the
    // audio thread without allocating.
    StandInEffect processor (Kind::constant, 0);
    BlockRunner runner (processor, rate, 1024);
    processor.outputAnalyzer().enabled = true;

    for (const auto& c : cleaningCases)
    {
        processor.level = c.in;
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (runner.buffer.getWritePointer (ch), 0.1f, 600);
        {
            velto::test::ScopedAllocationCounter counter;
            runner.processBlock (600);
            EXPECT_EQ (counter.count(), 0) << c.in;
        }

        // take() empties the meter as well, so each case sees its own 600 samples and not those of
        // the cases before.
        for (const auto& r : processor.outputMeter().take())
        {
            EXPECT_EQ (r.count, 600) << c.in;
            EXPECT_EQ (r.peak, std::abs (c.cleaned)) << c.in;
            // The tolerance is relative, as 600 squares are summed in float; where the cleaned
            // value is 0 it is 0 too and the sum must be exact.
            EXPECT_NEAR (r.sumSquares, 600.0f * c.cleaned * c.cleaned, 1.0e-5f * 600.0f * c.cleaned * c.cleaned)
                << c.in;
        }

        auto& fifo = processor.outputAnalyzer().fifo;
        int start1, size1, start2, size2;
        fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);
        EXPECT_EQ (size1 + size2, 600) << c.in;
        for (int i = 0; i < size1; ++i)
            ASSERT_EQ (processor.outputAnalyzer().buffer[start1 + i], c.cleaned) << c.in;
        for (int i = 0; i < size2; ++i)
            ASSERT_EQ (processor.outputAnalyzer().buffer[start2 + i], c.cleaned) << c.in;
        // Frees the space; without it the next case would find the samples of this one again.
        fifo.finishedRead (size1 + size2);
    }
}

TEST (AudioPath, DeltaOfAnAlignedEffectIsSilenceAndFadesOutOver20ms)
{
    for (int latency : { 0, 64 })
    {
        SCOPED_TRACE (latency);
        StandInEffect processor (latency == 0 ? Kind::gain : Kind::delay, latency);
        // Set before the runner prepares the processor, so Delta is complete from the first sample
        // and the silence can be checked from index 0.
        processor.setDeltaEnabled (true);
        BlockRunner runner (processor, rate, 512);

        const auto input = velto::test::noise (2, 8192);
        const auto out = runner.run (input, 512, [&] (int start) {
            if (start == 4096)
                processor.setDeltaEnabled (false);
        });

        EXPECT_EQ (firstMismatch (
                       out[0], [] (int) { return 0.0f; }, 0.0f, 0, 4096),
                   -1);
        EXPECT_EQ (firstMismatch (
                       out[0],
                       [&] (int i) {
                           // Weight of the subtracted dry signal: 1 - 1/960 at sample 4096 and 0
                           // at 5055, where the effect is heard in full.
                           const float g = 1.0f - (float) (i - 4096 + 1) / deltaSteps;
                           return input[0][(size_t) (i - latency)] * (1.0f - g);
                       },
                       rampTolerance, 4096, 4096 + deltaSteps),
                   -1);
        EXPECT_EQ (firstMismatch (out[0], delayed (input[0], latency), 0.0f, 4096 + deltaSteps), -1);
    }
}

//==============================================================================
TEST (AudioPath, LatencyReportedWhilePreparingIsOnTheHostAndAlignedAtOnce)
{
    for (bool bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed);
        StandInEffect processor (Kind::delay, 123);
        processor.getBypassParameter()->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
        BlockRunner runner (processor, rate, 512);
        EXPECT_EQ (processor.getLatencySamples(), 123);

        Signal impulse (2, std::vector<float> (1024, 0.0f));
        // Un-bypassed the impulse passes through the effect and bypassed through the dry delay;
        // both must bring it out at sample 123, exactly.
        impulse[0][0] = impulse[1][0] = 1.0f;
        const auto out = runner.run (impulse, 512);
        EXPECT_EQ (firstMismatch (out[0], delayed (impulse[0], 123), 0.0f), -1);
    }
}

TEST (AudioPath, BypassedStartTakesTheLatencyOfTheCurrentParametersWithoutAFade)
{
    // The effect reported 100 while preparing, but its parameters now say 300.
    StandInEffect processor (Kind::zeros, 100);
    processor.answer = 300;
    processor.getBypassParameter()->setValueNotifyingHost (1.0f);
    BlockRunner runner (processor, rate, 512);

    const auto input = velto::test::noise (1, 2048);
    const auto out = runner.run (input, 512);
    // Nothing has been heard yet that a fade could protect from a click, so the dry delay moves to
    // 300 before the first sample. A crossfade from 100 would let early noise through at 100 and
    // fail here.
    EXPECT_EQ (firstMismatch (out[0], delayed (input[0], 300), 0.0f), -1);
}

TEST (AudioPath, LatencyChangeMovesAnInaudibleDryDelayAtOnceAndCrossfadesAnAudibleOne)
{
    const auto input = velto::test::noise (1, 8192);

    {
        // Fully audible: the dry delay jumps with the effect, so a bypass ramp right after mixes
        // two identical signals.
        StandInEffect processor (Kind::delay, 64);
        BlockRunner runner (processor, rate, 256);
        // The request comes at 2048 and the bypass one block later, so the ramp of 1440 samples
        // runs while a crossfading dry delay would still be moving.
        const auto out = runner.run (input, 256, [&] (int start) {
            if (start == 2048)
                processor.requestLatency (200);
            if (start == 2048 + 256)
                runner.setBypass (true);
        });

        EXPECT_EQ (processor.getLatencySamples(), 200);
        EXPECT_EQ (firstMismatch (out[0], delayed (input[0], 200), 1e-6f, 2048), -1);
    }
    {
        // Delta: the effect jumps in the block where it reports; the dry delay crossfades over
        // 10 ms from the next block on.
        StandInEffect processor (Kind::delay, 64);
        processor.setDeltaEnabled (true);
        BlockRunner runner (processor, rate, 256);
        const auto out = runner.run (input, 256, [&] (int start) {
            if (start == 2048)
                processor.requestLatency (200);
        });

        const auto x = [&] (int i) { return input[0][(size_t) i]; };
        // The effect, at delay 200, minus the dry signal on its way from 64 to 200. Until 2304 the
        // weight is 0 and the full difference is heard; over the next 480 samples it shrinks, and
        // from 2784 on both are equal and cancel exactly.
        const auto residue = [&] (int i) {
            const float w = i < 2304 ? 0.0f : 0.5f - 0.5f * std::cos (pi * (float) (i - 2304) / 480.0f);
            return x (i - 200) - (x (i - 64) + (x (i - 200) - x (i - 64)) * w);
        };
        EXPECT_EQ (firstMismatch (
                       out[0], [] (int) { return 0.0f; }, 0.0f, 0, 2048),
                   -1);
        EXPECT_EQ (firstMismatch (out[0], residue, 1e-6f, 2048, 2304 + 480), -1);
        EXPECT_EQ (firstMismatch (
                       out[0], [] (int) { return 0.0f; }, 0.0f, 2304 + 480),
                   -1);
    }
}

TEST (AudioPath, LatencyOfChangedParametersIsNotReported)
{
    const struct
    {
        // A report of 200 counts unless the product contradicts it: -1 means it cannot tell, 200
        // agrees, and with 300 the report is out of date, so the host keeps the 64 from preparing.
        int answer, reported;
    } cases[] = { { -1, 200 }, { 200, 200 }, { 300, 64 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.answer);
        StandInEffect processor (Kind::delay, 64);
        BlockRunner runner (processor, rate, 256);
        processor.answer = c.answer;
        processor.requestLatency (200);
        runner.run (velto::test::noise (2, 512), 256);
        EXPECT_EQ (processor.getLatencySamples(), c.reported);
    }
}

/** The latencies a processor reports to its host, and whether any came off the message thread. */
class LatencyReports : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details) override
    {
        if (! details.latencyChanged)
            return;

        // Read from the processor inside the callback, as a host would, so the list has one entry
        // for each notice, repeats included.
        latencies.push_back (p->getLatencySamples());
        if (! juce::MessageManager::existsAndIsCurrentThread())
            offMessageThread = true;
    }

    std::vector<int> latencies;
    bool offMessageThread = false;
};

/** Runs the message loop until a timer of the given interval, started now, has fired: JUCE calls
    timers in the order they fall due, so each running timer of a shorter interval has fired since. */
void runTimersDueWithin (int milliseconds)
{
    struct Probe : juce::Timer
    {
        void timerCallback() override { fired = true; }
        bool fired = false;
    } probe;

    // The loop below has no limit of its own if the timer should never fire.
    velto::test::ScopedDeadline deadline (60.0, "a timer of the message loop");
    probe.startTimer (milliseconds);

    while (! probe.fired)
        velto::test::pumpMessages (5);

    probe.stopTimer();
}

TEST (AudioPath, LatencyFromTheAudioThreadReachesTheHostThroughTheMessageThread)
{
    const struct
    {
        const char* name;
        int answer;                                     // of latencyForCurrentParameters
        std::function<void (StandInEffect&)> afterward; // on the message thread, before its timer runs
        std::vector<int> reported;
    } cases[] = {
        { "the product cannot tell", -1, {}, { 200 } },
        { "of the current parameters", 200, {}, { 200 } },
        { "of parameters that changed again", 300, {}, {} },
        { "edited again on the message thread",
          200,
          [] (StandInEffect& p) {
              p.answer = 300;
              // Changing a parameter makes the processor ask for the latency again on this thread,
              // so the host gets 300 and the pending 200 must not follow.
              p.getParameters()[0]->setValueNotifyingHost (0.9f);
          },
          { 300 } },
        { "prepared again",
          200,
          [] (StandInEffect& p) {
              p.latency = 500;
              // Preparing again sets the latency anew and makes the pending report of 200 stale,
              // so the list must hold 500 alone.
              p.prepareToPlay (rate, 256);
          },
          { 500 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StandInEffect processor (Kind::delay, 64);
        BlockRunner runner (processor, rate, 256);
        LatencyReports host;
        // Added after preparing, so the 64 reported there is not in the list.
        processor.addListener (&host);

        processor.answer = c.answer;
        processor.requestLatency (200);
        // A separate thread stands in for the audio thread. Joining it before the message loop
        // runs makes sure the request is pending and nothing was delivered in between.
        std::thread ([&] { runner.run (velto::test::noise (2, 512), 256); }).join();
        EXPECT_EQ (processor.getLatencySamples(), 64) << "reported from the audio thread";

        if (c.afterward)
            c.afterward (processor);

        // Three report intervals are longer than one, so the processor's own timer has fired at
        // least once when this returns. That also gives the case with an empty list its meaning:
        // the report had its chance.
        runTimersDueWithin (3 * velto::VeltoProcessor::latencyReportIntervalMs);
        EXPECT_EQ (host.latencies, c.reported);
        EXPECT_FALSE (host.offMessageThread);

        // The listener is destroyed before the processor, which would otherwise keep a dangling
        // pointer.
        processor.removeListener (&host);
    }
}

TEST (AudioPath, LatencyBeyondTheDryPathIsReportedButTheDryDelayStopsAt65536)
{
    StandInEffect processor (Kind::zeros, 70000);
    processor.getBypassParameter()->setValueNotifyingHost (1.0f);
    BlockRunner runner (processor, rate, 512);
    EXPECT_EQ (processor.getLatencySamples(), 70000);

    // 70000 samples are enough to see the impulse arrive at 65536, the end of the dry delay, and
    // to show silence elsewhere.
    Signal impulse (1, std::vector<float> (70000, 0.0f));
    impulse[0][0] = 1.0f;
    const auto out = runner.run (impulse, 4096);
    EXPECT_EQ (firstMismatch (out[0], delayed (impulse[0], 65536), 0.0f), -1);
}

//==============================================================================
TEST (AudioPath, LatencyGrowthDuringTheHoldLengthensIt)
{
    // Un-bypassed with latency 64 in blocks of 32; the effect reports 256 in the second block.
    StandInEffect processor (Kind::zeros, 64);
    processor.getBypassParameter()->setValueNotifyingHost (1.0f);
    BlockRunner runner (processor, rate, 32);
    runner.run (velto::test::constant (2, 2048, 1.0f), 32);

    runner.setBypass (false);
    const auto out = runner.run (velto::test::constant (2, 4096, 1.0f), 32, [&] (int start) {
        if (start == 32)
            processor.requestLatency (256);
    });

    // The hold is counted from the un-bypass, so it grows from 64 to 256 samples in all, and not
    // to 64 + 256 or 32 + 256.
    EXPECT_EQ (firstMismatch (
                   out[0], [] (int) { return 1.0f; }, 0.0f, 0, 256),
               -1)
        << "dry for 256 samples";
    EXPECT_EQ (firstMismatch (
                   out[0], [] (int j) { return 1.0f - (float) (j - 255) / bypassSteps; }, rampTolerance, 256,
                   256 + bypassSteps),
               -1);
}

TEST (AudioPath, LatencyGrowthAfterTheRampBeganFadesBackToDryHoldsAndRampsAgain)
{
    // At 44.1 kHz the crossfade is 441 samples, so a growth fade lasts at most 110 samples.
    constexpr int steps = 1323;
    StandInEffect processor (Kind::zeros, 0);
    processor.getBypassParameter()->setValueNotifyingHost (1.0f);
    // Blocks of one sample let the request arrive at exactly sample 265 of the ramp.
    BlockRunner runner (processor, 44100.0, 1);
    runner.run (velto::test::constant (1, 1000, 1.0f), 1);

    // 265 samples into the ramp (weight about 0.2), the latency grows by 156 beyond the time
    // elapsed since un-bypassing.
    runner.setBypass (false);
    const auto out = runner.run (velto::test::constant (1, 3000, 1.0f), 1, [&] (int start) {
        // The new latency of 421 is 156 samples past the 265 already gone. The fade back takes 110
        // of them, a quarter of the crossfade, and the hold the other 46.
        if (start == 265)
            processor.requestLatency (265 + 156);
    });

    const float startGain = 265.0f / steps;
    EXPECT_EQ (firstMismatch (
                   out[0], [] (int j) { return 1.0f - (float) (j + 1) / steps; }, rampTolerance, 0, 265),
               -1);
    EXPECT_EQ (firstMismatch (
                   out[0],
                   [&] (int j) {
                       // Steps left after sample j: 109 at 265 and 0 at 374, where the effect
                       // weight has come down to 0. The cosine begins near startGain, so there is
                       // no jump where the ramp breaks off.
                       const int r = 110 - (j - 265 + 1);
                       return 1.0f - startGain * 0.5f * (1.0f + std::cos (pi * (float) (110 - r) / 110.0f));
                   },
                   rampTolerance, 265, 265 + 110),
               -1)
        << "half-cosine fade back to dry";
    EXPECT_EQ (firstMismatch (
                   out[0], [] (int) { return 1.0f; }, 0.0f, 375, 375 + 46),
               -1)
        << "hold";
    // The second ramp starts at 421, the new latency counted from the un-bypass, again with a full
    // 1323 steps and its first step already taken.
    EXPECT_EQ (firstMismatch (
                   out[0], [] (int j) { return 1.0f - (float) (j - 420) / steps; }, rampTolerance, 421, 421 + steps),
               -1)
        << "new ramp";
}

//==============================================================================
TEST (AudioPath, StallsRestartTheEffectUnlessTheStreamIsUnbroken)
{
    enum class Transport
    {
        movedOnByThePause,
        jumped,
        stopped,
        contiguous
    };

    const struct
    {
        const char* what;
        bool offline;
        Transport transport;
        // restarts expects exactly one more reset call; holdsThenRamps expects one latency of dry
        // signal and a ramp, which needs a transport that kept running through the pause. A broken
        // position restarts too but goes straight to the effect.
        bool restarts, holdsThenRamps;
    } cases[] = {
        { "transport moved on", false, Transport::movedOnByThePause, true, true },
        { "transport jumped", false, Transport::jumped, true, false },
        { "transport stopped", false, Transport::stopped, true, false },
        { "contiguous positions", false, Transport::contiguous, false, false },
        { "offline render", true, Transport::jumped, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StandInEffect processor (Kind::zeros, 64);
        processor.setNonRealtime (c.offline);
        juce::uint32 nowMs = 1000;
        processor.setMillisecondClock ([&] { return nowMs; });
        BlockRunner runner (processor, rate, 256);
        runner.run (velto::test::constant (2, 2048, 1.0f), 256);
        const int resetsBefore = processor.resetCalls;

        // 300 ms is past the 250 ms that still count as no stall.
        nowMs += 300;

        // The host's position goes ahead by 14400 samples, as long as the pause at 48 kHz. The
        // contiguous case matches no branch and leaves the position alone.
        if (c.transport == Transport::movedOnByThePause)
            runner.playHead.samplePosition += (juce::int64) (0.3 * rate);
        else if (c.transport == Transport::jumped)
            runner.playHead.samplePosition += (juce::int64) (20 * rate);
        else if (c.transport == Transport::stopped)
            runner.playHead.playing = false;

        const auto out = runner.run (velto::test::constant (2, 2048, 1.0f), 256);
        EXPECT_EQ (processor.resetCalls, resetsBefore + (c.restarts ? 1 : 0));

        if (c.holdsThenRamps)
        {
            // One latency of the (freshly cleared) dry signal, then the 30 ms ramp up.
            EXPECT_EQ (firstMismatch (
                           out[0], [] (int) { return 0.0f; }, 0.0f, 0, 64),
                       -1);
            // The input of 1.0 comes out of the dry delay after 64 samples and meets the ramp at
            // its start, so sample 64 is 1 - 1/1440.
            EXPECT_EQ (firstMismatch (
                           out[0], [] (int j) { return 1.0f - (float) (j - 63) / bypassSteps; }, rampTolerance, 64,
                           64 + bypassSteps),
                       -1);
            EXPECT_EQ (firstMismatch (
                           out[0], [] (int) { return 0.0f; }, 0.0f, 64 + bypassSteps),
                       -1);
        }
        else
        {
            EXPECT_EQ (firstMismatch (
                           out[0], [] (int) { return 0.0f; }, 0.0f),
                       -1)
                << "the effect at once";
        }
    }
}

TEST (AudioPath, EmptyBlockTakesAPendingResetAndTouchesNothingElse)
{
    StandInEffect processor (Kind::constant, 0);
    processor.level = 0.5f;
    BlockRunner runner (processor, rate, 64);
    runner.run (velto::test::constant (2, 64, 0.0f), 64);
    // Empties the meter, so the count after the empty block cannot stem from the block before.
    processor.outputMeter().take();

    processor.level = 1.0f;
    processor.reset();
    runner.processBlock (0);
    EXPECT_EQ (processor.resetCalls, 2);
    EXPECT_EQ (processor.outputMeter().take()[0].count, 0);

    // The de-click waits for the first block with samples, which starts where the output was.
    const auto out = runner.run (velto::test::constant (2, 64, 0.0f), 64);
    // The old level of 0.5 though the effect already gives 1.0; a de-click used up by the empty
    // block would start at 1.0.
    EXPECT_FLOAT_EQ (out[0][0], 0.5f);
}

//==============================================================================
TEST (AudioPath, MonoInputFeedsBothChannelsAndTheSidechainArrivesUnchanged)
{
    for (bool withSidechain : { true, false })
    {
        SCOPED_TRACE (withSidechain);
        StandInEffect processor (Kind::gain, 0, { true, true });

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.inputBuses.add (withSidechain ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        ASSERT_TRUE (processor.setBusesLayout (layout));

        BlockRunner runner (processor, rate, 64);
        // The buffer serves inputs and outputs together and has as many channels as the larger
        // side: 1 + 2 inputs against 2 outputs give 3, a lone mono input gives 2.
        ASSERT_EQ (runner.buffer.getNumChannels(), withSidechain ? 3 : 2);

        // Host buffer: channel 0 the mono input, then the sidechain (which shares channel 1
        // with the second output).
        const auto input = velto::test::noise (withSidechain ? 3 : 1, 64);
        const auto out = runner.run (input, 64);

        EXPECT_EQ (processor.lastMainChannels, 2);
        for (int i = 0; i < 64; ++i)
        {
            EXPECT_EQ (processor.lastMain.getSample (0, i), input[0][(size_t) i]);
            EXPECT_EQ (processor.lastMain.getSample (1, i), input[0][(size_t) i]);
            EXPECT_EQ (out[1][(size_t) i], input[0][(size_t) i]);
        }

        EXPECT_EQ (processor.lastSidechainChannels, withSidechain ? 2 : -1);
        if (withSidechain)
        {
            // The mono input may be spread to channel 1 only once the sidechain there has been
            // saved; in the other order its first channel would show the main input here.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 64; ++i)
                    EXPECT_EQ (processor.lastSidechain.getSample (c, i), input[(size_t) c + 1][(size_t) i]);
        }
    }
}

/** A product with a dry signal of its own: a constant, for a visible blend. */
class PhaseMatchedProduct : public StandInEffect
{
public:
    PhaseMatchedProduct() : StandInEffect (Kind::zeros, 0) {}

    bool fillPhaseMatchedDry (juce::AudioBuffer<float>& dry, int numChannels, int numSamples) override
    {
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill (dry.getWritePointer (c), 0.5f, numSamples);
        // True tells the processor to use this buffer in place of its own dry signal.
        return true;
    }
};

TEST (AudioPath, PhaseMatchedDrySignalBlendsInOver256Samples)
{
    // With Delta on and a silent effect the output is minus the dry path, so the blend shows.
    PhaseMatchedProduct processor;
    processor.setDeltaEnabled (true);
    BlockRunner runner (processor, rate, 100);
    // Blocks of 100 make the blend of 256 samples end inside the third one, so its position has to
    // carry over.
    const auto out = runner.run (velto::test::constant (1, 400, -0.5f), 100);

    EXPECT_EQ (firstMismatch (
                   out[0],
                   [] (int i) {
                       // The dry path goes from the input -0.5 to the product's 0.5, and the
                       // output is its negative: 0.5 at sample 0, 0 at 128 and -0.5 from 256 on.
                       const float w = std::min ((float) i / 256.0f, 1.0f);
                       return -(-0.5f + (0.5f + 0.5f) * w);
                   },
                   1e-6f),
               -1);
}

//==============================================================================
TEST (AudioPath, BypassCompareSwitchesBypassAndMatchTogether)
{
    for (bool matchBefore : { false, true })
    {
        SCOPED_TRACE (matchBefore);
        StandInEffect processor (Kind::gain, 0);
        auto* bypass = processor.getBypassParameter();
        processor.setLevelMatchEnabled (matchBefore);

        // The return value is the new state. Starting a compare turns both bypass and Match on;
        // whatever Match was before is remembered for the end.
        EXPECT_TRUE (processor.toggleBypassCompare());
        EXPECT_TRUE (processor.bypassCompareActive());
        EXPECT_EQ (bypass->getValue(), 1.0f);
        EXPECT_TRUE (processor.levelMatchEnabled());

        EXPECT_FALSE (processor.toggleBypassCompare());
        EXPECT_FALSE (processor.bypassCompareActive());
        EXPECT_EQ (bypass->getValue(), 0.0f);
        EXPECT_EQ (processor.levelMatchEnabled(), matchBefore);
    }
}

TEST (AudioPath, MatchSwitchedByHandEndsTheCompare)
{
    StandInEffect processor (Kind::gain, 0);
    auto* bypass = processor.getBypassParameter();

    ASSERT_TRUE (processor.toggleBypassCompare());
    // Match is on here through the compare, so switching it off breaks the pair the compare had
    // set.
    processor.setLevelMatchEnabled (false);
    EXPECT_FALSE (processor.bypassCompareActive());
    EXPECT_FALSE (processor.levelMatchEnabled());
    EXPECT_EQ (bypass->getValue(), 1.0f); // bypass stays as the compare left it

    // The next toggle starts a new comparison from Match off, and ends it there.
    EXPECT_TRUE (processor.toggleBypassCompare());
    EXPECT_TRUE (processor.levelMatchEnabled());
    EXPECT_FALSE (processor.toggleBypassCompare());
    EXPECT_FALSE (processor.levelMatchEnabled());
    EXPECT_EQ (bypass->getValue(), 0.0f);
}

TEST (AudioPath, MatchLevelsALouderEffectToTheInput)
{
    StandInEffect processor (Kind::gain, 0);
    // +6 dB is a factor of about 1.995, so the match has to settle near 1/1.995 = 0.501.
    processor.gain = std::pow (10.0f, 6.0f / 20.0f);
    processor.setLevelMatchEnabled (true);
    BlockRunner runner (processor, rate, 512);

    const int length = (int) rate * 12;
    std::vector<float> sine ((size_t) length);
    for (int i = 0; i < length; ++i)
        sine[(size_t) i] = 0.25f * std::sin (2.0f * pi * 1000.0f * (float) i / (float) rate);

    float publishedAfterHalfSecond = 0.0f;
    const auto out = runner.run ({ sine, sine }, 512, [&] (int start) {
        // 25600 samples, about 0.53 s. The position must be a multiple of the block size, or the
        // condition would never be met.
        if (start == 512 * 50)
            publishedAfterHalfSecond = processor.loudnessMatch().publishedGainDb.load();
    });

    EXPECT_LT (publishedAfterHalfSecond, 0.0f);
    EXPECT_NEAR (processor.loudnessMatch().getTargetGain(), std::pow (10.0, -6.0 / 20.0), 1e-4);
    EXPECT_NEAR (processor.loudnessMatch().publishedGainDb.load(), -6.0f, 0.02f);

    // The last second of output is as loud as the input.
    double in = 0.0, matched = 0.0;
    // Leaves out the first 11 seconds, in which the gain may still be moving.
    for (int i = length - (int) rate; i < length; ++i)
    {
        in += (double) sine[(size_t) i] * sine[(size_t) i];
        matched += (double) out[0][(size_t) i] * out[0][(size_t) i];
    }
    EXPECT_NEAR (10.0 * std::log10 (matched / in), 0.0, 0.02);
}

//==============================================================================
TEST (AudioPath, NoAllocationUpToThePreparedBlockSize)
{
    StandInEffect processor (Kind::delay, 64);
    BlockRunner runner (processor, rate, 512);
    processor.inputAnalyzer().enabled = true;
    processor.outputAnalyzer().enabled = true;
    processor.setLevelMatchEnabled (true);

    juce::Random random (7);
    int allocations = 0;

    // The intervals 23, 31, 17 and 53 are primes, so the switches meet in changing combinations;
    // in block 0 all four act. Bypass goes on at 0, off at 23 and on again at 46.
    for (int block = 0; block < 400; ++block)
    {
        // Every switch of the path, flipped between blocks.
        if (block % 23 == 0)
            runner.setBypass (block % 46 == 0);
        if (block % 31 == 0)
            processor.setDeltaEnabled (! processor.deltaEnabled());
        if (block % 17 == 0)
            processor.requestLatency (random.nextInt (3000));
        if (block % 53 == 0)
            processor.reset();

        // Every fifth block has the full prepared size and the others 1 to 512 samples at random,
        // so the largest announced block is sure to occur.
        const int n = block % 5 == 0 ? 512 : 1 + random.nextInt (512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                runner.buffer.setSample (c, i, random.nextFloat() - 0.5f);

        // Created after the switches and the random input, so it counts processBlock() alone.
        velto::test::ScopedAllocationCounter counter;
        runner.processBlock (n);
        allocations += counter.count();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_GT (processor.bypassedCalls, 0);

    // A longer block than announced grows the dry buffers once, then never again.
    {
        velto::test::ScopedAllocationCounter counter;
        runner.processBlock (2048);
        // Growth can be demanded only where the counter sees malloc(); elsewhere a zero says
        // nothing.
        if (velto::test::ScopedAllocationCounter::countsMalloc) // JUCE's buffers grow with malloc
        {
            EXPECT_GT (counter.count(), 0);
        }
    }
    {
        velto::test::ScopedAllocationCounter counter;
        // The same size again must fit what the block before made room for.
        runner.processBlock (2048);
        EXPECT_EQ (counter.count(), 0);
    }
}

TEST (AudioPath, ConcurrentEditorSwitchesWhileProcessing)
{
    // The audio thread processes while the message thread flips every switch an editor has and
    // empties the meters and analyzer feeds, as a display would.
    constexpr int blocks = 3000, blockSize = 256;
    StandInEffect processor (Kind::gain, 0);
    processor.gain = 2.0f;
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
    processor.inputAnalyzer().enabled = true;

    std::atomic<bool> done { false };
    std::thread audio ([&] {
        // Buffer, MIDI and random source belong to this thread, so the processor and the done flag
        // are what the two threads share.
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (3);
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, random.nextFloat() - 0.5f);
            processor.processBlock (buffer, midi);
        }
        done = true;
    });

    long long counted[2] {};
    long long analyzed = 0;
    float gainDb = 0.0f;
    // take() removes what it returns, so the counts have to be added up over the whole run.
    const auto readDisplays = [&] {
        counted[0] += processor.inputMeter().take()[1].count;
        counted[1] += processor.outputMeter().take()[1].count;

        auto& fifo = processor.inputAnalyzer().fifo;
        int start1, size1, start2, size2;
        fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);
        analyzed += size1 + size2;
        fifo.finishedRead (size1 + size2);

        gainDb = std::min (gainDb, processor.loudnessMatch().publishedGainDb.load());
    };

    for (int step = 0; ! done; ++step)
    {
        if (step % 3 == 0)
            processor.setDeltaEnabled (! processor.deltaEnabled());
        if (step % 5 == 0)
            processor.toggleBypassCompare();
        if (step % 7 == 0)
            processor.setLevelMatchEnabled (! processor.levelMatchEnabled());
        if (step % 11 == 0)
            processor.reset();

        readDisplays();
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    audio.join();
    // Collects what the audio thread added between the last pass of the loop and its end.
    readDisplays();

    // 3000 blocks of 256 give 768000 samples on the checked channel, each counted once: a reset or
    // a reading in the middle of a block must not lose or double one.
    EXPECT_EQ (counted[0], (long long) blocks * blockSize);
    EXPECT_EQ (counted[1], (long long) blocks * blockSize);
    EXPECT_GT (analyzed, 0);
    EXPECT_LE (gainDb, 0.0f);
}
} // namespace
