#include "velto/dsp/LoudnessMeter.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace
{
using velto::LoudnessMeter;
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

struct Segment
{
    double dbfs; // peak level of the sine
    double seconds;
    std::optional<double> rampTo {}; // level at the end of a ramp that is linear in dB
};

/**
    Streams a sine through a meter in small chunks, generated as it goes, so that a long
    reference signal never has to exist in memory. The phase runs on across calls.
*/
class SineFeeder
{
public:
    SineFeeder (LoudnessMeter& m, double rate, int channels = 2, double hz = 1000.0, double startPhase = 0.0)
        : meter (m), sampleRate (rate), frequency (hz), phase (startPhase), chunk (channels, chunkSize)
    {
    }

    void feed (double dbfs, double seconds) { feedSamples (dbfs, (long long) std::llround (seconds * sampleRate)); }

    void feedSamples (double dbfs, long long count) { feedSamples (dbfs, dbfs, count); }

    /** A level ramp, linear in dB, from the first sample to the last. */
    void feedSamples (double fromDbfs, double toDbfs, long long count)
    {
        double amplitude = std::pow (10.0, fromDbfs / 20.0);
        const double ratio = count > 1 ? std::pow (10.0, (toDbfs - fromDbfs) / 20.0 / (double) (count - 1)) : 1.0;

        while (count > 0)
        {
            const int n = (int) std::min<long long> (count, chunkSize);
            chunk.setSize (chunk.getNumChannels(), n, false, false, true);

            for (int i = 0; i < n; ++i)
            {
                const auto x =
                    (float) (amplitude * std::sin (twoPi * frequency * (double) position++ / sampleRate + phase));
                for (int c = 0; c < chunk.getNumChannels(); ++c)
                    chunk.setSample (c, i, x);
                samplePeak = std::max (samplePeak, std::abs (x));
                amplitude *= ratio;
            }

            meter.process (chunk);
            count -= n;
        }
    }

    void feed (const std::vector<Segment>& segments)
    {
        for (const auto& s : segments)
            feedSamples (s.dbfs, s.rampTo.value_or (s.dbfs), (long long) std::llround (s.seconds * sampleRate));
    }

    float samplePeak = 0.0f;

private:
    // Not a divisor of the 100 ms step at any rate tested, so steps end inside chunks.
    static constexpr int chunkSize = 384;

    LoudnessMeter& meter;
    double sampleRate, frequency, phase;
    long long position = 0;
    juce::AudioBuffer<float> chunk;
};

void expectNoSignal (const LoudnessMeter& meter)
{
    EXPECT_EQ (meter.momentary.load(), -120.0f);
    EXPECT_EQ (meter.shortTerm.load(), -120.0f);
    EXPECT_EQ (meter.integrated.load(), -120.0f);
    EXPECT_EQ (meter.momentaryMax.load(), -120.0f);
    EXPECT_EQ (meter.truePeakMax.load(), -120.0f);
    EXPECT_EQ (meter.loudnessRange.load(), 0.0f);
}

//==============================================================================
// The EBU Tech 3341 and 3342 signals, 1 kHz stereo sines, with their expected readings.

struct Reading
{
    double value, tolerance;
};

struct ReferenceCase
{
    const char* name;
    std::vector<Segment> signal;
    std::optional<Reading> momentary, shortTerm, integrated, momentaryMax, range;
};

const std::vector<ReferenceCase>& referenceCases()
{
    static const std::vector<ReferenceCase> cases {
        { "Sine23", { { -23, 20 } }, Reading { -23, 0.1 }, Reading { -23, 0.1 }, Reading { -23, 0.1 }, {}, {} },
        { "Sine33", { { -33, 20 } }, Reading { -33, 0.1 }, Reading { -33, 0.1 }, Reading { -33, 0.1 }, {}, {} },
        { "RelativeGate", { { -36, 10 }, { -23, 60 }, { -36, 10 } }, {}, {}, Reading { -23, 0.1 }, {}, {} },
        { "AbsoluteAndRelativeGate",
          { { -72, 10 }, { -36, 10 }, { -23, 60 }, { -36, 10 }, { -72, 10 } },
          {},
          {},
          Reading { -23, 0.1 },
          {},
          {} },
        { "LevelSteps",
          { { -26, 20 }, { -20, 20.1 }, { -26, 20 } },
          Reading { -26, 0.1 },
          {},
          Reading { -23, 0.1 },
          Reading { -20, 0.1 },
          {} },
        { "Range10", { { -20, 20 }, { -30, 20 } }, {}, {}, {}, {}, Reading { 10, 1 } },
        { "Range5", { { -20, 20 }, { -15, 20 } }, {}, {}, {}, {}, Reading { 5, 1 } },
        { "Range20", { { -40, 20 }, { -20, 20 } }, {}, {}, {}, {}, Reading { 20, 1 } },
        { "Range15",
          { { -50, 20 }, { -35, 20 }, { -20, 20 }, { -35, 20 }, { -50, 20 } },
          {},
          {},
          {},
          {},
          Reading { 15, 1 } },
        // A ramp of 1/3 dB per second: 601 short-term values evenly spread, whose 10th and
        // 95th percentiles (nearest rank) lie 510 values, 51 s or 17 LU, apart.
        { "RangeOfARamp", { { -40, 63, -19 } }, {}, {}, {}, {}, Reading { 17, 0.15 } },
        // Values under -70 LUFS never enter the range (else it would read 20): of the rise
        // only the values above -70 count, and its 10th percentile lies near -61.3.
        { "RangeAboveAbsoluteGate", { { -80, 20 }, { -60, 20 } }, {}, {}, {}, {}, Reading { 1.3, 0.3 } },
        // Edges of the histograms: just inside and outside the absolute gate, and above +10 LUFS.
        { "JustAboveAbsoluteGate", { { -69, 5 } }, Reading { -69, 0.1 }, {}, Reading { -69, 0.1 }, {}, {} },
        { "BelowAbsoluteGate", { { -71, 5 } }, Reading { -71, 0.1 }, {}, Reading { -120, 0 }, {}, Reading { 0, 0 } },
        { "AboveTheTopBin", { { 12, 5 } }, Reading { 12, 0.1 }, Reading { 12, 0.1 }, Reading { 12, 0.1 }, {}, {} },
    };
    return cases;
}

class LoudnessReference : public ::testing::TestWithParam<std::tuple<double, size_t>>
{
};

TEST_P (LoudnessReference, ReadsTheExpectedValues)
{
    const auto [rate, index] = GetParam();
    const auto& c = referenceCases()[index];

    LoudnessMeter meter;
    meter.prepare (rate);
    SineFeeder (meter, rate).feed (c.signal);

    const auto check = [] (const char* what, const std::optional<Reading>& expected, float actual) {
        if (expected)
        {
            EXPECT_NEAR (actual, expected->value, expected->tolerance) << what;
        }
    };

    check ("momentary", c.momentary, meter.momentary);
    check ("short-term", c.shortTerm, meter.shortTerm);
    check ("integrated", c.integrated, meter.integrated);
    check ("maximum momentary", c.momentaryMax, meter.momentaryMax);
    check ("loudness range", c.range, meter.loudnessRange);
}

INSTANTIATE_TEST_SUITE_P (Signals, LoudnessReference,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0, 96000.0),
                                              ::testing::Range (size_t { 0 }, referenceCases().size())),
                          [] (const auto& info) {
                              return std::string (referenceCases()[std::get<1> (info.param)].name) + "_at"
                                  + std::to_string ((int) std::get<0> (info.param));
                          });

