/*
 * Feeds synthetic dry and effect signals through LoudnessMatch and checks the gain it aims for,
 * the gain it applies and the samples it leaves behind. A signal is a pure function of channel and
 * absolute sample index, so Feeder can cut one stream into blocks of different sizes and a test
 * can recompute the input behind an output sample. The tests prepare the match first, then run the
 * feeder, then read the getters; later runs continue at the stored position, so state built up by
 * one run carries into the next. Expected values come from closed formulas: level differences, the
 * weighting's response and an exponential glide.
 */
#include "velto/plugin/LoudnessMatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>

namespace
{
using velto::LoudnessMatch;

constexpr double twoPi = 2.0 * 3.141592653589793;

// Takes an amplitude ratio, not a power: 0.5012 gives about -6 dB. Zero gives minus infinity, so
// callers pass gains above zero.
double db (double gain)
{
    return 20.0 * std::log10 (gain);
}

/** A signal as a function of (channel, sample index). */
using Signal = std::function<float (int, juce::int64)>;

// The channel number is added as a phase in radians, so channels carry different samples at the
// same level. The index is absolute, which keeps the phase continuous across blocks and runs.
Signal sine (double frequency, double amplitude, double sampleRate)
{
    return [=] (int channel, juce::int64 i) {
        return (float) (amplitude * std::sin (twoPi * frequency * (double) i / sampleRate + channel));
    };
}

// Holds its own copy of the source signal, so the result may outlive the argument. 6 dB gives a
// factor of about 1.995.
Signal scaled (Signal s, double gainDb)
{
    const auto g = (float) std::pow (10.0, gainDb / 20.0);
    return [=] (int c, juce::int64 i) { return s (c, i) * g; };
}

/**
    Feeds dry and effect signals through the match in blocks and keeps the matched output of
    the last block. Runs from the position where the previous call stopped.
*/
struct Feeder
{
    LoudnessMatch& match;
    int numChannels = 2;
    int blockSize = 480;
    juce::int64 position = 0;
    // Three channels, so that one lies past the two that are measured; numChannels limits what the
    // match is told, not what is filled. The capacity of 4800 samples is the upper bound for
    // blockSize.
    juce::AudioBuffer<float> dry { 3, 4800 }, output { 3, 4800 };

