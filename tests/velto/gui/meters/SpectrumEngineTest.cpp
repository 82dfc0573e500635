/*
 * Checks the spectrum engine by feeding it generated signals one display frame at a time and
 * reading its public state. The feeder writes a block and then advances the engine by one frame,
 * so a test controls both the samples and the passing of time. Level and tilt tests compare with
 * values derived by hand, while the quiet floor test compares each point with a second analysis in
 * double precision. The later tests cover bad samples, falling peaks, the first hop, stopped or
 * slow deliveries, allocation and flat input. The last test checks the clamps, defaults and speed
 * presets of the analyzer settings.
 */
#include "velto/gui/meters/SpectrumEngine.h"
#include "support/AllocationCounter.h"
#include "support/ComplexTransform.h"
#include "velto/gui/meters/AnalyzerSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

namespace
{
using velto::SpectrumEngine;

constexpr float sampleRate = 48000.0f;
// One frame of audio at 60 frames per second: 48000 / 60 = 800. It exceeds the 512-sample hop, so
// each full frame brings one transform.
constexpr int samplesPerFrame = 800;
constexpr float frameDt = 1.0f / 60.0f;

/** Feeds an engine frame by frame from a signal function of the sample index. */
struct Feeder
{
    SpectrumEngine engine;
    SpectrumEngine::Feel feel;
    std::vector<float> block = std::vector<float> (samplesPerFrame);
    // Runs on across frames and is not reset between them, so a sine keeps its phase from block to
    // block. A jump in phase would spread energy over the spectrum.
    long long index = 0;

    // The reference below repeats this span as its own constants, and several tests turn a
    // frequency into a point index with 300 points, so they must change together.
    Feeder() { engine.setSpan (20.0f, 20000.0f, 300); }

    // Writes before advancing, so the new samples count in this very frame. The block stays
    // readable afterwards, which lets a test pass the same samples to the reference. The count
    // must not exceed the block's 800 samples.
    template <typename Signal> bool frame (Signal&& signal, int samples = samplesPerFrame)
    {
        for (int i = 0; i < samples; ++i)
            block[(size_t) i] = signal (index++);
        engine.write (block.data(), samples);
        return engine.advance (frameDt, sampleRate, feel);
    }

    // Time passes but no samples arrive. This differs from a frame of zeros, which still counts as
    // a delivery and keeps the trace live.
    bool silentFrame() { return engine.advance (frameDt, sampleRate, feel); }
};

auto sine (float hz, float amplitude)
{
    return [=] (long long n) {
        // The phase is computed in double precision, because a float would lose accuracy as the
        // sample index grows.
        return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) n / sampleRate);
    };
}

/**
    The engine's analysis written out again in double precision, with every band mean summed
    bin by bin: the ring, the 4096-point Blackman-Harris transform once per frame, the power
    average, the band means or interpolations of the display points, the tilt and the
    ballistics. The engine must show what this shows.
*/
struct ReferenceSpectrum
{
    static constexpr int size = 4096, bins = size / 2 + 1;

