// The chain's stages one by one, on plain buffers at 48 kHz stereo in 512-sample blocks, fed
// with what they see in the chain: the driven programme normalised to the ceiling, raised by
// the oversampler for the oversampled stages.

#include "StageBenchmark.h"
#include "Material.h"

#include "tamrick/ClipStage.h"
#include "tamrick/fast/Limiter.h"
#include "tamrick/fast/Oversampler.h"
#include "tamrick/fast/TruePeakGuard.h"
#include "velto/dsp/LoudnessMeter.h"

#include <cstdio>
#include <vector>

namespace bench
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    // Describes the base rate; the oversampled stages derive their rates and block lengths from
    // it.
    constexpr juce::dsp::ProcessSpec spec { rate, blockSize, 2 };

    using Channels = std::vector<std::vector<float>>;

    /** The material at factor 2^stage, as the chain's oversampler raises it. */
    Channels raised (const juce::AudioBuffer<float>& base, int stage)
    {
        // A separate oversampler prepares the input, so this work stays out of the timed figures.
        tamrick::fast::Oversampler oversampler;
        oversampler.prepare (spec);
        oversampler.setStage (stage);
        const int blocks = base.getNumSamples() / blockSize;
        // Sized for whole blocks: at stage 2 each block of 512 becomes 512 << 2 = 2048 samples per
        // channel.
        Channels out (2, std::vector<float> ((size_t) (blocks * (blockSize << stage))));
        juce::AudioBuffer<float> block (2, blockSize);

        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, base, c, b * blockSize, blockSize);

            auto up = oversampler.processUp (juce::dsp::AudioBlock<float> (block));

            // Copied out before the next block goes through the oversampler, each block to its own
            // place in the long output.
            for (int c = 0; c < 2; ++c)
                std::copy (up.getChannelPointer ((size_t) c), up.getChannelPointer ((size_t) c) + (blockSize << stage),
                           out[(size_t) c].begin() + (b * (blockSize << stage)));
        }

        return out;
    }

    // Puts one cost in two forms: 0.05 s of CPU time for 10 s of audio is 5 ms per second and a
    // factor of 200.
    void report (const char* name, double cpu, double audioSeconds)
    {
        std::printf ("  %-36s %8.2f ms per s %9.1fx\n", name, 1000.0 * cpu / audioSeconds, audioSeconds / cpu);
    }
} // namespace

