/*
 * Feeds four seconds of a synthetic stereo signal through the meters' sources and paints the
 * displays into one image. For each of 240 frames the code fills a block, pushes it into the feeds
 * and then advances the displays by hand, so no running message loop or display is needed. Feeds
 * are declared before the displays that read them, and displays before the panels that frame them,
 * so destruction runs the other way. Afterwards a pointer is simulated over two displays, and the
 * component tree is painted at the requested scale.
 */
#include "DisplaySheet.h"

#include "velto/gui/meters/DynamicsCurve.h"
#include "velto/gui/meters/GainReductionMeter.h"
#include "velto/gui/meters/Goniometer.h"
#include "velto/gui/meters/LevelMeter.h"
#include "velto/gui/meters/LoudnessDisplay.h"
#include "velto/gui/meters/ScrollingGraph.h"
#include "velto/gui/meters/SpectrumAnalyzer.h"
#include "velto/gui/toolkit/Panel.h"
#include "velto/gui/toolkit/Text.h"
#include "velto/gui/toolkit/Theme.h"

#include <cmath>

namespace velto
{
/** The gallery steps the displays' frames itself: there is no vertical blank without a display. */
struct FrameDriver
{
    static void frame (LevelMeter& d, double t) { d.onFrame (t); }
    static void frame (ScrollingGraph& d, double t) { d.onFrame (t); }
    static void frame (DynamicsCurve& d, double t) { d.onFrame (t); }
    static void frame (GainReductionMeter& d, double t) { d.onFrame (t); }
    static void frame (LoudnessDisplay& d, double t) { d.onFrame (t); }
    static void frame (Goniometer& d, double t) { d.onFrame (t); }
    // Unlike the others, the analyzer is given the time since its last step, not a running clock.
    static void step (SpectrumAnalyzer& d, float dt) { d.step (dt); }
};
} // namespace velto

namespace
{
using namespace velto;

constexpr double rate = 48000.0;
constexpr int perFrame = 800; // 60 frames per second
constexpr int sheetWidth = 1000, sheetHeight = 640;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// A 4:1 curve in decibels with a hard knee at -24. An input of -12 lies 12 above the knee, so it
// comes out at -24 + 12 / 4 = -21, a reduction of 9 dB.
float compressor (float in)
{
    return in <= -24.0f ? in : -24.0f + (in + 24.0f) / 4.0f;
}

/** A few seconds of a mix-like stereo signal: a bass line, a chord, noise, with a pumping envelope. */
struct Signal
{
    // The fixed seed makes the noise, and with it the pictures, the same on each run.
    juce::Random random { 42 };
    // Counts samples, not frames. Time is derived from it, so the sines stay continuous from one
    // block to the next.
    long long n = 0;
    float pink = 0.0f;

    std::pair<float, float> next()
    {
        const auto t = (double) n++ / rate;
        // Swings between 0.1 and 1.0 at 0.7 Hz, so the level crosses the compressor's knee
        // repeatedly during the run.
        const auto env = 0.55 + 0.45 * std::sin (twoPi * 0.7 * t);
        // A one-pole low-pass over white noise: it keeps 97% of the last value and adds 3% of a
        // new one, so it can never leave the range -1 to 1.
        pink = 0.97f * pink + 0.03f * (random.nextFloat() * 2.0f - 1.0f);
        const auto bass = 0.35 * std::sin (twoPi * 82.4 * t);
        const auto chord =
            0.12 * (std::sin (twoPi * 440.0 * t) + std::sin (twoPi * 554.4 * t) + std::sin (twoPi * 3300.0 * t));
        const auto mid = env * (bass + chord) + 0.5 * pink;
        const auto side = 0.03 * std::sin (twoPi * 1250.0 * t) + 0.15 * pink;
        // Turns mid and side into left and right. The noise, for example, ends up at 0.5 + 0.15 =
        // 0.65 on the left and 0.5 - 0.15 = 0.35 on the right, which gives the scope some width to
        // show.
        return { (float) (mid + side), (float) (mid - side) };
    }
};

/** A titled screen panel whose content area hosts one display. */
struct Framed
{
    // The panel needs its bounds before its content area can be asked for. Neither the sheet nor
    // the panel takes ownership, so the display has to be a live object of the caller.
    Framed (const juce::String& title, juce::Component& display, juce::Rectangle<int> bounds, juce::Component& sheet)
        : panel (title, Panel::Style::screen)
    {
        sheet.addAndMakeVisible (panel);
        panel.setBounds (bounds);
        panel.addAndMakeVisible (display);
        display.setBounds (panel.getContentBounds().reduced (Theme::get().skin == Skin::instrument ? 4 : 0));
    }

