// The limiter chain through processBlock: host block sizes, transparency below the ceiling,
// stereo link, the delayed ceiling, the published gain reduction, the display feeds and the
// audio thread's allocations.

#include "ChainTesting.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
using namespace tamrick::test;

//==============================================================================
struct BlockCase
{
    const char* name;
    Settings settings;
};

class HostBlockSizes : public testing::TestWithParam<BlockCase>
{
};

TEST_P (HostBlockSizes, OutputDoesNotDependOnWhereBlocksFall)
{
    // Driven programme material, so that every stage works; prepared for 512, the host also
    // sends 4096 (split into chunks) and odd sizes.
    constexpr double rate = 48000.0;
    auto input = drums (rate, 36000);

    for (auto& channel : input)
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] += 0.2f * std::sin ((float) i * 0.013f);

    Signal reference;

    for (int blockSize : { 512, 1, 37, 700, 4096 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
        Rig rig (rate, 512, GetParam().settings);
        const auto output = rig.run (input, blockSize);

        if (reference.empty())
        {
            reference = output;
            EXPECT_LT (rig.processor.gainReductionMinDb.load(), -3.0f); // it did limit
        }
        else
        {
            for (size_t c = 0; c < 2; ++c)
                ASSERT_TRUE (output[c] == reference[c]) << "channel " << c;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    Settings, HostBlockSizes,
    testing::Values (
        BlockCase { "Transparent4x", { { "gain", 12.0f } } },
        BlockCase { "LoudAutoRelease2x",
                    { { "gain", 12.0f }, { "style", 2.0f }, { "oversampling", 1.0f }, { "release", 1.0f } } },
        BlockCase { "PunchyLink0_16x",
                    { { "gain", 12.0f }, { "style", 1.0f }, { "oversampling", 4.0f }, { "link", 0.0f } } },
        BlockCase { "SafeLink60Off",
                    { { "gain", 12.0f }, { "style", 3.0f }, { "oversampling", 0.0f }, { "link", 60.0f } } }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
class Transparency : public testing::TestWithParam<double>
{
};

TEST_P (Transparency, QuietSignalComesOutAsTheInputDelayed)
{
    // Without limiting and outside the Loud style every gain is 1: what remains is float
    // rounding and the pass-band ripple of the oversampling filters.
    const double rate = GetParam();
    const int length = (int) (0.5 * rate);
    Signal input = silence (length);

    for (int i = 0; i < length; ++i)
    {
        double x = 0.0;
        for (double hz : { 60.0, 997.0, 4100.0, 11000.0, 17500.0 })
            x += std::sin (2.0 * pi * hz * i / rate + hz);
        input[0][(size_t) i] = (float) (0.1 * x / 5.0);
        input[1][(size_t) i] = (float) (0.1 * std::sin (2.0 * pi * 2500.0 * i / rate));
    }

    const ReferencePeakMeter meter;
    ASSERT_LT (meter.peak (input[0]), 0.1); // -20 dBFS
    double worstDb = -200.0;

    for (int style : { 0, 1, 3 })
    {
        for (int stage = 0; stage <= 4; ++stage)
        {
            SCOPED_TRACE ("style " + std::to_string (style) + ", stage " + std::to_string (stage));
            Rig rig (rate, 512, { { "style", (float) style }, { "oversampling", (float) stage } });
            const auto output = rig.run (input);
            const int latency = rig.processor.getLatencySamples();

            for (size_t c = 0; c < 2; ++c)
            {
                double error = 0.0, signal = 0.0;

                // After the tones' switch-on has left the filters.
                for (int i = latency + 2048; i < length; ++i)
                {
                    const double d = output[c][(size_t) i] - input[c][(size_t) (i - latency)];
                    error += d * d;
                    signal += (double) input[c][(size_t) (i - latency)] * input[c][(size_t) (i - latency)];
                }

                const double errorDb = 10.0 * std::log10 (error / signal);
                EXPECT_LT (errorDb, -80.0) << "channel " << c;
                worstDb = std::max (worstDb, errorDb);
            }

            EXPECT_EQ (rig.processor.gainReductionDb.load(), 0.0f);
        }
    }

    std::cout << "error against the delayed input at " << rate << " Hz: " << worstDb << " dB at worst\n";
}

INSTANTIATE_TEST_SUITE_P (Rates, Transparency, testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& info) { return std::to_string ((int) info.param) + "Hz"; });

//==============================================================================
TEST (ChainProcessing, StereoLinkSharesOrSeparatesTheGain)
{
    // Bursts far over the ceiling on the left only; a quiet tone on the right.
    constexpr double rate = 48000.0;
    const int length = 24000;
    Signal input = sine (rate, 440.0, 0.1f, length);

    for (int i = 0; i < length; ++i)
        input[0][(size_t) i] = (i / 2400) % 2 == 1 ? (float) (2.0 * std::sin (2.0 * pi * 300.0 * i / rate)) : 0.0f;

    for (float link : { 0.0f, 100.0f })
    {
        Rig rig (rate, 512, { { "ceiling", 0.0f }, { "link", link } });
        const auto output = rig.run (input);
        const int latency = rig.processor.getLatencySamples();
        double deepestRight = 0.0;

        for (int i = latency + 4800; i < length; ++i)
        {
            const double expected = input[1][(size_t) (i - latency)];
            if (std::abs (expected) > 0.05)
                deepestRight = std::min (deepestRight, toDb (std::abs (output[1][(size_t) i] / expected)));
        }

        if (link == 0.0f)
            EXPECT_GT (deepestRight, -0.01) << "the right channel keeps its own gain";
        else
            EXPECT_LT (deepestRight, -5.0) << "the right channel follows the left's reduction";
    }
}

TEST (ChainProcessing, CeilingChangeMeetsTheAudioLimitedAgainstIt)
{
    // Below the ceiling the normalisation and the delayed ceiling cancel exactly, so a ceiling
    // ramp leaves no trace in the output when the two are aligned.
    constexpr double rate = 48000.0;
    const int length = 24000;
    const auto input = sine (rate, 1000.0, 0.05f, length);
    Rig rig (rate, 512, { { "ceiling", -1.0f } });

    const auto output = rig.run (input, 512, [&] (int start) {
        if (start == 8192)
            setParameter (rig.processor, "ceiling", -12.0f);
    });

    const int latency = rig.processor.getLatencySamples();

    for (int i = latency + 64; i < length; ++i)
        ASSERT_NEAR (output[0][(size_t) i], input[0][(size_t) (i - latency)], 1e-5f) << i;
}

TEST (ChainProcessing, CeilingDropHoldsTheDelayedCeilingAtEverySample)
{
    // Loud noise, ceiling lowered by 6 dB: every output sample stays under the ceiling ramp
    // (50 ms, multiplicative) delayed by the latency.
    constexpr double rate = 48000.0;
    const int length = 24000, changeAt = 8192;
    Rig rig (rate, 512, { { "gain", 12.0f }, { "ceiling", -1.0f } });
    const auto output = rig.run (noise (length, 0.5f), 512, [&] (int start) {
        if (start == changeAt)
            setParameter (rig.processor, "ceiling", -7.0f);
    });

    const int latency = rig.processor.getLatencySamples();
    const int steps = 2400;
    const double from = linearCeiling (-1.0f), to = linearCeiling (-7.0f);

    for (int i = 0; i < length; ++i)
    {
        const int k = std::clamp (i - latency - changeAt + 1, 0, steps);
        const double ceiling = from * std::pow (to / from, (double) k / steps);

        for (size_t c = 0; c < 2; ++c)
            ASSERT_LE (std::abs (output[c][(size_t) i]), ceiling * (1.0 + 1e-5)) << i;
    }

    // Limited noise peaks a few dB under the ceiling between its samples' crests.
    EXPECT_GT (samplePeak (output, (size_t) (changeAt + latency + steps)), 0.6f * linearCeiling (-7.0f));
}

TEST (ChainProcessing, GainReductionReadsTheDeepestChangeIncludingTheGuard)
{
    constexpr double rate = 48000.0;
    Rig rig (rate, 512, { { "ceiling", 0.0f }, { "release", 20.0f } });

    // A steady tone 6 dB over the ceiling: the main limiter takes 6 dB, the guard its margin.
    rig.run (sine (rate, 1000.0, 2.0f, 24000));
    const float reduction = rig.processor.gainReductionDb.load();
    EXPECT_NEAR (reduction, -6.02f - 0.16f, 0.15f);
    EXPECT_LE (rig.processor.gainReductionMinDb.load(), reduction);

    // The display takes the held minimum by exchanging 0 in; quiet audio then reads 0.
    rig.processor.gainReductionMinDb.exchange (0.0f);
    rig.run (sine (rate, 1000.0, 0.1f, 48000));
    EXPECT_EQ (rig.processor.gainReductionDb.load(), 0.0f);
    EXPECT_LT (rig.processor.gainReductionMinDb.load(), -1.0f); // the release of the reduction
    rig.processor.gainReductionMinDb.exchange (0.0f);
    rig.run (sine (rate, 1000.0, 0.1f, 4800));
    EXPECT_EQ (rig.processor.gainReductionMinDb.load(), 0.0f);
}

TEST (ChainProcessing, DisplayFramesAndLoudnessFollowTheOutput)
{
    constexpr double rate = 48000.0;
    Rig rig (rate, 512, { { "ceiling", 0.0f } });
    EXPECT_EQ (rig.processor.getHeldReadingMeter(), &rig.processor.loudnessMeter);

    // 3.5 s of a -20 dBFS tone, then 1 s of a tone 6 dB over the ceiling.
    rig.run (sine (rate, 997.0, 0.1f, (int) (3.5 * rate)));
    EXPECT_NEAR (rig.processor.loudnessMeter.shortTerm.load(), -20.0f, 0.3f);

    std::vector<velto::HistoryFifo::Frame> frames;
    rig.processor.historyFifo.pull ([&] (const auto& frame) { frames.push_back (frame); });
    EXPECT_NEAR ((double) frames.size(), 3.5 * 120.0, 1.0);
    EXPECT_NEAR (frames.back().inDb, -20.0f, 0.1f);
    EXPECT_NEAR (frames.back().outDb, -20.0f, 0.1f);
    EXPECT_EQ (frames.back().gainDb, 0.0f);
    EXPECT_NEAR (frames.back().detDb, -20.0f, 0.3f);

    frames.clear();
    rig.run (sine (rate, 997.0, 2.0f, 48000));
    rig.processor.historyFifo.pull ([&] (const auto& frame) { frames.push_back (frame); });
    EXPECT_NEAR (frames.back().inDb, 6.02f, 0.1f);
    EXPECT_NEAR (frames.back().outDb, -0.16f, 0.1f);
    EXPECT_NEAR (frames.back().gainDb, -6.18f, 0.15f);
    EXPECT_LT (rig.processor.loudnessMeter.truePeakMax.load(), 0.0f);
}

TEST (ChainProcessing, AudioThreadNeverAllocates)
{
    if (! velto::test::ScopedAllocationCounter::countsMalloc)
        GTEST_SKIP() << "sanitizer build";

    constexpr double rate = 44100.0;
    Rig rig (rate, 512, { { "gain", 12.0f } });
    const auto input = drums (rate, 512);
    auto& buffer = rig.runner->buffer;

    const Settings changes[] = {
        {},
        { { "link", 40.0f } },
        { { "style", 2.0f }, { "oversampling", 1.0f } }, // a duck, then the new stage
        { { "release", 1.0f } },
        { { "dither", 2.0f }, { "noiseShaping", 1.0f } },
        { { "dither", 1.0f }, { "oversampling", 4.0f }, { "lookahead", 5.0f } },
    };

    for (const auto& settings : changes)
    {
        apply (rig.processor, settings);

        for (int block = 0; block < 40; ++block)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, input[(size_t) c].data(), 512);

            velto::test::ScopedAllocationCounter counter;
            rig.runner->processBlock (block % 3 == 0 ? 512 : 200);
            ASSERT_EQ (counter.count(), 0);
        }
    }

    // A host block longer than prepared: the base grows its dry buffers once; the chain splits
    // the block into chunks without allocating.
    rig.runner->processBlock (4096);
    velto::test::ScopedAllocationCounter counter;
    rig.runner->processBlock (4096);
    EXPECT_EQ (counter.count(), 0);
}
} // namespace

namespace
{
TEST (ChainProcessing, MonoLayoutAndEmptyBlocks)
{
    // A mono bus limits its one channel; blocks without samples pass without effect.
    tamrick::TamrickProcessor processor;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (processor.setBusesLayout (mono));

    setParameter (processor, "gain", 12.0f);
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);

    const auto input = drums (48000.0, 24000);
    juce::AudioBuffer<float> block (1, 256);
    juce::MidiBuffer midi;
    float peak = 0.0f;

    for (int start = 0; start + 256 <= 24000; start += 256)
    {
        juce::AudioBuffer<float> empty (1, 0);
        processor.processBlock (empty, midi);

        block.copyFrom (0, 0, input[0].data() + start, 256);
        processor.processBlock (block, midi);
        peak = std::max (peak, block.getMagnitude (0, 0, 256));
    }

    EXPECT_LE (peak, linearCeiling (-1.0f));
    EXPECT_GT (peak, 0.9f * linearCeiling (-1.0f));
    EXPECT_LT (processor.gainReductionMinDb.load(), -6.0f);
}
} // namespace