    void run (const Signal& drySignal, const Signal& wetSignal, juce::int64 numSamples, bool enabled,
              const std::function<void (juce::int64)>& afterBlock = {})
    {
        for (juce::int64 done = 0; done < numSamples;)
        {
            const int n = (int) std::min<juce::int64> (blockSize, numSamples - done);
            for (int c = 0; c < dry.getNumChannels(); ++c)
                for (int i = 0; i < n; ++i)
                {
                    dry.setSample (c, i, drySignal (c, position + i));
                    output.setSample (c, i, wetSignal (c, position + i));
                }

            // Works in place: output holds the effect's signal before the call and the matched one
            // after it. The position moves on before the callback, which therefore receives the
            // number of samples processed so far.
            match.process (dry, output, numChannels, n, enabled);
            position += n;
            done += n;

            if (afterBlock)
                afterBlock (position);
        }
    }
};

TEST (LoudnessMatch, TargetLevelsTheEffectToTheDrySignal)
{
    // The target is the negated level difference, held within 24 dB either way: 30 dB louder asks
    // for -30 and gets -24. At 100 Hz the weighting affects both sides alike and cancels out.
    const struct
    {
        const char* what;
        double frequency, effectDb, targetDb;
    } cases[] = {
        { "1 kHz, 6 dB louder", 1000.0, 6.0, -6.0 },         { "100 Hz, 6 dB louder", 100.0, 6.0, -6.0 },
        { "1 kHz, 3 dB quieter", 1000.0, -3.0, 3.0 },        { "30 dB louder is clamped", 1000.0, 30.0, -24.0 },
        { "30 dB quieter is clamped", 1000.0, -30.0, 24.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LoudnessMatch match;
        match.prepare (48000.0);
        Feeder feeder { match };
        const auto dry = sine (c.frequency, 0.1, 48000.0);
        feeder.run (dry, scaled (dry, c.effectDb), 48000, true);

        EXPECT_NEAR (db (match.getTargetGain()), c.targetDb, 0.005);
    }
}

/** Magnitude in dB of the K-weighting at f, from the published 48 kHz coefficients. */
double publishedKWeightingDb (double f)
{
    // Stands for a delay of one sample at frequency f, so the polynomials in each stage are
    // written in rising powers of the delay.
    const auto z = std::polar (1.0, -twoPi * f / 48000.0);
    const auto stage = [&] (double b0, double b1, double b2, double a1, double a2) {
        return (b0 + b1 * z + b2 * z * z) / (1.0 + a1 * z + a2 * z * z);
    };

    const auto shelf =
        stage (1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585);
    const auto highPass = stage (1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621);
    // The two stages run in series, so their complex responses multiply before the magnitude is
    // taken.
    return 20.0 * std::log10 (std::abs (shelf * highPass));
}

TEST (LoudnessMatch, MeasuresThroughTheKWeighting)
{
    // Equal sine levels at different frequencies differ by the weighting's response.
    const struct
    {
        double dryHz, effectHz;
    } cases[] = { { 1000.0, 10000.0 }, { 1000.0, 60.0 }, { 200.0, 4000.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.effectHz);
        LoudnessMatch match;
        match.prepare (48000.0);
        Feeder feeder { match };
        // Four seconds outlast the three-second window, so the filters' start-up has left the
        // measurement. With equal amplitudes the target is the dry frequency's weighting minus the
        // effect's.
        feeder.run (sine (c.dryHz, 0.1, 48000.0), sine (c.effectHz, 0.1, 48000.0), 4 * 48000, true);

        EXPECT_NEAR (db (match.getTargetGain()), publishedKWeightingDb (c.dryHz) - publishedKWeightingDb (c.effectHz),
                     0.01);
    }
}

TEST (LoudnessMatch, FirstTargetComesAfterFiveBlocksOf100ms)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        LoudnessMatch match;
        match.prepare (rate);
        const int blockLength = (int) rate / 10;
        EXPECT_EQ (match.getBlockLength(), blockLength);

        Feeder feeder { match };
        // One sample per call makes the callback run after each sample, which pins the first
        // change to an exact position: 22050 at 44.1 kHz, 24000 at 48 kHz.
        feeder.blockSize = 1;
        const auto dry = sine (1000.0, 0.1, rate);
        juce::int64 firstChange = -1;
        feeder.run (dry, scaled (dry, 6.0), 6 * blockLength, true, [&] (juce::int64 position) {
            if (firstChange < 0 && match.getTargetGain() != 1.0)
                firstChange = position;
        });

        EXPECT_EQ (firstChange, 5 * blockLength);
    }
}

TEST (LoudnessMatch, GainGlidesWithA1point5SecondTimeConstant)
{
    LoudnessMatch match;
    match.prepare (48000.0);
    Feeder feeder { match };
    const auto dry = sine (1000.0, 0.1, 48000.0);
    const auto wet = scaled (dry, 6.0);

    feeder.run (dry, wet, 5 * 4800, true);
    const double target = match.getTargetGain();
    EXPECT_NEAR (match.getAppliedGain(), 1.0, 1e-5); // the first target has just been set
    EXPECT_NEAR (match.publishedGainDb.load(), 0.0f, 1e-4f);

    // One time constant leaves exp(-1) = 0.368 of the distance. From 1.0 towards about 0.501 that
    // is 0.501 + 0.499 x 0.368 = 0.685, or -3.29 dB. The level ratio is constant, so the target
    // read earlier still holds.
    feeder.run (dry, wet, 72000, true); // 1.5 s
    const double expected = target + (1.0 - target) * std::exp (-1.0);
    EXPECT_NEAR (match.getAppliedGain(), expected, 1e-4);
    EXPECT_NEAR (match.publishedGainDb.load(), db (expected), 1e-3);

    // The output is the effect's output times the applied gain.
    const int last = feeder.blockSize - 1;
    // The getter reports the gain reached at the end of the block, so the last sample is the one
    // to compare.
    EXPECT_NEAR (feeder.output.getSample (0, last), wet (0, feeder.position - 1) * (float) match.getAppliedGain(),
                 1e-6);
}

