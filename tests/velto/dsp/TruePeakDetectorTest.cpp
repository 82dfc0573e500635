#include "velto/dsp/TruePeakDetector.h"

#include "support/EachLevel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct TruePeakDetectorAtEachLevel : velto::test::AtEachLevel
{
};
VELTO_AT_EACH_LEVEL (TruePeakDetectorAtEachLevel);

using Detector = velto::TruePeakDetectorT<4, 16>;
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

TEST (TruePeakDetector, EachPhaseRebuildsTheBandLimitedSignal)
{
    // Phase p must give the continuous signal p/4 of a sample after the sample `delay` back.
    // Below 0.3 fs a Kaiser-windowed sinc of this length reconstructs a sine within 2e-4.
    const Detector detector;
    constexpr int taps = 16;

    for (double f : { 0.01, 0.1, 0.2, 0.25, 0.3 })
    {
        for (double phase : { 0.0, 0.7, 2.1, 4.0 })
        {
            const auto x = [&] (double t) { return std::sin (twoPi * f * t + phase); };
            const int now = 100;

            for (int p = 0; p < 4; ++p)
            {
                double y = 0.0;
                for (int k = 0; k < taps; ++k) // oldest sample first
                    y += detector.coefficients[p][k] * (float) x (now - (taps - 1) + k);

                EXPECT_NEAR (y, x (now - Detector::delay + p / 4.0), 5e-4) << "f " << f << " phase " << p;
            }
        }
    }
}

TEST (TruePeakDetector, SteadySinesReadTheirAmplitudeAtAnyPhase)
{
    // Four points per sample leave at most 1/8 sample between a crest and the nearest
    // point; with the filter's roll-off near Nyquist the worst case is about -0.45 dB
    // (0.4 fs). The interpolator never invents level: no reading tops the crest.
    for (double f = 0.05; f < 0.451; f += 0.05)
    {
        for (double degrees = 0.0; degrees < 360.0; degrees += 7.5)
        {
            Detector detector;
            const double amplitude = 0.8;
            float reading = 0.0f;

            for (int n = 0; n < 400; ++n)
            {
                const auto x =
                    (float) (amplitude * std::sin (twoPi * f * n + degrees * juce::MathConstants<double>::pi / 180.0));
                const float r = detector.process (1, x);
                if (n >= 2 * Detector::delay) // past the abrupt start
                    reading = std::max (reading, r);
            }

            const double errorDb = 20.0 * std::log10 (reading / amplitude);
            EXPECT_LT (errorDb, 0.01) << "f " << f << " phase " << degrees;
            EXPECT_GT (errorDb, -0.5) << "f " << f << " phase " << degrees;
        }
    }
}

TEST (TruePeakDetector, LoneImpulseReadsFullScaleAfterTheDelay)
{
    Detector detector;
    float largestBefore = 0.0f;

    for (int i = 0; i < Detector::delay; ++i)
        largestBefore = std::max (largestBefore, detector.process (0, i == 0 ? -1.0f : 0.0f));

    EXPECT_NEAR (detector.process (0, 0.0f), 1.0f, 1e-6f);
    // The interpolated neighbours of a lone sample all lie below it.
    EXPECT_LT (largestBefore, 0.99f);

    for (int i = 0; i < 40; ++i)
        EXPECT_LT (detector.process (0, 0.0f), 0.99f) << i;
}

TEST (TruePeakDetector, ChannelsKeepSeparateHistoriesAndResetForgetsThem)
{
    Detector detector;

    for (int i = 0; i < 64; ++i)
    {
        const auto x = (float) std::sin (twoPi * 0.25 * i + 0.25 * juce::MathConstants<double>::pi);
        detector.process (0, x);
        EXPECT_EQ (detector.process (1, 0.0f), 0.0f) << i;
    }

    EXPECT_GT (detector.process (0, 0.0f), 0.9f);

    detector.reset();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (detector.process (0, 0.0f), 0.0f) << i;
}
} // namespace

namespace
{
TEST_P (TruePeakDetectorAtEachLevel, BlocksReadExactlyWhatSamplesRead)
{
    // A block's reading is the largest of its samples' readings, and it leaves the history as
    // sample-by-sample processing does, whatever the block lengths.
    juce::Random random (5);
    std::vector<float> signal (3000);
    for (auto& x : signal)
        x = (random.nextFloat() - 0.5f) * 3.0f;

    for (int blockSize : { 1, 3, 8, 15, 16, 17, 255, 256, 257, 1000 })
    {
        SCOPED_TRACE (blockSize);
        Detector bySample, byBlock;

        for (int start = 0; start < (int) signal.size(); start += blockSize)
        {
            const int n = std::min (blockSize, (int) signal.size() - start);
            float expected = 0.0f;

            for (int i = 0; i < n; ++i)
                expected = std::max (expected, bySample.process (1, signal[(size_t) (start + i)]));

            ASSERT_EQ (byBlock.processBlock (1, signal.data() + start, n), expected) << start;
        }
    }
}
} // namespace

namespace
{
TEST_P (TruePeakDetectorAtEachLevel, PairsReadExactlyWhatEachChannelReads)
{
    // Both channels at once give the larger of the two channels' block readings, and leave both
    // histories as channel-by-channel processing does, short blocks and long.
    juce::Random random (11);
    std::vector<float> left (2000), right (2000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = (random.nextFloat() - 0.5f) * 3.0f;
        right[i] = (random.nextFloat() - 0.5f) * 0.5f;
    }

    for (int blockSize : { 1, 2, 7, 8, 9, 300 })
    {
        SCOPED_TRACE (blockSize);
        Detector byChannel, byPair;

        for (int start = 0; start < (int) left.size(); start += blockSize)
        {
            const int n = std::min (blockSize, (int) left.size() - start);
            const float expected = std::max (byChannel.processBlock (0, left.data() + start, n),
                                             byChannel.processBlock (1, right.data() + start, n));

            ASSERT_EQ (byPair.processPair (left.data() + start, right.data() + start, n), expected) << start;
        }
    }
}
} // namespace