//==============================================================================
class LoudnessAtRate : public ::testing::TestWithParam<double>
{
};

TEST_P (LoudnessAtRate, MonoReadsLikeTheSameSignalOnBothChannels)
{
    const double rate = GetParam();
    LoudnessMeter mono, stereo;
    mono.prepare (rate);
    stereo.prepare (rate);

    const std::vector<Segment> signal { { -23, 4 }, { -30, 4 } };
    SineFeeder (mono, rate, 1).feed (signal);
    SineFeeder (stereo, rate, 2).feed (signal);

    EXPECT_NEAR (mono.integrated.load(), -25.2, 0.3); // energy mean of -23 and -30
    EXPECT_NEAR (mono.momentary.load(), -30.0, 0.1);

    for (auto reading : { &LoudnessMeter::momentary, &LoudnessMeter::shortTerm, &LoudnessMeter::integrated,
                          &LoudnessMeter::momentaryMax, &LoudnessMeter::loudnessRange, &LoudnessMeter::truePeakMax })
        EXPECT_NEAR ((mono.*reading).load(), (stereo.*reading).load(), 1e-4);
}

TEST_P (LoudnessAtRate, WindowsLastFourHundredMillisecondsAndThreeSeconds)
{
    // After a drop from -20 to -40 dBFS each window still holds the loud tail until exactly
    // its own length has passed.
    const double rate = GetParam();
    LoudnessMeter meter;
    meter.prepare (rate);
    SineFeeder feeder (meter, rate);
    feeder.feed (-20, 4);

    const auto mix = [] (int loudSteps, int windowSteps) {
        return 10.0 * std::log10 ((loudSteps * 1e-2 + (windowSteps - loudSteps) * 1e-4) / windowSteps);
    };

    feeder.feed (-40, 0.3);
    EXPECT_NEAR (meter.momentary.load(), mix (1, 4), 0.05);
    feeder.feed (-40, 0.1);
    EXPECT_NEAR (meter.momentary.load(), -40.0, 0.05);

    feeder.feed (-40, 2.5);
    EXPECT_NEAR (meter.shortTerm.load(), mix (1, 30), 0.05);
    feeder.feed (-40, 0.1);
    EXPECT_NEAR (meter.shortTerm.load(), -40.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P (Rates, LoudnessAtRate, ::testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& info) { return "at" + std::to_string ((int) info.param); });

//==============================================================================
// Sines whose samples miss their crests: the held true peak must find the real amplitude.

struct TruePeakCase
{
    const char* name;
    double cyclesPerSample, phaseDegrees, amplitude;
    double sampleShortfallDb; // how far the largest sample lies below the crest
};

const TruePeakCase truePeakCases[] {
    { "QuarterRateSamplesAtHalf", 0.25, 45.0, std::sqrt (0.5), 3.01 },
    { "QuarterRateFullScale", 0.25, 45.0, 1.0, 3.01 },
    { "NearNyquist", 0.45, 9.0, 0.5, 0.10 },
    { "SixthRate", 1.0 / 6.0, 0.0, 0.9, 1.24 },
    { "EighthRate", 0.125, 22.5, 0.8, 0.68 },
};

class TruePeakReading : public ::testing::TestWithParam<std::tuple<double, size_t>>
{
};

TEST_P (TruePeakReading, FindsTheAnalyticAmplitude)
{
    const auto [rate, index] = GetParam();
    const auto& c = truePeakCases[index];

    LoudnessMeter meter;
    meter.prepare (rate);
    SineFeeder feeder (meter, rate, 2, c.cyclesPerSample * rate,
                       c.phaseDegrees * juce::MathConstants<double>::pi / 180.0);
    const double truth = 20.0 * std::log10 (c.amplitude);

    // The abrupt start of the sine is not band-limited and really does overshoot between
    // samples, so the hold is cleared once the interpolator only sees the steady tone.
    feeder.feed (truth, 0.05);
    meter.truePeakResetRequested = true;
    feeder.feed (truth, 0.5);

    // The signal really is an inter-sample case.
    EXPECT_LT (20.0 * std::log10 (feeder.samplePeak), truth - c.sampleShortfallDb + 0.01);
    EXPECT_LE (meter.truePeakMax.load(), truth + 0.2);
    EXPECT_GE (meter.truePeakMax.load(), truth - 0.4);
}

INSTANTIATE_TEST_SUITE_P (Sines, TruePeakReading,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0, 96000.0),
                                              ::testing::Range (size_t { 0 }, std::size (truePeakCases))),
                          [] (const auto& info) {
                              return std::string (truePeakCases[std::get<1> (info.param)].name) + "_at"
                                  + std::to_string ((int) std::get<0> (info.param));
                          });