    explicit ReferenceSpectrum (int numPoints) : points ((size_t) numPoints, -140.0)
    {
        for (int i = 0; i < size; ++i)
        {
            const auto x = juce::MathConstants<double>::twoPi * i / (size - 1);
            window[(size_t) i] =
                0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2 * x) - 0.01168 * std::cos (3 * x);
        }
        // A sine of amplitude A peaks at A times half the window sum, so 2 / sum makes a
        // full-scale sine read 1, or 0 dB.
        gain = 2.0 / std::accumulate (window.begin(), window.end(), 0.0);
    }

    void write (const float* samples, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            ring[(size_t) writeIndex] = samples[i];
            writeIndex = (writeIndex + 1) % size;
        }
        pending += count;
    }

    void frame (double dt, const SpectrumEngine::Feel& feel)
    {
        // However many samples are pending, one transform takes them all as a single hop. 800
        // samples give a hop time of 16.7 ms, not 512 samples' worth.
        if (pending >= 512)
        {
            transform ((double) pending / sampleRate, feel);
            pending = 0;
        }

        const auto n = (double) points.size();
        const auto binHz = sampleRate / size;
        const auto half = std::pow (2.0, feel.smoothingOct / 2.0);
        // The span 20 Hz to 20 kHz as a start and a ratio. It must equal the span the feeder sets.
        const auto minHz = 20.0, ratio = 1000.0;

        for (size_t i = 0; i < points.size(); ++i)
        {
            const auto fc = minHz * std::pow (ratio, ((double) i + 0.5) / n);
            // A band reaches half the smoothing width either side of its centre, but at least to
            // the edges of its own point, so that neighbouring points leave no bins out between
            // them.
            const auto upper = std::max (fc * half, minHz * std::pow (ratio, ((double) i + 1.0) / n)) / binHz;
            const auto lower = std::min (fc / half, minHz * std::pow (ratio, (double) i / n)) / binHz;
            const auto width = upper - lower;

            double power;
            // A band this narrow holds too few bins for a mean, so the point is interpolated
            // between two bins. With 1/12 octave smoothing the band is about 0.058 fc wide, and
            // 1.5 bins are 17.6 Hz, so the change comes near 304 Hz.
            if (width < 1.5)
            {
                // Stops one short of the last bin so that k + 1 is still a valid index.
                const auto pos = juce::jlimit (0.0, bins - 2.0, fc / binHz);
                const auto k = (size_t) pos;
                power = average[k] + (average[k + 1] - average[k]) * (pos - (double) k);
            }
            else
            {
                power =
                    bandSum (juce::jlimit (0.0, bins - 1.0, lower + 0.5), juce::jlimit (0.0, bins - 1.0, upper + 0.5))
                    / width;
            }

            // The power is limited to 1e-14, which is -140 dB, before the logarithm, so silence
            // gives a finite value. The tilt is added after that limit and is zero at 1 kHz.
            const auto target = std::max (-140.0, 10.0 * std::log10 (std::max (power, 1.0e-14)))
                + std::log2 (fc / 1000.0) * feel.slopeDbPerOct;
            // Rising points use the attack time and falling ones the release time. With a 20 ms
            // attack and a 1/60 s frame, k is about 0.43, so a point covers 57 percent of the
            // distance in one frame.
            const auto k = std::exp (-1000.0 * dt / (target > points[i] ? feel.attackMs : feel.releaseMs));
            points[i] += (1.0 - k) * (target - points[i]);
        }
    }

    std::vector<double> points;

private:
    // Hides the float constant of the same name, so the divisions in this struct are done in
    // double precision.
    static constexpr double sampleRate = 48000.0;

    // Blends one new power spectrum into the average. The ring is read from the write index, which
    // holds the oldest sample, so the window falls on the samples in time order.
    void transform (double hopTime, const SpectrumEngine::Feel& feel)
    {
        velto::test::Spectrum x ((size_t) size);
        for (int i = 0; i < size; ++i)
            x[(size_t) i] = ring[(size_t) ((writeIndex + i) % size)] * window[(size_t) i];
        velto::test::transform (x, false);

        // The first spectrum is taken whole, since blending it with the zeros in the average would
        // make the level creep up. Later the weight follows the hop time: 16.7 ms against a 50 ms
        // average keeps about 72 percent of the old value.
        const auto a = averaged ? std::exp (-1000.0 * hopTime / feel.averageMs) : 0.0;
        averaged = true;
        for (size_t k = 0; k < (size_t) bins; ++k)
            average[k] = std::norm (x[k] * gain) * (1.0 - a) + average[k] * a;
    }

    /** The power between two positions on the bins, bin k covering k - 0.5 .. k + 0.5, summed directly. */
    double bandSum (double from, double to) const
    {
        const auto k0 = (size_t) from, k1 = (size_t) to;
        // Adds the covered part of the last bin and takes off the part of the first bin before the
        // start; the loop then adds the first bin whole. From 3.25 to 5.5 gives 0.75 of bin 3, all
        // of bin 4 and half of bin 5. Both ends in one bin also work, as the loop then adds
        // nothing.
        double sum = average[k1] * (to - (double) k1) - average[k0] * (from - (double) k0);
        for (auto k = k0; k < k1; ++k)
            sum += average[k];
        return sum;
    }

    std::vector<double> ring = std::vector<double> ((size_t) size);
    std::vector<double> window = std::vector<double> ((size_t) size);
    std::vector<double> average = std::vector<double> ((size_t) bins);
    double gain = 1.0;
    int writeIndex = 0, pending = 0;
    bool averaged = false;
};
} // namespace