    Panel panel;
};

/** The analyzer's owner draws the hover peak; this is one way to do it. */
struct AnalyzerWithPeak : public juce::Component
{
    AnalyzerWithPeak (AnalyzerFifo* pre, AnalyzerFifo* post) : analyzer (pre, post) { addAndMakeVisible (analyzer); }
    void resized() override { analyzer.setBounds (getLocalBounds()); }

    // Drawn over the children because the analyzer is a child that fills this component and would
    // cover anything from paint().
    void paintOverChildren (juce::Graphics& g) override
    {
        if (! analyzer.hoverPeak.has_value())
            return;
        const auto& peak = *analyzer.hoverPeak;
        const auto& screen = Theme::screen();
        g.setColour (screen.highlight);
        g.fillEllipse (peak.x - 3.0f, peak.y - 3.0f, 6.0f, 6.0f);
        const auto font = Theme::numeric (11, Weight::Medium);
        const auto text = SpectrumAnalyzer::formatHz (peak.hz) + "  " + juce::String (peak.db, 1) + " dB";
        // Sits to the upper right of the peak: for a peak at (200, 100) the tag starts at (208,
        // 78) and ends at y = 96, clear of the dot.
        const juce::Rectangle<float> tag (peak.x + 8.0f, peak.y - 22.0f, Panel::readoutTagWidth (font, text), 18.0f);
        Panel::paintReadoutTag (g, tag, text, font, 1.0f);
    }

    SpectrumAnalyzer analyzer;
};
} // namespace

