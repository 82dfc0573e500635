// The whole processor as a host drives it: stereo, 512-sample blocks, programme material
// driven into the limiter, for every True Peak setting, three rates and two link settings.

#include "ChainBenchmark.h"
#include "Material.h"

#include "tamrick/TamrickProcessor.h"

#include <algorithm>
#include <cstdio>

namespace bench
{
namespace
{
    // Goes both to the gain parameter and into the printed heading, so the label follows the
    // value.
    constexpr float driveDb = 8.0f;

    // Takes the value in the parameter's own units and converts it to the 0 to 1 range that
    // setValueNotifyingHost expects. The id has to be one the processor declares, because the
    // looked-up pointer is used directly.
    void set (tamrick::TamrickProcessor& processor, const juce::String& id, float value)
    {
        auto* parameter = processor.apvts().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    struct Figure
    {
        double realTime = 0.0; // seconds of audio per second of CPU
        float averageReductionDb = 0.0f;
    };

    // Builds a fresh processor for each call, so no envelope or filter state carries over from one
    // table cell to the next. The parameters are set before prepareToPlay, so it already sees the
    // chosen configuration.
    Figure measure (const juce::AudioBuffer<float>& material, double rate, int stage, float link,
                    const Options& options)
    {
        const int blockSize = options.blockSize;
        tamrick::TamrickProcessor processor;
        set (processor, "gain", driveDb);
        set (processor, "style", (float) options.style);
        set (processor, "oversampling", (float) stage);
        set (processor, "link", link);
        processor.setNonRealtime (true);
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        const int length = material.getNumSamples();
        double reductionSum = 0.0;
        int blocks = 0;

        // The counters restart inside the timed function because it runs once per repeat; the mean
        // reduction therefore describes one pass, not the sum of all of them.
        const double cpu = bestCpuSeconds (options.repeats, [&] {
            reductionSum = 0.0;
            blocks = 0;

            // Only whole blocks are processed. With 441000 samples and blocks of 512, 861 blocks
            // run and the last 168 samples are left out.
            for (int start = 0; start + blockSize <= length; start += blockSize)
            {
                // processBlock overwrites its buffer, so each block is copied afresh from the
                // material, which stays unchanged for the next pass.
                for (int c = 0; c < 2; ++c)
                    block.copyFrom (c, 0, material, c, start, blockSize);

                processor.processBlock (block, midi);
                reductionSum += processor.gainReductionDb.load (std::memory_order_relaxed);
                ++blocks;
            }
        });

        // The max avoids a division by zero when the material is shorter than one block. Ten
        // seconds of audio in 0.05 s of CPU time give a factor of 200.
        return { (length / rate) / cpu, (float) (reductionSum / std::max (1, blocks)) };
    }
} // namespace

void runChainBenchmark (const Options& options)
{
    // Indexed by options.style, which must lie between 0 and 3.
    const char* const styles[] = { "Transparent", "Punchy", "Loud", "Safe" };
    std::printf ("Whole processor, stereo, %d-sample blocks, programme material driven +%.0f dB, style %s\n",
                 options.blockSize, (double) driveDb, styles[options.style]);
    std::printf ("real-time factor (seconds of audio per CPU second, one core), best of %d runs of %.0f s\n\n",
                 options.repeats, options.seconds);
    std::printf ("%8s %6s %9s %9s %9s %9s %9s   %s\n", "rate", "link", "Off", "2x", "4x", "8x", "16x",
                 "mean reduction");

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        // Zero or less means all rates. The exact comparison works because these rates are whole
        // numbers that a double holds exactly.
        if (options.onlyRate > 0.0 && rate != options.onlyRate)
            continue;

        // Made after the filter, so a skipped rate costs nothing, and shared by every link and
        // stage at this rate.
        const auto material = makeProgramme (rate, options.seconds);

        for (float link : { 100.0f, 50.0f })
        {
            // Here a negative value means no filter; 0 is a filter that matches neither link.
            if (options.onlyLink >= 0.0f && link != options.onlyLink)
                continue;

            std::printf ("%8.0f %5.0f%%", rate, (double) link);
            float reduction = 0.0f;

            for (int stage = 0; stage <= 4; ++stage)
            {
                // Stage 0 is the Off column, so only a negative value can mean all stages.
                if (options.onlyStage >= 0 && stage != options.onlyStage)
                {
                    // The dash fills the same ten characters as a figure, which keeps the columns
                    // aligned.
                    std::printf (" %9s", "-");
                    continue;
                }

                const auto figure = measure (material, rate, stage, link, options);
                // Overwritten by each stage, so the row ends with the reduction of the last stage
                // measured, 16x in a full run.
                reduction = figure.averageReductionDb;
                std::printf (" %8.1fx", figure.realTime);
                // The line is still unfinished here; flushing shows each figure as soon as it is
                // ready.
                std::fflush (stdout);
            }

            std::printf ("   %.1f dB\n", (double) reduction);
        }
    }

    std::printf ("\n");
}
} // namespace bench