void runStageBenchmark (const Options& options)
{
    std::printf ("Stages at 48 kHz, stereo, %d-sample blocks (CPU per second of audio, real-time factor), best of %d\n",
                 blockSize, options.repeats);

    // Driven +8 dB and normalised to a -1 dB ceiling, as the chain's input stage leaves it.
    auto material = makeProgramme (rate, options.seconds);
    // Together 9 dB, a factor of about 2.82. The material peaks at 1, so its peaks now reach 2.82
    // on a scale where 1 is the ceiling.
    material.applyGain (std::pow (10.0f, (8.0f + 1.0f) / 20.0f));
    const int blocks = material.getNumSamples() / blockSize;
    // Counts only the samples in whole blocks, so it matches what the loops process: 937 blocks
    // are about 9.995 s.
    const double seconds = blocks * blockSize / rate;
    juce::AudioBuffer<float> block (2, blockSize);

    // Starts at 1 because stage 0 is a factor of 1, with nothing to raise or lower.
    for (int stage = 1; stage <= 4; ++stage)
    {
        tamrick::fast::Oversampler oversampler;
        oversampler.prepare (spec);
        oversampler.setStage (stage);

        const double cpu = bestCpuSeconds (options.repeats, [&] {
            for (int b = 0; b < blocks; ++b)
            {
                // Refilled each time, so every block is fed from the material and not from what
                // the previous one left behind.
                for (int c = 0; c < 2; ++c)
                    block.copyFrom (c, 0, material, c, b * blockSize, blockSize);

                juce::dsp::AudioBlock<float> view (block);
                oversampler.processUp (view);
                oversampler.processDown (view);
            }
        });

        // The temporary string lives until the call ends, so the pointer from c_str() stays valid
        // inside report.
        report (("oversampler up+down " + std::to_string (1 << stage) + "x").c_str(), cpu, seconds);
    }

    for (int stage = 0; stage <= 4; ++stage)
    {
        // Raised once per stage, outside the timing, and used for both the limiter and the clip
        // stage.
        const auto input = raised (material, stage);
        const int factor = 1 << stage;
        const int length = (int) input[0].size();
        // Working copies: the stages write into them, while input keeps the original for the next
        // pass.
        std::vector<float> left (input[0]), right (input[1]);

        // The linked limiter at the oversampled rate, 1.5 ms lookahead, Transparent release.
        tamrick::fast::Limiter limiter;
        limiter.setMaxLookahead (tamrick::fast::Limiter::mainStageLookahead (rate));
        // Prepared for the largest case, 16 times the rate and block length; setRate then selects
        // the actual one, 192 kHz at stage 2.
        limiter.prepare ({ 16.0 * rate, 16 * blockSize, 2 });
        limiter.setRate (factor * rate);
        // The sample counts grow with the factor, so the time they span is the same at every rate:
        // 108 samples at 1x and 432 at 4x.
        limiter.setLookahead (108 * factor, 111 * factor);
        limiter.setRelease (80.0f, 0.8f);

        std::vector<float> gains ((size_t) (blockSize * factor));

        const double limiterCpu = bestCpuSeconds (options.repeats, [&] {
            // Restores the input before every pass; otherwise a repeat would limit material that
            // is already limited and have less to do. The copy counts towards the time.
            std::copy (input[0].begin(), input[0].end(), left.begin());
            std::copy (input[1].begin(), input[1].end(), right.begin());

            for (int start = 0; start + blockSize * factor <= length; start += blockSize * factor)
            {
                float* channels[2] = { left.data() + start, right.data() + start };
                limiter.processLinked (channels, 2, blockSize * factor, gains.data());
            }
        });

        report (("linked limiter at " + std::to_string (factor) + "x").c_str(), limiterCpu, seconds);

        for (bool loud : { false, true })
        {
            tamrick::ClipStage clip;
            // Gets the base-rate spec; the oversampling stage is set separately afterwards.
            clip.prepare (spec);
            clip.setOversampling (stage);
            const int chunk = blockSize * factor;

            const double clipCpu = bestCpuSeconds (options.repeats, [&] {
                std::copy (input[0].begin(), input[0].end(), left.begin());
                std::copy (input[1].begin(), input[1].end(), right.begin());

                for (int start = 0; start + chunk <= length; start += chunk)
                {
                    float* channels[2] = { left.data() + start, right.data() + start };
                    // The last argument is true only for the first chunk of a pass, where the
                    // signal jumps back to its beginning.
                    clip.process (channels, 2, chunk, loud, start == 0);
                }
            });

            report (((loud ? "clip stage Loud at " : "clip stage other styles at ") + std::to_string (factor) + "x")
                        .c_str(),
                    clipCpu, seconds);
        }
    }

    // The guard and the meter at the base rate, on the material held near the ceiling.
    std::vector<float> left ((size_t) material.getNumSamples()), right (left.size());

    for (size_t i = 0; i < left.size(); ++i)
    {
        // Peaks of up to 2.82 are cut to 1, the ceiling on this scale.
        left[i] = juce::jlimit (-1.0f, 1.0f, material.getSample (0, (int) i));
        right[i] = juce::jlimit (-1.0f, 1.0f, material.getSample (1, (int) i));
    }

    tamrick::fast::TruePeakGuard guard;
    guard.prepare (spec);
    // About 0.982, or 0.16 dB below 1, so samples clipped to 1 lie above the threshold and give
    // the guard something to do.
    guard.setThreshold (std::pow (10.0f, -0.008f));
    std::vector<float> gainDb ((size_t) blockSize);

    const double guardCpu = bestCpuSeconds (options.repeats, [&] {
        // Fresh copies for each pass, since the guard gets writable channels and the meter below
        // still needs left and right as they are.
        std::vector<float> l (left), r (right);

        for (int b = 0; b < blocks; ++b)
        {
            float* channels[2] = { l.data() + b * blockSize, r.data() + b * blockSize };
            guard.process (channels, 2, blockSize, 1.0f, gainDb.data());
        }
    });

    report ("true-peak guard", guardCpu, seconds);

    velto::LoudnessMeter meter;
    meter.prepare (rate);

    const double meterCpu = bestCpuSeconds (options.repeats, [&] {
        for (int b = 0; b < blocks; ++b)
        {
            float* channels[2] = { left.data() + b * blockSize, right.data() + b * blockSize };
            // Refers to the existing samples without copying them, so the figure is the meter's
            // work alone.
            const juce::AudioBuffer<float> view (channels, 2, blockSize);
            meter.process (view);
        }
    });

    report ("loudness meter", meterCpu, seconds);
    std::printf ("\n");
}
} // namespace bench