juce::Image renderDisplaySheet (float scale)
{
    const auto& ui = Theme::get();
    juce::Component sheet;
    sheet.setSize (sheetWidth, sheetHeight);

    LevelMeterSource levels;
    AnalyzerFifo preFifo, postFifo;
    preFifo.sampleRate = rate;
    postFifo.sampleRate = rate;
    HistoryFifo history;
    history.prepare (rate);
    AtomicLevel inputLevel, gainChange;
    LoudnessMeter loudness;
    loudness.prepare (rate);
    StereoScopeFifo scopeFeed (65536);

    LevelMeter meter (levels, "Out");
    AnalyzerWithPeak spectrum (&preFifo, &postFifo);
    ScrollingGraph graph (history, 6.0);
    // The default of -24 matches the knee of compressor(), so the threshold shown agrees with the
    // reduction that is fed in.
    juce::AudioParameterFloat threshold (juce::ParameterID { "threshold", 1 }, "Threshold", { -60.0f, 0.0f }, -24.0f);
    graph.setThresholdParameter (&threshold, nullptr);
    graph.setDetector (true, 0.0f, "det", {});
    DynamicsCurve curve (compressor, &inputLevel);
    GainReductionMeter grMeter (gainChange, 12.0f);
    LoudnessDisplay loudnessDisplay (loudness);
    Goniometer scope (scopeFeed);

    // Added before the framed panels, which are its siblings on the sheet, so it lies behind them.
    // Their bounds are therefore in sheet coordinates.
    Panel surface ("Displays", Panel::Style::surface);
    sheet.addAndMakeVisible (surface);
    surface.setBounds (sheet.getLocalBounds().reduced (8));

    Framed framedMeter ("Level", meter, { 20, 40, 90, 300 }, sheet);
    Framed framedSpectrum ("Spectrum", spectrum, { 120, 40, 540, 300 }, sheet);
    Framed framedGr ("GR", grMeter, { 670, 40, 60, 300 }, sheet);
    Framed framedLoudness ("Loudness", loudnessDisplay, { 740, 40, 240, 580 }, sheet);
    Framed framedGraph ("History", graph, { 20, 350, 420, 270 }, sheet);
    Framed framedCurve ("Curve", curve, { 450, 350, 130, 270 }, sheet);
    Framed framedScope ("Scope", scope, { 590, 350, 140, 270 }, sheet);

    // Four seconds of signal, frame by frame, through every feed.
    Signal signal;
    juce::AudioBuffer<float> block (2, perFrame);
    double t = 1.0;
    for (int frame = 0; frame < 240; ++frame)
    {
        float peak = 0.0f;
        for (int i = 0; i < perFrame; ++i)
        {
            const auto [l, r] = signal.next();
            block.setSample (0, i, l);
            block.setSample (1, i, r);
            peak = std::max ({ peak, std::abs (l), std::abs (r) });
            // The floor of -120 dB keeps digital silence from turning into minus infinity.
            const auto in = juce::Decibels::gainToDecibels (std::max (std::abs (l), std::abs (r)), -120.0f);
            const auto gr = std::min (0.0f, compressor (in) - in);
            // With the input at -12 dB the reduction is -9 dB, so the second value is the left
            // sample times about 0.355 and the last one is -24.
            history.accumulate (l, l * juce::Decibels::decibelsToGain (gr), gr, in - 12.0f);
        }
        levels.push (block);
        preFifo.push (block);
        // Halves the block in place. The level meter and the first analyzer feed have already
        // taken the full signal; what follows sees it about 6 dB lower, so these calls cannot be
        // reordered freely.
        block.applyGain (0.5f);
        postFifo.push (block);
        loudness.process (block);
        scopeFeed.push (block.getReadPointer (0), block.getReadPointer (1), perFrame);

        // The curve and the reduction meter get one value per frame, taken from the loudest sample
        // of either channel.
        const auto inDb = juce::Decibels::gainToDecibels (peak, -120.0f);
        inputLevel.set (inDb);
        gainChange.set (std::min (0.0f, compressor (inDb) - inDb));

        // The clock starts at 1.0 and reaches 5.0 after the last of the 240 frames.
        t += 1.0 / 60.0;
        FrameDriver::frame (meter, t);
        FrameDriver::step (spectrum.analyzer, 1.0f / 60.0f);
        FrameDriver::frame (graph, t);
        FrameDriver::frame (curve, t);
        FrameDriver::frame (grMeter, t);
        FrameDriver::frame (loudnessDisplay, t);
        FrameDriver::frame (scope, t);
    }

    // A pointer over the spectrum near 440 Hz and over the history.
    const auto x440 = (float) spectrum.getWidth() * std::log (440.0f / 20.0f) / std::log (1000.0f);
    // On a logarithmic axis of three decades from 20 Hz, 440 Hz lies at log(22) / log(1000), about
    // 0.447 of the width.
    spectrum.analyzer.setHoverX (x440);
    graph.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 250.0f, 150.0f }, {}, 1.0f,
                                       0.0f, 0.0f, 0.0f, 0.0f, &graph, &graph, juce::Time(), {}, juce::Time(), 1,
                                       false));
    // One further frame after the mouse move, with the clock still going forward, before the graph
    // is painted.
    FrameDriver::frame (graph, t += 1.0 / 60.0);

    // Rounded up so that a fractional scale does not cut off the last partial pixel.
    juce::Image image (juce::Image::ARGB, (int) std::ceil (sheetWidth * scale), (int) std::ceil (sheetHeight * scale),
                       true);
    juce::Graphics g (image);
    // Filled before the scaling is added, so it covers the whole image, including an edge that was
    // rounded up.
    g.fillAll (ui.skin == Skin::onyx ? onyx::colours::stone : ui.window);
    g.addTransform (juce::AffineTransform::scale (scale));
    sheet.paintEntireComponent (g, true);
    return image;
}
