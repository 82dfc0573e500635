/*
 * Times a spectrum analyzer trace by replaying display frames: each one pushes a frame's worth of
 * noise into a fifo and then updates the trace that reads from it. The loop repeats for four point
 * counts, and the best CPU time is divided by the number of frames. The push is part of the
 * figure.
 */
#include "DisplayBenchmark.h"

#include "velto/gui/meters/AnalyzerSettings.h"
#include "velto/gui/meters/SpectrumAnalyzer.h"

#include <cmath>
#include <cstdio>

namespace bench
{
void runDisplayBenchmark (const Options& options)
{
    constexpr double rate = 48000.0;
    constexpr int perFrame = 800; // 60 frames per second
    constexpr float dt = 1.0f / 60.0f;
    const int frames = (int) std::lround (options.seconds * 60.0);

    std::printf ("\nSpectrum analyzer trace, 48 kHz, one frame = 800 samples, 60 frames per second\n");
    std::printf ("%8s  %14s  %12s\n", "points", "us per frame", "% of a core");

    juce::AudioBuffer<float> block (2, perFrame);
    // The fixed seed gives the same noise in each run.
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < perFrame; ++i)
            block.setSample (c, i, random.nextFloat() - 0.5f);

    for (int points : { 150, 300, 600, 1200 })
    {
        // A new fifo and trace per point count keep old history out of the next row. The trace
        // gets a raw pointer, so the fifo is declared first and outlives it.
        auto fifo = std::make_unique<velto::AnalyzerFifo>();
        fifo->sampleRate = rate;
        velto::SpectrumAnalyzer::Trace trace (fifo.get());
        const auto feel = velto::AnalyzerSettings::feel (velto::AnalyzerSettings::Speed::medium);

        const auto seconds = bestCpuSeconds (options.repeats, [&] {
            for (int f = 0; f < frames; ++f)
            {
                fifo->push (block);
                trace.update (20.0f, 20000.0f, points, dt, feel);
            }
        });

        const auto perFrameSeconds = seconds / frames;
        // 50 us per frame, 60 times a second, is 0.30 % of a core.
        std::printf ("%8d  %14.1f  %12.2f\n", points, perFrameSeconds * 1.0e6, perFrameSeconds * 60.0 * 100.0);
    }
}
} // namespace bench
