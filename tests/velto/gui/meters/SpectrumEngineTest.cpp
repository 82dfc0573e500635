#include "velto/gui/meters/SpectrumEngine.h"
#include "support/AllocationCounter.h"
#include "velto/gui/meters/AnalyzerSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace
{
using velto::SpectrumEngine;

constexpr float sampleRate = 48000.0f;
constexpr int samplesPerFrame = 800;
constexpr float frameDt = 1.0f / 60.0f;

/** Feeds an engine frame by frame from a signal function of the sample index. */
struct Feeder
{
    SpectrumEngine engine;
    SpectrumEngine::Feel feel;
    std::vector<float> block = std::vector<float> (samplesPerFrame);
    long long index = 0;

    Feeder() { engine.setSpan (20.0f, 20000.0f, 300); }

    template <typename Signal> bool frame (Signal&& signal, int samples = samplesPerFrame)
    {
        for (int i = 0; i < samples; ++i)
            block[(size_t) i] = signal (index++);
        engine.write (block.data(), samples);
        return engine.advance (frameDt, sampleRate, feel);
    }

    bool silentFrame() { return engine.advance (frameDt, sampleRate, feel); }
};

auto sine (float hz, float amplitude)
{
    return [=] (long long n) {
        return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) n / sampleRate);
    };
}
} // namespace

TEST (SpectrumEngine, SineRefinesToItsFrequencyAndLevel)
{
    for (auto hz : { 1000.0f, 997.0f, 5000.0f })
    {
        Feeder f;
        for (int i = 0; i < 30; ++i)
            f.frame (sine (hz, 1.0f));

        const auto [peakHz, peakDb] = f.engine.refinePeak (hz * 0.9f, hz * 1.1f, sampleRate, false);
        EXPECT_NEAR (peakHz, hz, 0.5f);
        EXPECT_NEAR (peakDb, 0.0f, 0.1f) << hz;
    }
}

TEST (SpectrumEngine, WhiteNoiseReadsTheLevelTheWindowPredicts)
{
    Feeder f;
    juce::Random random (7);
    const float amplitude = 0.5f; // uniform in -0.5..0.5: variance 1/12
    for (int i = 0; i < 240; ++i)
        f.frame ([&] (long long) { return amplitude * (2.0f * random.nextFloat() - 1.0f); });

    // The window, written out here: 4-term Blackman-Harris.
    double sum = 0.0, sumSquares = 0.0;
    const int n = SpectrumEngine::fftSize;
    for (int i = 0; i < n; ++i)
    {
        const auto x = juce::MathConstants<double>::twoPi * i / (n - 1);
        const auto w = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2 * x) - 0.01168 * std::cos (3 * x);
        sum += w;
        sumSquares += w * w;
    }
    const auto variance = amplitude * amplitude / 3.0;
    const auto expected = 10.0 * std::log10 (variance * sumSquares * 4.0 / (sum * sum));

    const auto& power = f.engine.averagePower;
    const auto mean = std::accumulate (power.begin() + 100, power.begin() + 1900, 0.0) / 1800.0;
    EXPECT_NEAR (10.0 * std::log10 (mean), expected, 0.2);
}

TEST (SpectrumEngine, PointsCarryTheTiltAroundOneKilohertz)
{
    Feeder flat, tilted;
    flat.feel.slopeDbPerOct = 0.0f;
    tilted.feel.slopeDbPerOct = 4.5f;
    juce::Random a (3), b (3);
    for (int i = 0; i < 60; ++i)
    {
        flat.frame ([&] (long long) { return a.nextFloat() - 0.5f; });
        tilted.frame ([&] (long long) { return b.nextFloat() - 0.5f; });
    }

    // Point i is centred on 20 Hz x 1000^((i + 0.5) / 300); 10 kHz and 100 Hz lie within half a point.
    for (auto [hz, tilt] : { std::pair { 10000.0f, 14.95f }, std::pair { 100.0f, -14.95f } })
    {
        const auto i = (size_t) (300.0 * std::log (hz / 20.0) / std::log (1000.0));
        EXPECT_NEAR (tilted.engine.points[i] - flat.engine.points[i], tilt, 0.1f) << hz;
    }
}

TEST (SpectrumEngine, NoTransformBeforeTheFirstHop)
{
    Feeder f;
    EXPECT_FALSE (f.frame (sine (1000, 1.0f), 511));
    EXPECT_EQ (f.engine.presence, 1.0f);
    for (auto p : f.engine.points)
        ASSERT_EQ (p, SpectrumEngine::floorDb);

    EXPECT_TRUE (f.frame (sine (1000, 1.0f), 1));
    EXPECT_TRUE (f.engine.hasSpectrum);
}

