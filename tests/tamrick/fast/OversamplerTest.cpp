#include "tamrick/fast/Oversampler.h"

#include "support/AllocationCounter.h"
#include "support/EachLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
struct OversamplerAtEachLevel : velto::test::AtEachLevel
{
};
VELTO_AT_EACH_LEVEL (OversamplerAtEachLevel);

using tamrick::fast::Oversampler;

constexpr double pi = 3.14159265358979323846;

// The oversampler prepared for stereo blocks of up to blockSize base-rate samples.
juce::dsp::ProcessSpec blocksOf (int blockSize)
{
    return { 48000.0, (juce::uint32) blockSize, 2 };
}

// Sends two channels up and down in blocks of blockSize and returns the first channel.
std::vector<float> roundTrip (Oversampler& o, std::vector<float> left, std::vector<float> right, int blockSize)
{
    for (size_t pos = 0; pos < left.size(); pos += (size_t) blockSize)
    {
        const auto n = std::min ((size_t) blockSize, left.size() - pos);
        float* channels[] = { left.data() + pos, right.data() + pos };
        juce::dsp::AudioBlock<float> block (channels, 2, n);
        auto up = o.processUp (block);
        EXPECT_EQ (up.getNumSamples(), n * (size_t) o.getFactor());
        o.processDown (block);
    }

    return left;
}

TEST (Oversampler, KernelOrdersAndLatencies)
{
    Oversampler o;
    o.prepare (blocksOf (512));

    const int upOrders[] = { 118, 58, 58, 58 }, downOrders[] = { 98, 50, 50, 50 };
    const float latencies[] = { 54.0f, 67.5f, 74.25f, 77.625f };
    const int whole[] = { 54, 68, 75, 78 }, align[] = { 0, 2, 6, 6 };

    for (int j = 0; j < 4; ++j)
    {
        SCOPED_TRACE (j);
        const auto& d = o.getDesign (j);
        EXPECT_EQ (d.upOrder, upOrders[j]);
        EXPECT_EQ (d.downOrder, downOrders[j]);
        EXPECT_EQ (d.upOrder % 4, 2);
        EXPECT_FLOAT_EQ (d.upCentre, 0.5f);
        EXPECT_FLOAT_EQ (d.downCentre, 0.5f);
        EXPECT_FLOAT_EQ (o.getFractionalLatency (j + 1), latencies[j]);
        EXPECT_EQ (o.getWholeLatency (j + 1), whole[j]);
        EXPECT_EQ (o.getAlignDelay (j + 1), align[j]);

        // The polyphase form relies on the odd taps beside the centre being zero.
        for (const auto* kernel : { &d.upKernel, &d.downKernel })
        {
            for (size_t k = 1; k < kernel->size(); k += 2)
            {
                if ((int) k != (int) kernel->size() / 2)
                {
                    EXPECT_EQ ((*kernel)[k], 0.0f) << k;
                }
            }
        }
    }

    EXPECT_EQ (o.getWholeLatency (0), 0);
}

TEST_P (OversamplerAtEachLevel, ImpulseComesBackAfterTheWholeLatency)
{
    const int expected[] = { 0, 54, 68, 75, 78 };

    for (int stage = 0; stage <= 4; ++stage)
    {
        SCOPED_TRACE (stage);
        Oversampler o;
        o.prepare (blocksOf (64));
        o.setStage (stage);

        std::vector<float> impulse (400, 0.0f);
        impulse[10] = 1.0f;
        const auto out = roundTrip (o, impulse, impulse, 64);

        const auto peak =
            std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
        const int at = (int) (peak - out.begin());
        EXPECT_EQ (at, 10 + expected[stage]);

        // Whole-sample delay of a linear-phase path: the response is symmetric about its peak.
        for (int k = 1; k < 40 && stage > 0; ++k)
            EXPECT_NEAR (out[(size_t) (at - k)], out[(size_t) (at + k)], 1e-6f) << k;

        // Nothing before the impulse could have arrived, and the response is mostly its peak.
        EXPECT_GT (*peak, 0.85f);
    }
}