TEST (SpectrumEngine, SineRefinesToItsFrequencyAndLevel)
{
    // Bins are 11.72 Hz apart and none of these tones sits on a bin centre: 1000 Hz falls at bin
    // 85.33. Only interpolation between bins can meet the 0.5 Hz tolerance.
    for (auto hz : { 1000.0f, 997.0f, 5000.0f })
    {
        Feeder f;
        // 24000 samples, enough to fill the 4096-sample ring several times and let the average
        // settle.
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
    // Noise power in a bin is the variance times the sum of the squared window, scaled by the
    // squared gain (2 / sum)². With these numbers it comes to about -37.9 dB.
    const auto expected = 10.0 * std::log10 (variance * sumSquares * 4.0 / (sum * sum));

    const auto& power = f.engine.averagePower;
    // The mean over 1800 bins smooths out the scatter of single bins, and the range keeps clear of
    // both ends of the spectrum.
    const auto mean = std::accumulate (power.begin() + 100, power.begin() + 1900, 0.0) / 1800.0;
    EXPECT_NEAR (10.0 * std::log10 (mean), expected, 0.2);
}

TEST (SpectrumEngine, PointsCarryTheTiltAroundOneKilohertz)
{
    Feeder flat, tilted;
    flat.feel.slopeDbPerOct = 0.0f;
    tilted.feel.slopeDbPerOct = 4.5f;
    // Equal seeds give both engines the same noise, so the tilt is the only thing that can
    // separate their points.
    juce::Random a (3), b (3);
    for (int i = 0; i < 60; ++i)
    {
        flat.frame ([&] (long long) { return a.nextFloat() - 0.5f; });
        tilted.frame ([&] (long long) { return b.nextFloat() - 0.5f; });
    }

    // Point i is centred on 20 Hz x 1000^((i + 0.5) / 300); 10 kHz and 100 Hz lie within half a point.
    for (auto [hz, tilt] : { std::pair { 10000.0f, 14.95f }, std::pair { 100.0f, -14.95f } })
    {
        // 10 kHz gives 269.9, so point 269. The expected tilt is 4.5 x log2 (10) = 14.95 dB, and
        // half a point is worth about 0.075 dB, which the tolerance of 0.1 allows for.
        const auto i = (size_t) (300.0 * std::log (hz / 20.0) / std::log (1000.0));
        EXPECT_NEAR (tilted.engine.points[i] - flat.engine.points[i], tilt, 0.1f) << hz;
    }
}

TEST (SpectrumEngine, QuietFloorBesideALoudToneMatchesADoublePrecisionReference)
{
    // A white floor under a loud tone: the band means of the floor are small differences of
    // running sums that the tone made large. The floor alone is the control.
    const struct
    {
        float toneHz, toneDbfs, floorDbRms;
    } cases[] = {
        { 1000.0f, -0.1f, -60.0f },
        { 60.0f, -6.0f, -60.0f },
        { 60.0f, -6.0f, -50.0f },
        { 0.0f, -200.0f, -60.0f },
    };

    for (const auto& c : cases)
    {
        Feeder f;
        ReferenceSpectrum reference ((int) f.engine.points.size());
        juce::Random random (11);
        const auto tone = sine (c.toneHz, juce::Decibels::decibelsToGain (c.toneDbfs, -200.0f));
        const auto noise =
            juce::Decibels::decibelsToGain (c.floorDbRms) * std::sqrt (3.0f); // uniform: RMS = peak / sqrt 3

        for (int frame = 0; frame < 40; ++frame)
        {
            f.frame ([&] (long long n) { return tone (n) + noise * (2.0f * random.nextFloat() - 1.0f); });
            // Must follow the engine's frame, which fills the block. Drawing the noise again would
            // give other samples.
            reference.write (f.block.data(), samplesPerFrame);
            reference.frame (frameDt, f.feel);
        }

        // Looks for the point with the largest error, so a failure reports one point with its case
        // and not hundreds.
        int worst = 0;
        for (size_t i = 0; i < reference.points.size(); ++i)
            if (std::abs (f.engine.points[i] - reference.points[i])
                > std::abs (f.engine.points[(size_t) worst] - reference.points[(size_t) worst]))
                worst = (int) i;
        EXPECT_NEAR (f.engine.points[(size_t) worst], reference.points[(size_t) worst], 0.01)
            << c.toneHz << " Hz at " << c.toneDbfs << " dBFS over " << c.floorDbRms << " dB: point " << worst;
    }
}

TEST (SpectrumEngine, ANonFiniteSampleCountsAsSilence)
{
    for (auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        Feeder f;
        const auto tone = sine (1000.0f, 0.5f);
        for (int i = 0; i < 30; ++i)
            f.frame (tone);
        // Each block has 800 samples and starts at a multiple of 800, so exactly one sample in
        // this frame is replaced.
        f.frame ([&] (long long n) { return n % samplesPerFrame == 100 ? bad : tone (n); });

        // The bad sample leaves the ring after 4096 further samples. Had it reached a recursive
        // average, that average would stay non-finite, so a correct reading after this wait shows
        // it was kept out.
        for (int i = 0; i < 120; ++i) // 2 s
            f.frame (tone);

        const auto [hz, db] = f.engine.refinePeak (900.0f, 1100.0f, sampleRate, false);
        EXPECT_NEAR (hz, 1000.0f, 0.5f) << bad;
        // Half amplitude is 20 log10 (0.5) = -6.02 dB.
        EXPECT_NEAR (db, -6.02f, 0.1f) << bad;
        for (size_t i = 0; i < f.engine.points.size(); ++i)
            ASSERT_TRUE (std::isfinite (f.engine.points[i]) && std::isfinite (f.engine.holdPoints[i])) << i;
    }
}

TEST (SpectrumEngine, HoldPointsAndPeakPowerFallNineDbPerSecond)
{
    Feeder f;
    for (int i = 0; i < 30; ++i)
        f.frame (sine (1000.0f, 1.0f));

    // Silent samples keep the trace live while the average drops away under the held peaks;
    // after ten frames the tone has left the transform's window.
    const auto silence = [] (long long) { return 0.0f; };
    for (int i = 0; i < 10; ++i)
        f.frame (silence);

    // The tone is followed in two places: point 169 of the display and bin 85 of the transform.
    const auto point = (size_t) (300.0 * std::log (1000.0 / 20.0) / std::log (1000.0));
    const auto bin = (size_t) std::lround (1000.0 * SpectrumEngine::fftSize / sampleRate);
    const auto hold = f.engine.holdPoints[point];
    const auto peak = f.engine.peakPower[bin];

    for (int i = 0; i < 60; ++i) // 1 s: 60 hops of 800 samples
        f.frame (silence);

    EXPECT_NEAR (f.engine.holdPoints[point], hold - 9.0f, 0.01f);
    // The peak is stored as power, so the fall is read from a ratio: -9 dB is a factor of about
    // 0.126.
    EXPECT_NEAR (10.0f * std::log10 (f.engine.peakPower[bin] / peak), -9.0f, 0.01f);
    EXPECT_LT (f.engine.points[point], hold - 40.0f) << "the points themselves fell far faster";
}

TEST (SpectrumEngine, NoTransformBeforeTheFirstHop)
{
    Feeder f;
    // One sample short of the 512-sample hop, so the points must still be at the floor. The single
    // sample written below completes it.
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
        // No samples are written here, because even zeros would count as a delivery and keep the
        // trace from going stale.
        f.silentFrame();
        ++frames;
    }
    EXPECT_EQ (frames, 8) << "0.133 s is the first frame past 0.12 s";

    // The points fall 150 dB/s meanwhile and are all at the floor when presence reaches 0 (0.5 s).
    frames = 1;
    // The frame that turned the trace stale counts as the first of the fade, which is why the
    // count starts at 1. Half a second is 30 frames.
    while (f.engine.presence > 0.0f)
    {
        ASSERT_TRUE (f.silentFrame());
        ++frames;
    }
    EXPECT_NEAR (frames, 30, 1);
    for (auto p : f.engine.holdPoints)
        ASSERT_EQ (p, SpectrumEngine::floorDb);
    // With the fade complete, a further frame reports nothing left to show.
    EXPECT_FALSE (f.silentFrame());

    // New samples restart from silence: only they remain in the ring.
    f.frame (sine (1000, 1.0f), 100);
    EXPECT_FALSE (f.engine.hasSpectrum);
    EXPECT_EQ (f.engine.samplesSinceTransform, 100);
    const auto nonZero = std::count_if (f.engine.ring.begin(), f.engine.ring.end(), [] (float v) { return v != 0.0f; });
    // An upper bound and not an equality, since a sine sample may itself be zero.
    EXPECT_LE (nonZero, 100);
}