TEST (SpectrumEngine, StopsFadesAndRestartsFromACleanRing)
{
    Feeder f;
    for (int i = 0; i < 30; ++i)
        f.frame (sine (1000, 1.0f));

    // Deliveries stop: within 0.12 s (no gap was seen) the trace turns stale and fades in 0.5 s.
    int frames = 0;
    while (! f.engine.stale)
    {
        f.silentFrame();
        ++frames;
    }
    EXPECT_EQ (frames, 8) << "0.133 s is the first frame past 0.12 s";

    // The points fall 150 dB/s meanwhile and are all at the floor when presence reaches 0 (0.5 s).
    frames = 1;
    while (f.engine.presence > 0.0f)
    {
        ASSERT_TRUE (f.silentFrame());
        ++frames;
    }
    EXPECT_NEAR (frames, 30, 1);
    for (auto p : f.engine.holdPoints)
        ASSERT_EQ (p, SpectrumEngine::floorDb);
    EXPECT_FALSE (f.silentFrame());

    // New samples restart from silence: only they remain in the ring.
    f.frame (sine (1000, 1.0f), 100);
    EXPECT_FALSE (f.engine.hasSpectrum);
    EXPECT_EQ (f.engine.samplesSinceTransform, 100);
    const auto nonZero = std::count_if (f.engine.ring.begin(), f.engine.ring.end(), [] (float v) { return v != 0.0f; });
    EXPECT_LE (nonZero, 100);
}

TEST (SpectrumEngine, SlowDeliveriesDoNotFade)
{
    Feeder f;
    // A host that delivers a block every 0.3 s (18 frames).
    for (int burst = 0; burst < 12; ++burst)
    {
        f.frame ([] (long long n) { return 0.5f * (float) std::sin ((double) n * 0.1); });
        for (int i = 0; i < 17; ++i)
        {
            f.silentFrame();
            if (burst > 2)
            {
                ASSERT_FALSE (f.engine.stale) << burst << " " << i;
            }
        }
    }
    EXPECT_NEAR (f.engine.longestGap, 0.3f, 0.05f);
}

TEST (SpectrumEngine, FramesAllocateNothingAfterPreparation)
{
    Feeder f;
    f.frame (sine (1000, 1.0f));

    velto::test::ScopedAllocationCounter counter;
    for (int i = 0; i < 20; ++i)
        f.frame (sine (1000, 1.0f));
    EXPECT_EQ (counter.count(), 0);
}

TEST (SpectrumEngine, RefineOverAFlatSpectrumTakesTheLowestBin)
{
    Feeder f;
    f.engine.hasSpectrum = true;
    std::fill (f.engine.averagePower.begin(), f.engine.averagePower.end(), 1.0f);
    const auto [hz, db] = f.engine.refinePeak (1000.0f, 2000.0f, sampleRate, false);
    EXPECT_FLOAT_EQ (hz, 85.0f * sampleRate / 4096.0f);
    EXPECT_FLOAT_EQ (db, 0.0f);

    SpectrumEngine empty;
    EXPECT_EQ (empty.refinePeak (1000.0f, 2000.0f, sampleRate, false), std::make_pair (0.0f, -140.0f));
}

TEST (AnalyzerSettings, SettersClampAndResetRestores)
{
    using S = velto::AnalyzerSettings;
    S::setRangeDb (-5.0f);
    EXPECT_EQ (S::rangeDb(), 0.0f);
    S::setRangeDb (500.0f);
    EXPECT_EQ (S::rangeDb(), 140.0f);
    S::setTiltDb (12.0f);
    EXPECT_EQ (S::tiltDb(), 9.0f);
    S::setTiltDb (-1.0f);
    EXPECT_EQ (S::tiltDb(), 0.0f);
    S::setView (S::View::off);
    S::setSpeed (S::Speed::fast);
    S::setFrozen (true);

    S::reset();
    EXPECT_EQ (S::view(), S::View::prePost);
    EXPECT_EQ (S::speed(), S::Speed::medium);
    EXPECT_FALSE (S::frozen());
    EXPECT_EQ (S::rangeDb(), 0.0f);
    EXPECT_EQ (S::tiltDb(), 4.5f);

    const auto slow = S::feel (S::Speed::slow);
    EXPECT_EQ (slow.averageMs, 110.0f);
    EXPECT_EQ (slow.releaseMs, 650.0f);
    EXPECT_EQ (slow.smoothingOct, 0.125f);
    EXPECT_EQ (slow.slopeDbPerOct, 4.5f);
    EXPECT_EQ (S::feel (static_cast<S::Speed> (7)).averageMs, 50.0f) << "unknown speeds are medium";
}
