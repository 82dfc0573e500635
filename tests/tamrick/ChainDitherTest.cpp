// Dither and noise shaping at the output: exact 16-bit values when shaped, the error spectrum's
// shape, the triangular distribution of plain dither, the ceiling, and repetition after reset.

#include "ChainTesting.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

namespace
{
using namespace tamrick::test;

constexpr float lsb16 = 1.0f / 32768.0f;

/** Mean power of x in the band lo .. hi (fractions of the sample rate), Hann-windowed 4096-point frames. */
double bandPower (const std::vector<double>& x, double lo, double hi)
{
    constexpr int order = 12, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> frame (2 * size);
    std::vector<double> power (size / 2 + 1, 0.0);
    int frames = 0;

    for (size_t start = 0; start + size <= x.size(); start += size / 2, ++frames)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);

        for (int i = 0; i < size; ++i)
            frame[(size_t) i] = (float) (x[start + (size_t) i] * (0.5 - 0.5 * std::cos (2.0 * pi * i / size)));

        fft.performFrequencyOnlyForwardTransform (frame.data());

        for (int k = 0; k <= size / 2; ++k)
            power[(size_t) k] += (double) frame[(size_t) k] * frame[(size_t) k];
    }

    double sum = 0.0;
    int bins = 0;

    for (int k = (int) (lo * size); k <= (int) (hi * size); ++k, ++bins)
        sum += power[(size_t) k];

    return sum / std::max (1, bins * frames);
}

/** What the output stage added: the output minus the input delayed by the latency. */
std::vector<double> addedNoise (const Signal& output, const Signal& input, int latency, size_t channel)
{
    std::vector<double> e;

    for (size_t i = (size_t) latency + 1024; i < output[channel].size(); ++i)
        e.push_back ((double) output[channel][i] - input[channel][i - (size_t) latency]);

    return e;
}

struct ShapingCase
{
    double rate;
    bool shaping;
};

class SixteenBit : public testing::TestWithParam<ShapingCase>
{
};

TEST_P (SixteenBit, ErrorSpectrumAndResolution)
{
    // A quiet tone through the chain with True Peak off: everything but the dither is exact.
    const auto [rate, shaping] = GetParam();
    const int length = (int) rate;
    const auto input = sine (rate, 1000.0, 0.01f, length);
    Rig rig (rate, 512,
             { { "oversampling", 0.0f },
               { "ceiling", 0.0f },
               { "dither", 2.0f },
               { "noiseShaping", shaping ? 1.0f : 0.0f } });
    const auto output = rig.run (input);
    const int latency = rig.processor.getLatencySamples();
    const bool shaped = shaping && rate < 50000.0;

    bool wholeSteps = true;

    for (const auto& channel : output)
        for (float x : channel)
            wholeSteps = wholeSteps && std::floor (x * 32768.0f) == x * 32768.0f;

    // Shaped output is exact 16-bit values; plain dither is added noise, not a quantiser.
    EXPECT_EQ (wholeSteps, shaped);

    const auto e = addedNoise (output, input, latency, 0);
    const double low = bandPower (e, 0.005, 0.1), high = bandPower (e, 0.35, 0.45);
    const double riseDb = 10.0 * std::log10 (high / low);

    if (shaped)
        EXPECT_GT (riseDb, 25.0);
    else
        EXPECT_NEAR (riseDb, 0.0, 1.0); // white

    std::cout << "16-bit error spectrum, " << rate << " Hz, shaping " << (shaping ? "on" : "off")
              << ": 0.35-0.45 fs against 0.005-0.1 fs " << riseDb << " dB\n";
}

INSTANTIATE_TEST_SUITE_P (RatesAndShaping, SixteenBit,
                          testing::Values (ShapingCase { 44100.0, true }, ShapingCase { 48000.0, true },
                                           ShapingCase { 44100.0, false }, ShapingCase { 96000.0, true },
                                           ShapingCase { 96000.0, false }),
                          [] (const auto& info) {
                              return std::to_string ((int) info.param.rate)
                                  + (info.param.shaping ? "_shaped" : "_plain");
                          });

TEST (Dither, PlainDitherIsOneStepTriangular)
{
    // Silence stays exactly 0 through the chain, so the output is the dither alone.
    for (auto [mode, step] : { std::pair { 2.0f, lsb16 }, std::pair { 1.0f, 1.0f / 8388608.0f } })
    {
        SCOPED_TRACE ("dither " + std::to_string ((int) mode));
        Rig rig (48000.0, 512, { { "dither", mode } });
        const auto output = rig.run (silence (96000));

        double sum = 0.0, squares = 0.0;
        int inner = 0, count = 0;

        for (const auto& channel : output)
        {
            for (float x : channel)
            {
                ASSERT_LT (std::abs (x), step);
                const double d = x / step;
                sum += d;
                squares += d * d;
                inner += std::abs (d) < 0.5 ? 1 : 0;
                ++count;
            }
        }

        // Triangular over -1 .. 1 step: mean 0, variance 1/6, three quarters within half a step.
        EXPECT_NEAR (sum / count, 0.0, 0.01);
        EXPECT_NEAR (squares / count, 1.0 / 6.0, 0.005);
        EXPECT_NEAR ((double) inner / count, 0.75, 0.01);
    }
}

TEST (Dither, NoiseShapingAboveFiftyKilohertzIsPlainDither)
{
    const auto input = noise (24000, 0.3f);
    Signal plain, shaped;

    for (bool shaping : { false, true })
    {
        Rig rig (96000.0, 512, { { "dither", 2.0f }, { "noiseShaping", shaping ? 1.0f : 0.0f } });
        (shaping ? shaped : plain) = rig.run (input);
    }

    EXPECT_TRUE (plain == shaped);
}

TEST (Dither, EveryModeStaysWithinTheCeiling)
{
    const float ceiling = linearCeiling (-1.0f);

    for (const Settings& mode : { Settings { { "dither", 1.0f } }, Settings { { "dither", 2.0f } },
                                  Settings { { "dither", 2.0f }, { "noiseShaping", 1.0f } } })
    {
        Rig rig (44100.0, 512, mode);
        apply (rig.processor, { { "gain", 18.0f }, { "ceiling", -1.0f } });
        const auto output = rig.run (drums (44100.0, 44100));
        EXPECT_LE (samplePeak (output), ceiling);
        EXPECT_GT (samplePeak (output), ceiling * 0.94f); // limited hard, within half a dB
    }
}

TEST (Dither, NoiseRepeatsAfterEveryReset)
{
    const auto input = silence (4800);
    Signal first;

    for (int instance = 0; instance < 2; ++instance)
    {
        Rig rig (44100.0, 512, { { "dither", 2.0f } });
        const auto output = rig.run (input);

        if (instance == 0)
            first = output;
        else
            EXPECT_TRUE (output == first) << "a fresh instance";

        // A host reset restarts the noise; the base's 7 ms de-click shapes only the first samples.
        rig.processor.reset();
        const auto again = rig.run (input);

        for (size_t c = 0; c < 2; ++c)
            EXPECT_TRUE (std::equal (again[c].begin() + 400, again[c].end(), first[c].begin() + 400)) << "after reset";
    }
}
} // namespace