//==============================================================================
// Behaviour of the measurement itself, at 48 kHz.

class LoudnessMeterAt48k : public ::testing::Test
{
protected:
    void SetUp() override { meter.prepare (rate); }

    static constexpr double rate = 48000.0;
    static constexpr int step = 4800;
    LoudnessMeter meter;
};

TEST_F (LoudnessMeterAt48k, SilenceReadsNoSignal)
{
    expectNoSignal (meter);

    juce::AudioBuffer<float> silence (2, 480);
    silence.clear();
    for (int i = 0; i < 500; ++i)
        meter.process (silence);

    expectNoSignal (meter);
}

TEST_F (LoudnessMeterAt48k, ShortTermGrowsFromFourStepsToThirty)
{
    // Each 100 ms step has a known level; a step holds exactly 100 periods of 1 kHz, so
    // its K-weighted energy is that of the steady sine (K-weighting adds 0.69 dB at 1 kHz,
    // which the -0.691 of the loudness formula takes back).
    const auto levelOf = [] (int k) { return k % 3 == 0 ? -20.0 : -30.0 - k % 7; };
    const auto meanLoudness = [&] (int last, int count) {
        double sum = 0.0;
        for (int k = last - count + 1; k <= last; ++k)
            sum += std::pow (10.0, levelOf (k) / 10.0);
        return 10.0 * std::log10 (sum / count);
    };

    SineFeeder feeder (meter, rate);

    for (int k = 0; k < 36; ++k)
    {
        feeder.feedSamples (levelOf (k), step);
        const int steps = k + 1;
        SCOPED_TRACE (steps);

        EXPECT_NEAR (meter.shortTerm.load(), meanLoudness (k, std::min (steps, steps < 30 ? 4 : 30)), 0.05);

        if (steps < 4)
            EXPECT_EQ (meter.momentary.load(), -120.0f);
        else
            EXPECT_NEAR (meter.momentary.load(), meanLoudness (k, 4), 0.05);
    }
}