TEST (LoudnessMatch, QuietWindowFreezesTheTarget)
{
    const struct
    {
        const char* what;
        double dryAmplitude, wetAmplitude;
    } cases[] = {
        { "dry silent", 0.0, 0.2 },
        { "effect silent", 0.2, 0.0 },
        { "dry below -70 LUFS", 0.0001, 0.2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto quietDry = sine (1000.0, c.dryAmplitude, 48000.0);
        const auto quietWet = sine (1000.0, c.wetAmplitude, 48000.0);

        {
            // Quiet from the start: no target ever.
            LoudnessMatch match;
            match.prepare (48000.0);
            Feeder feeder { match };
            feeder.run (quietDry, quietWet, 2 * 48000, true);
            EXPECT_EQ (match.getTargetGain(), 1.0);
        }
        {
            // Quiet after a measured stretch: the target moves while loud blocks remain in the
            // three-second window, and stays once the window is below the gate.
            LoudnessMatch match;
            match.prepare (48000.0);
            Feeder feeder { match };
            const auto dry = sine (1000.0, 0.1, 48000.0);
            feeder.run (dry, scaled (dry, 6.0), 48000, true);
            // Four quiet seconds push the loud blocks out of the window; the next four must then
            // leave the target bit for bit the same.
            feeder.run (quietDry, quietWet, 4 * 48000, true);
            const double frozen = match.getTargetGain();

            feeder.run (quietDry, quietWet, 4 * 48000, true);
            EXPECT_EQ (match.getTargetGain(), frozen);
        }
    }
}

TEST (LoudnessMatch, SwitchedOffItGlidesBackAndThenLeavesTheOutputAlone)
{
    LoudnessMatch match;
    match.prepare (48000.0);
    Feeder feeder { match };
    const auto dry = sine (1000.0, 0.1, 48000.0);
    const auto wet = scaled (dry, 6.0);
    feeder.run (dry, wet, 10 * 48000, true);
    EXPECT_NEAR (match.publishedGainDb.load(), -6.0f, 0.05f);

    // The target jumps to unity at once while the applied gain follows slowly: from about 0.501,
    // one second gives 1 - 0.499 x exp(-1 / 1.5) = 0.74.
    feeder.run (dry, wet, 48000, false);
    EXPECT_EQ (match.getTargetGain(), 1.0);
    EXPECT_GT (match.getAppliedGain(), 0.6);
    EXPECT_LT (match.getAppliedGain(), 1.0);

    // Gliding on until within 0.00001 of unity (about 20 s), then untouched.
    feeder.run (dry, wet, 30 * 48000, false);
    EXPECT_EQ (match.getAppliedGain(), 1.0);
    EXPECT_EQ (match.publishedGainDb.load(), 0.0f);
    // Exact equality holds only if the gain has landed on 1.0 itself instead of creeping towards
    // it.
    for (int i = 0; i < feeder.blockSize; ++i)
        EXPECT_EQ (feeder.output.getSample (0, i), wet (0, feeder.position - feeder.blockSize + i));
}

TEST (LoudnessMatch, SwitchingOnAgainStartsAFreshMeasurement)
{
    LoudnessMatch match;
    match.prepare (48000.0);
    Feeder feeder { match };
    // Equals the 100 ms measuring length at 48 kHz, so one call is one measured block and the
    // counts below can be read as blocks.
    feeder.blockSize = 4800;
    const auto dry = sine (1000.0, 0.1, 48000.0);

    // Three seconds of an effect 6 dB quieter fill the window; off resets the target to unity.
    feeder.run (dry, scaled (dry, -6.0), 3 * 48000, true);
    feeder.run (dry, dry, 4800, false);
    EXPECT_EQ (match.getTargetGain(), 1.0);

    // Back on with a louder effect: the old window is gone, so four blocks give no target yet.
    feeder.run (dry, scaled (dry, 6.0), 4 * 4800, true);
    EXPECT_EQ (match.getTargetGain(), 1.0);
    feeder.run (dry, scaled (dry, 6.0), 4800, true);
    EXPECT_NEAR (db (match.getTargetGain()), -6.0, 0.01);
}

TEST (LoudnessMatch, OnlyTheFirstTwoChannelsAreMeasuredAndScaled)
{
    for (int channels : { 1, 3 })
    {
        SCOPED_TRACE (channels);
        LoudnessMatch match;
        match.prepare (48000.0);
        Feeder feeder { match };
        feeder.numChannels = channels;
        const auto dry = sine (1000.0, 0.1, 48000.0);
        const auto wet = scaled (dry, 6.0);
        feeder.run (dry, wet, 3 * 48000, true);

        EXPECT_NEAR (db (match.getTargetGain()), -6.0, 0.01);

        // Channels past the measured ones keep the effect's output as it was.
        const int last = feeder.blockSize - 1;
        const auto p = feeder.position - 1;
        EXPECT_NE (feeder.output.getSample (0, last), wet (0, p));
        EXPECT_EQ (feeder.output.getSample (2, last), wet (2, p));
        // With one channel the right side must pass unchanged, so the comparison is false; with
        // three it is scaled and differs.
        EXPECT_EQ (feeder.output.getSample (1, last) != wet (1, p), channels > 1);
    }
}
} // namespace
