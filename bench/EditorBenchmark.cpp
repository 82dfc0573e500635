/*
 * Measures what the message thread spends on a display frame of the limiter's editor, without
 * opening a window. Synthetic audio runs through a real processor, the editor's screen and output
 * strip are advanced by hand, and the area they report as changed is painted into an image. This
 * is done at scales 1 and 2, and a separately timed audio cost is subtracted before the results
 * are printed in milliseconds and as shares of a core.
 */
#include "EditorBenchmark.h"

#include "tamrick/TamrickProcessor.h"
#include "tamrick/editor/TamrickEditor.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace bench
{
namespace
{
    // Drum-like hits over noise, limited by the processor so the screen has moving traces.
    void play (tamrick::TamrickProcessor& processor, double seconds, double& phase)
    {
        // 480 samples are 10 ms at 48 kHz, hence 100 blocks per second below.
        juce::AudioBuffer<float> block (2, 480);
        juce::MidiBuffer midi;
        juce::Random random (7);

        for (int b = 0; b < (int) (seconds * 100.0); ++b)
        {
            // phase counts samples and belongs to the caller, so the hits carry on across calls
            // instead of restarting with each one.
            for (int i = 0; i < block.getNumSamples(); ++i, phase += 1.0)
            {
                // Time since the last hit, with one every half second: at phase 36000 the clock is
                // at 0.75 s and t is 0.25 s.
                const auto t = std::fmod (phase / 48000.0, 0.5);
                const auto hit =
                    (float) (std::exp (-t * 18.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * t));
                // The hit stays within 0.9 and the noise within 0.05 either way, so the input
                // stays below full scale; the gain parameter drives it into the limiter.
                const auto x = 0.9f * hit + 0.1f * (random.nextFloat() - 0.5f);
                block.setSample (0, i, x);
                block.setSample (1, i, x);
            }
            processor.processBlock (block, midi);
        }
    }

    /** The screen's and the strip's repaint of one vertical blank, as the window would paint it. */
    juce::RectangleList<int> dirtyArea (tamrick::TamrickEditor& editor)
    {
        auto& screen = editor.getScreen();
        auto area = screen.traceArea();
        // The trace area is in the screen's own coordinates; adding the screen's position moves it
        // into those of its parent.
        area.offsetAll (screen.getPosition());
        for (auto r : screen.occluders)
            area.subtract (r + screen.getPosition());
        // Added after the occluders are cut out, so they cannot remove any of the strip's
        // rectangles.
        const auto& strip = editor.getOutputStrip();
        for (auto r : strip.getFrameRepaint())
            area.add (r + strip.getPosition());
        return area;
    }
} // namespace

void runEditorBenchmark (const Options& options)
{
    std::printf ("\nGUI: limiter editor, CPU ms of the message thread per display frame (best of %d)\n",
                 options.repeats);
    std::printf ("  %-34s %10s %10s\n", "", "scale 1", "scale 2");

    tamrick::TamrickProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, 480);
    processor.prepareToPlay (48000.0, 480);
    processor.apvts().getParameter ("gain")->setValueNotifyingHost (
        processor.apvts().getParameter ("gain")->convertTo0to1 (6.0f));

    // createEditor hands over ownership. Being declared after the processor, the editor is
    // destroyed first, as JUCE requires.
    std::unique_ptr<tamrick::TamrickEditor> editor (dynamic_cast<tamrick::TamrickEditor*> (processor.createEditor()));
    double phase = 0.0, now = 1.0;
    // Six seconds of audio give the traces a history before anything is painted.
    play (processor, 6.0, phase);

    double perFrame[2] {};
    for (int s = 1; s <= 2; ++s)
    {
        // The image grows with the scale while the editor keeps its layout; the transform in the
        // frame does the enlarging.
        juce::Image window (juce::Image::ARGB, 820 * s, 600 * s, true);

        // A first frame renders the caches; the figure is the steady state after it.
        const auto frame = [&] {
            play (processor, 1.0 / 60.0, phase);
            now += 1.0 / 60.0;
            editor->getScreen().onFrame (now);
            editor->getOutputStrip().onFrame (now);
            juce::Graphics g (window);
            g.addTransform (juce::AffineTransform::scale ((float) s));
            // Read after both onFrame calls, which bring the components up to date. Clipping after
            // the transform lets the area stay in unscaled editor coordinates.
            g.reduceClipRegion (dirtyArea (*editor));
            editor->paintEntireComponent (g, false);
        };
        frame();

        constexpr int frames = 60;
        perFrame[s - 1] = bestCpuSeconds (options.repeats,
                                          [&] {
                                              for (int i = 0; i < frames; ++i)
                                                  frame();
                                          })
            / frames;
    }

    // The audio of a frame (1/60 s) runs inside the measured time; take it out.
    const auto audio = bestCpuSeconds (options.repeats, [&] { play (processor, 1.0, phase); }) / 60.0;
    // The two times come from separate measurements, so their difference can dip below zero; the
    // clamp shows that as 0.
    for (auto& f : perFrame)
        f = std::max (0.0, f - audio);

    std::printf ("  %-34s %10.2f %10.2f\n", "screen and strip, one frame", 1000.0 * perFrame[0], 1000.0 * perFrame[1]);
    // The factor is 60 frames times 100 %: 1 ms per frame is 6 % of a core here and 10 % at 100
    // frames per second.
    std::printf ("  %-34s %9.1f%% %9.1f%%\n", "share of one core at 60 frames/s", 6000.0 * perFrame[0],
                 6000.0 * perFrame[1]);
    std::printf ("  %-34s %9.1f%% %9.1f%%\n", "share of one core at 100 frames/s", 10000.0 * perFrame[0],
                 10000.0 * perFrame[1]);
}
} // namespace bench
