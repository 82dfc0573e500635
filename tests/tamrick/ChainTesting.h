#pragma once

// Helpers for whole-processor tests of the limiter chain: parameter settings, test signals,
// the latency the settings should give, and an independent band-limited peak measure.

#include "support/StandInEffects.h"
#include "tamrick/TamrickProcessor.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace tamrick::test
{
using Signal = std::vector<std::vector<float>>;
using Settings = std::vector<std::pair<juce::String, float>>;

constexpr double pi = 3.14159265358979323846;

/** Sets a parameter to a value in real units, as a host edit on the message thread would. */
inline void setParameter (TamrickProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts().getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline void apply (TamrickProcessor& processor, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        setParameter (processor, id, value);
}

/** The linear ceiling exactly as the chain computes it from dB. */
inline float linearCeiling (float db)
{
    return std::pow (10.0f, 0.05f * db);
}

//==============================================================================
/** The lookahead delay in base-rate samples: 1.5 x Lookahead, rounded in float, at least 2. */
inline int lookaheadDelay (double rate, float lookaheadMs)
{
    return std::max (2, (int) std::nearbyint ((float) rate * ((1.5f * lookaheadMs) * 0.001f)));
}

/** Whole base-rate delay of the post-clip low pass (8th-order Butterworth at 20 or 23.5 kHz) at stage k. */
inline int lowPassDelayBase (double rate, int stage)
{
    if (rate < 40000.0)
        return 0;

    const int factor = 1 << stage;
    const double cutoff = rate <= 50000.0 ? 20000.0 : 23500.0;
    const double w = 2.0 * pi * cutoff / (rate * factor);
    double groupDelay = 0.0;

    for (double twoQ : { 1.01959116, 1.20268978, 1.79995244, 5.1258309 })
    {
        const double alpha = std::sin (w) / twoQ;
        const double a0 = 1.0 + alpha, a1 = -2.0 * std::cos (w) / a0, a2 = (1.0 - alpha) / a0;
        groupDelay += 1.0 - (a1 + 2.0 * a2) / (1.0 + a1 + a2);
    }

    const double z = std::nearbyint (groupDelay);
    const int whole = z < 0.0 ? 1 : (int) std::min (z, 254.0) + 1;
    return (whole + factor - 1) / factor;
}

/** The latency the settings must give: lookahead, low pass, the oversampler's whole latency and the guard's 88. */
inline int expectedLatency (double rate, float lookaheadMs, int stage)
{
    // Whole up-and-down latencies of the 2x to 16x half-band cascades.
    constexpr int oversampler[] = { 0, 54, 68, 75, 78 };
    return lookaheadDelay (rate, lookaheadMs) + lowPassDelayBase (rate, stage) + oversampler[stage] + 88;
}

//==============================================================================
/** A processor prepared at a rate and block size, run the way a host runs it. */
struct Rig
{
    Rig (double rateToUse, int preparedBlockSize = 512, const Settings& settings = {})
        : rate (rateToUse), preparedBlock (preparedBlockSize)
    {
        apply (processor, settings);
        runner = std::make_unique<velto::test::BlockRunner> (processor, rate, preparedBlock);
    }

    /** Runs the signal through in host blocks; beforeBlock gets each block's first sample index. */
    Signal run (const Signal& input, int blockSize = 512, const std::function<void (int)>& beforeBlock = {})
    {
        return runner->run (input, blockSize, beforeBlock);
    }

    double rate;
    int preparedBlock;
    TamrickProcessor processor;
    std::unique_ptr<velto::test::BlockRunner> runner;
};

//==============================================================================
// Test signals: stereo, the two channels different.

inline Signal silence (int length)
{
    return Signal (2, std::vector<float> ((size_t) length, 0.0f));
}

inline Signal sine (double rate, double hz, float amplitude, int length, double phase = 0.0)
{
    Signal s = silence (length);

    for (int i = 0; i < length; ++i)
    {
        const auto x = (float) (amplitude * std::sin (2.0 * pi * hz * i / rate + phase));
        s[0][(size_t) i] = x;
        s[1][(size_t) i] = x;
    }

    return s;
}

/** Uniform noise in -amplitude .. amplitude, independent per channel. */
inline Signal noise (int length, float amplitude, juce::int64 seed = 7)
{
    juce::Random random (seed);
    Signal s = silence (length);

    for (auto& channel : s)
        for (auto& x : channel)
            x = amplitude * (2.0f * random.nextFloat() - 1.0f);

    return s;
}

/** Kick, snare and hat hits over a quiet noise bed, peaking at 1. */
inline Signal drums (double rate, int length, juce::int64 seed = 11)
{
    juce::Random random (seed);
    Signal s = silence (length);
    const double beat = 0.25;

    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        const double inBeat = std::fmod (t, beat);
        const int beatIndex = (int) (t / beat);
        const double kick = 0.9 * std::sin (2.0 * pi * (45.0 * inBeat + 2.0 * (1.0 - std::exp (-inBeat * 40.0))))
            * std::exp (-inBeat * 10.0);
        const double snare =
            beatIndex % 2 == 1 ? (0.7 * (2.0 * random.nextDouble() - 1.0)) * std::exp (-inBeat * 25.0) : 0.0;
        const double hat = 0.3 * (2.0 * random.nextDouble() - 1.0) * std::exp (-std::fmod (t, beat / 2) * 80.0);
        const double bed = 0.02 * (2.0 * random.nextDouble() - 1.0);

        s[0][(size_t) i] = (float) (kick + snare + hat + bed);
        s[1][(size_t) i] = (float) (kick + 0.6 * snare - 0.5 * hat + bed);
    }

    float peak = 0.0f;
    for (auto& channel : s)
        for (float x : channel)
            peak = std::max (peak, std::abs (x));

    for (auto& channel : s)
        for (auto& x : channel)
            x /= peak;

    return s;
}

//==============================================================================
/**
    Band-limited peak of a signal, measured independently of the code under test: a
    Kaiser-windowed sinc (beta 10, 128 taps) evaluated at 32 points per sample. Only points
    whose whole kernel lies inside the signal count, so the truncated ends add no ringing.
*/
class ReferencePeakMeter
{
public:
    static constexpr int points = 32;
    static constexpr int half = 64;

    ReferencePeakMeter()
    {
        const double beta = 10.0;
        kernels.resize ((size_t) points);

        for (int p = 0; p < points; ++p)
        {
            auto& k = kernels[(size_t) p];
            k.resize (2 * half);

            // Tap m multiplies x[n - half + 1 + m]; the point lies p / points after x[n].
            for (int m = 0; m < 2 * half; ++m)
            {
                const double d = (double) (m - half + 1) - (double) p / points;
                const double sinc = d == 0.0 ? 1.0 : std::sin (pi * d) / (pi * d);
                const double r = d / half;
                const double window = r * r < 1.0 ? besselI0 (beta * std::sqrt (1.0 - r * r)) / besselI0 (beta) : 0.0;
                k[(size_t) m] = (float) (sinc * window);
            }
        }
    }

    /** The largest magnitude between samples first and last (both inside the signal). */
    double peak (const std::vector<float>& x, size_t first = 0, size_t last = (size_t) -1) const
    {
        const auto begin = std::max (first, (size_t) half);
        const auto end = std::min (last, x.size() >= (size_t) half ? x.size() - (size_t) half : 0);
        double best = 0.0;
        constexpr size_t tile = 512;
        std::vector<float> acc (tile);

        for (size_t start = begin; start < end; start += tile)
        {
            const size_t count = std::min (tile, end - start);

            for (const auto& k : kernels)
            {
                std::fill (acc.begin(), acc.begin() + (std::ptrdiff_t) count, 0.0f);

                for (int m = 0; m < 2 * half; ++m)
                {
                    const float tap = k[(size_t) m];
                    const float* in = x.data() + start - half + 1 + m;

                    for (size_t i = 0; i < count; ++i)
                        acc[i] += tap * in[i];
                }

                for (size_t i = 0; i < count; ++i)
                    best = std::max (best, (double) std::abs (acc[i]));
            }
        }

        return best;
    }

private:
    static double besselI0 (double v)
    {
        double sum = 1.0, term = 1.0;

        for (int k = 1; k < 50; ++k)
        {
            term *= (v / 2.0) / k;
            sum += term * term;
        }

        return sum;
    }

    std::vector<std::vector<float>> kernels;
};

inline double toDb (double linear)
{
    return 20.0 * std::log10 (std::max (linear, 1e-12));
}

inline float samplePeak (const Signal& s, size_t first = 0)
{
    float peak = 0.0f;

    for (const auto& channel : s)
        for (size_t i = first; i < channel.size(); ++i)
            peak = std::max (peak, std::abs (channel[i]));

    return peak;
}
} // namespace tamrick::test