TEST (Oversampler, OffIsTheIdentity)
{
    Oversampler o;
    o.prepare (blocksOf (32));
    o.setStage (0);

    std::vector<float> x (100);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin (0.37f * (float) i) * 3.0f;

    float* channels[] = { x.data() };
    juce::dsp::AudioBlock<float> block (channels, 1, x.size());
    const auto copy = x;
    auto up = o.processUp (block);
    EXPECT_EQ (up.getChannelPointer (0), x.data());
    o.processDown (block);
    EXPECT_EQ (x, copy);
}

TEST (Oversampler, StageIsClampedAndANewStageStartsFromSilence)
{
    Oversampler o;
    o.prepare (blocksOf (64));

    const std::pair<int, int> clamps[] = { { 7, 4 }, { -1, 0 }, { 2, 2 } };
    for (auto [requested, selected] : clamps)
    {
        o.setStage (requested);
        EXPECT_EQ (o.getStage(), selected);
        EXPECT_EQ (o.getFactor(), 1 << selected);
    }

    // Fill the 4x cascade with a loud signal, switch away and back: its history is gone.
    o.setStage (2);
    std::vector<float> loud (256, 0.9f), silence (256, 0.0f);
    roundTrip (o, loud, loud, 64);
    o.setStage (3);
    roundTrip (o, loud, loud, 64);
    o.setStage (2);
    for (float y : roundTrip (o, silence, silence, 64))
        EXPECT_EQ (y, 0.0f);
}

TEST_P (OversamplerAtEachLevel, BlockSizeDoesNotChangeTheResult)
{
    std::vector<float> x (3000);
    juce::Random random (7);
    for (auto& s : x)
        s = random.nextFloat() * 2.0f - 1.0f;

    // Blocks of one and two samples take the stages' short form for their first stages.
    for (int stage = 1; stage <= 4; ++stage)
    {
        Oversampler a;
        a.prepare (blocksOf (512));
        a.setStage (stage);
        const auto whole = roundTrip (a, x, x, 512);

        for (int block : { 37, 2, 1 })
        {
            Oversampler b;
            b.prepare (blocksOf (512));
            b.setStage (stage);
            EXPECT_EQ (whole, roundTrip (b, x, x, block)) << stage << " " << block;
        }
    }
}

TEST_P (OversamplerAtEachLevel, SineKeepsItsLevelWithinThePassBand)
{
    // A full-scale sine at a quarter of the rate, after the filters have settled.
    for (int stage = 1; stage <= 4; ++stage)
    {
        Oversampler o;
        o.prepare (blocksOf (256));
        o.setStage (stage);

        std::vector<float> x (4096);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (float) std::sin (pi / 2.0 * (double) i + 0.3);

        const auto y = roundTrip (o, x, x, 256);
        const int latency = o.getWholeLatency (stage);

        float worst = 0.0f;
        for (size_t i = 1000; i < y.size(); ++i)
            worst = std::max (worst, std::abs (y[i] - x[i - (size_t) latency]));

        EXPECT_LT (worst, 1e-3f) << stage; // 90 dB equiripple designs have ripple far below this
    }
}

// Power spectrum (linear magnitude squared) of a real signal, by JUCE's FFT.
std::vector<double> powerSpectrum (const std::vector<float>& signal)
{
    const int order = (int) std::lround (std::log2 ((double) signal.size()));
    juce::dsp::FFT fft (order);
    std::vector<float> data (signal.size() * 2, 0.0f);
    std::copy (signal.begin(), signal.end(), data.begin());
    fft.performRealOnlyForwardTransform (data.data(), true);

    std::vector<double> power (signal.size() / 2 + 1);
    for (size_t k = 0; k < power.size(); ++k)
        power[k] = (double) data[2 * k] * data[2 * k] + (double) data[2 * k + 1] * data[2 * k + 1];
    return power;
}