TEST_F (LoudnessMeterAt48k, IntegratedReadsAfterFourSteps)
{
    SineFeeder feeder (meter, rate, 2, 997.0);

    feeder.feedSamples (-20, 3 * step);
    EXPECT_EQ (meter.integrated.load(), -120.0f);

    feeder.feedSamples (-20, step);
    EXPECT_NEAR (meter.momentary.load(), -20.0, 0.05);
    EXPECT_NEAR (meter.integrated.load(), -20.0, 0.05);
}

TEST_F (LoudnessMeterAt48k, BufferWithoutChannelsStillCountsTime)
{
    SineFeeder (meter, rate).feedSamples (-20, 3 * step);

    // One silent step that carries no channels at all.
    juce::AudioBuffer<float> empty (0, step);
    meter.process (empty);

    // Four steps, one of them silent: three quarters of the energy.
    EXPECT_NEAR (meter.momentary.load(), -20.0 + 10.0 * std::log10 (0.75), 0.05);
}

TEST_F (LoudnessMeterAt48k, LoudnessRangeWaitsForThreeSecondsOfSignal)
{
    SineFeeder feeder (meter, rate);
    feeder.feed (-40, 1.5);
    feeder.feed (-10, 1.6); // 31 steps: two short-term values so far

    EXPECT_EQ (meter.loudnessRange.load(), 0.0f);

    feeder.feed (-10, 1.0);
    feeder.feed (-40, 4.0);
    EXPECT_GT (meter.loudnessRange.load(), 1.0f);
}

TEST_F (LoudnessMeterAt48k, TruePeakHoldClearsOnRequest)
{
    SineFeeder feeder (meter, rate);
    feeder.feed (0, 0.2);
    feeder.feed (-200, 0.01); // silence, so the interpolator's history is quiet again
    EXPECT_NEAR (meter.truePeakMax.load(), 0.0, 0.1);

    feeder.feed (-12, 0.2);
    EXPECT_NEAR (meter.truePeakMax.load(), 0.0, 0.1) << "the hold keeps the larger peak";

    meter.truePeakResetRequested = true;
    feeder.feed (-12, 0.2);
    EXPECT_NEAR (meter.truePeakMax.load(), -12.0, 0.1);
    EXPECT_FALSE (meter.truePeakResetRequested.load());
    EXPECT_GT (meter.momentaryMax.load(), -6.0f) << "only the hold restarts";
}

TEST_F (LoudnessMeterAt48k, RestartRequestStartsAFreshMeasurement)
{
    SineFeeder feeder (meter, rate);
    feeder.feed (-23, 5);
    feeder.feed (-10, 0.5);
    feeder.feed (-23, 5);
    ASSERT_GT (meter.loudnessRange.load(), 0.0f);

    meter.truePeakResetRequested = true;
    meter.resetRequested = true;
    juce::AudioBuffer<float> nothing (2, 0);
    meter.process (nothing);

    expectNoSignal (meter);
    EXPECT_FALSE (meter.resetRequested.load());
    EXPECT_FALSE (meter.truePeakResetRequested.load());

    // Nothing of the earlier measurement remains in the gates, windows or hold.
    feeder.feed (-33, 5);
    EXPECT_NEAR (meter.integrated.load(), -33.0, 0.1);
    EXPECT_NEAR (meter.momentaryMax.load(), -33.0, 0.1);
    EXPECT_NEAR (meter.truePeakMax.load(), -33.0, 0.1);
    EXPECT_NEAR (meter.loudnessRange.load(), 0.0, 0.15);
}

TEST_F (LoudnessMeterAt48k, PrepareRestartsForTheNewRate)
{
    SineFeeder (meter, rate).feed (-23, 4);
    meter.prepare (96000.0);
    expectNoSignal (meter);

    // A 1 kHz tone reads its level again: the weighting and the step follow the rate.
    SineFeeder (meter, 96000.0).feed (-18, 4);
    EXPECT_NEAR (meter.integrated.load(), -18.0, 0.1);
    EXPECT_NEAR (meter.shortTerm.load(), -18.0, 0.1);
}

TEST_F (LoudnessMeterAt48k, ProcessNeverAllocates)
{
    juce::AudioBuffer<float> chunk (2, 512);
    for (int i = 0; i < chunk.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            chunk.setSample (c, i, 0.3f * (float) std::sin (0.05 * i));
    juce::AudioBuffer<float> mono (1, 512);
    mono.copyFrom (0, 0, chunk, 0, 0, 512);

    velto::test::ScopedAllocationCounter allocations;

    for (int i = 0; i < 400; ++i) // about 4 s: every window, gate and the range fill
    {
        if (i == 40)
            meter.resetRequested = true;
        if (i == 300)
            meter.truePeakResetRequested = true;
        meter.process (i % 5 == 0 ? mono : chunk);
    }

    EXPECT_EQ (allocations.count(), 0);
    EXPECT_GT (meter.integrated.load(), -70.0f);
}
} // namespace