TEST (SpectrumEngine, SlowDeliveriesDoNotFade)
{
    Feeder f;
    // A host that delivers a block every 0.3 s (18 frames).
    for (int burst = 0; burst < 12; ++burst)
    {
        // One block and 17 empty frames make an 18-frame cycle, which is 0.3 s and far beyond the
        // 0.12 s that applies before a gap has been seen.
        f.frame ([] (long long n) { return 0.5f * (float) std::sin ((double) n * 0.1); });
        for (int i = 0; i < 17; ++i)
        {
            f.silentFrame();
            // The first three bursts let the engine learn the gap; it must hold the trace from
            // then on.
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
    // Runs before the counter exists, so what the first frame may set up is not counted.
    f.frame (sine (1000, 1.0f));

    velto::test::ScopedAllocationCounter counter;
    for (int i = 0; i < 20; ++i)
        f.frame (sine (1000, 1.0f));
    EXPECT_EQ (counter.count(), 0);
}

TEST (SpectrumEngine, RefineOverAFlatSpectrumTakesTheLowestBin)
{
    Feeder f;
    // Sets the state by hand, without samples, so that all bins are exactly equal.
    f.engine.hasSpectrum = true;
    std::fill (f.engine.averagePower.begin(), f.engine.averagePower.end(), 1.0f);
    const auto [hz, db] = f.engine.refinePeak (1000.0f, 2000.0f, sampleRate, false);
    // 1000 Hz lies at bin 85.33, so the search starts at bin 85, or 996.1 Hz. On a tie the first
    // bin wins, and equal neighbours leave its centre unshifted.
    EXPECT_FLOAT_EQ (hz, 85.0f * sampleRate / 4096.0f);
    EXPECT_FLOAT_EQ (db, 0.0f);

    SpectrumEngine empty;
    EXPECT_EQ (empty.refinePeak (1000.0f, 2000.0f, sampleRate, false), std::make_pair (0.0f, -140.0f));
}

TEST (AnalyzerSettings, SettersClampAndResetRestores)
{
    using S = velto::AnalyzerSettings;
    // Values outside a range end at its nearer limit: 0 to 140 dB for the range and 0 to 9 dB for
    // the tilt.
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

    // Each setting has been moved off its default by now, so a value that reset missed would show.
    // The settings are static and outlive the test, and this also puts them back.
    S::reset();
    EXPECT_EQ (S::view(), S::View::prePost);
    EXPECT_EQ (S::speed(), S::Speed::medium);
    EXPECT_FALSE (S::frozen());
    EXPECT_EQ (S::rangeDb(), 0.0f);
    EXPECT_EQ (S::tiltDb(), 4.5f);

    const struct
    {
        S::Speed speed;
        float averageMs, attackMs, releaseMs, smoothingOct;
    } speeds[] = {
        { S::Speed::slow, 110.0f, 35.0f, 650.0f, 1.0f / 8.0f },
        { S::Speed::medium, 50.0f, 20.0f, 300.0f, 1.0f / 12.0f },
        { S::Speed::fast, 20.0f, 8.0f, 130.0f, 1.0f / 12.0f },
    };
    for (const auto& c : speeds)
    {
        const auto feel = S::feel (c.speed);
        EXPECT_EQ (feel.averageMs, c.averageMs) << (int) c.speed;
        EXPECT_EQ (feel.attackMs, c.attackMs) << (int) c.speed;
        EXPECT_EQ (feel.releaseMs, c.releaseMs) << (int) c.speed;
        EXPECT_FLOAT_EQ (feel.smoothingOct, c.smoothingOct) << (int) c.speed;
        EXPECT_EQ (feel.slopeDbPerOct, 4.5f) << (int) c.speed;
    }
    // 7 matches none of the three named speeds, which tests the fallback; 50 ms is the average
    // time of medium.
    EXPECT_EQ (S::feel (static_cast<S::Speed> (7)).averageMs, 50.0f) << "unknown speeds are medium";
}