TEST_P (OversamplerAtEachLevel, ImagesAreRejectedByTheStopBandAttenuation)
{
    // Whole periods of a sine in an FFT frame (no window needed): every bin but the sine's own
    // holds images, filter leakage and rounding noise.
    constexpr int frame = 4096;
    const int bins[] = { 205, 1024, 1720 }; // 0.05, 0.25 and 0.42 of the base rate

    for (int stage = 1; stage <= 4; ++stage)
    {
        for (int bin : bins)
        {
            SCOPED_TRACE (testing::Message() << "stage " << stage << " bin " << bin);
            Oversampler o;
            o.prepare (blocksOf (frame));
            o.setStage (stage);

            std::vector<float> x (frame);
            auto fill = [&] (int period) {
                for (int i = 0; i < frame; ++i)
                    x[(size_t) i] = (float) (0.5 * std::sin (2.0 * pi * bin * (i + period * frame) / frame));
            };

            std::vector<float> raised;
            for (int period = 0; period < 2; ++period) // the second frame is settled
            {
                fill (period);
                float* channels[] = { x.data() };
                auto up = o.processUp (juce::dsp::AudioBlock<float> (channels, 1, frame));
                raised.assign (up.getChannelPointer (0), up.getChannelPointer (0) + up.getNumSamples());
            }

            const auto power = powerSpectrum (raised);
            double worst = 0.0;
            for (size_t k = 1; k < power.size(); ++k)
                if ((int) k != bin)
                    worst = std::max (worst, power[k]);

            const double rejectionDb = 10.0 * std::log10 (power[(size_t) bin] / worst);
            EXPECT_GE (rejectionDb, 90.0);
        }
    }
}

TEST (Oversampler, ContentAboveTheBaseBandDoesNotFoldBackDown)
{
    // The way down: a tone between 0.56 and 0.9 of the base rate, written straight into the
    // raised signal, must leave only a trace at the base rate.
    constexpr int frame = 1024;

    for (int stage = 1; stage <= 4; ++stage)
    {
        const int factor = 1 << stage;
        Oversampler o;
        o.prepare (blocksOf (frame));
        o.setStage (stage);

        for (double tone : { 0.56, 0.75, 0.9 })
        {
            std::vector<float> x (frame, 0.0f), y;
            double level = 0.0;

            for (int period = 0; period < 4; ++period)
            {
                float* channels[] = { x.data() };
                juce::dsp::AudioBlock<float> block (channels, 1, frame);
                auto up = o.processUp (block);
                for (int i = 0; i < frame * factor; ++i)
                    up.getChannelPointer (0)[i] =
                        (float) std::sin (2.0 * pi * tone / factor * (i + period * frame * factor));
                o.processDown (block);

                if (period == 3)
                    for (float s : x)
                        level = std::max (level, (double) std::abs (s));
                std::fill (x.begin(), x.end(), 0.0f);
            }

            EXPECT_LT (20.0 * std::log10 (level), -89.0) << stage << " " << tone;
        }
    }
}

TEST (Oversampler, ProcessingDoesNotAllocate)
{
    Oversampler o;
    o.prepare (blocksOf (128));
    std::vector<float> l (128, 0.25f), r (128, -0.25f);
    float* channels[] = { l.data(), r.data() };
    juce::dsp::AudioBlock<float> block (channels, 2, 128);

    velto::test::ScopedAllocationCounter counter;
    for (int stage = 0; stage <= 4; ++stage)
    {
        o.setStage (stage);
        o.processUp (block);
        o.processDown (block);
    }
    o.reset();
    EXPECT_EQ (counter.count(), 0);
}
} // namespace

namespace
{
TEST (Oversampler, EmptyBlocksChangeNothing)
{
    // Hosts send blocks without samples; they must neither touch the state nor read channels.
    for (int stage = 1; stage <= 4; ++stage)
    {
        Oversampler withEmpty, without;
        for (auto* o : { &withEmpty, &without })
        {
            o->prepare (blocksOf (64));
            o->setStage (stage);
        }

        std::vector<float> a (64), b (64);
        for (int i = 0; i < 64; ++i)
            a[(size_t) i] = b[(size_t) i] = std::sin (0.3f * (float) i);

        float* empty[2] = { a.data(), a.data() };
        const juce::dsp::AudioBlock<float> none (empty, 2, 0);
        EXPECT_EQ (withEmpty.processUp (none).getNumSamples(), 0u);
        withEmpty.processDown (none);

        float* left[1] = { a.data() };
        float* right[1] = { b.data() };
        withEmpty.processUp ({ left, 1, 64 });
        withEmpty.processDown ({ left, 1, 64 });
        without.processUp ({ right, 1, 64 });
        without.processDown ({ right, 1, 64 });
        EXPECT_EQ (a, b) << "stage " << stage;
    }
}
} // namespace
