#include "TamrickScreen.h"

#include "ScreenText.h"
#include "tamrick/TamrickProcessor.h"

#include <cmath>

namespace tamrick
{
namespace
{
    // View settings kept in the plug-in's state, outside the undo history.
    const juce::Identifier grRangeId ("grRange");
    const juce::Identifier loudnessLineId ("loudnessLine");

    constexpr double textPeriod = 0.25; // loudness and hover texts, 4 per second
    constexpr double grHoldSeconds = 1.5;
    constexpr float grFallDbPerSecond = 20.0f;
    constexpr int hoverWindowFrames = 60;
} // namespace

TamrickScreen::TamrickScreen (TamrickProcessor& p)
    : processor (p),
      ceilingParameter (dynamic_cast<juce::AudioParameterFloat*> (p.apvts().getParameter (ids::ceiling))),
      ceilingAttachment (
          *p.apvts().getParameter (ids::ceiling),
          [this] (float value) {
              ceilingDb = value;
              repaintVisible (getLocalBounds());
          },
          &p.undoManager()),
      vblank (this, [this] { onFrame (juce::Time::getMillisecondCounterHiRes() / 1000.0); })
{
    jassert (ceilingParameter != nullptr);
    setOpaque (true);
    ceilingAttachment.sendInitialUpdate();

    // Reduction collected while no screen was open is not this screen's to show.
    processor.gainReductionMinDb.exchange (0.0f);

    readViewProperties();
    processor.apvts().state.addListener (this);

    grRangeSwitch.getRange = [this] { return grRangeDb; };
    grRangeSwitch.setRange = [this] (float range) { setGrRange (range); };
    addAndMakeVisible (grRangeSwitch);

    updateHelp();
}

TamrickScreen::~TamrickScreen()
{
    processor.apvts().state.removeListener (this);
}

void TamrickScreen::readViewProperties()
{
    const auto& state = processor.apvts().state;
    grRangeDb = 12.0f;

    if (const auto* stored = state.getPropertyPointer (grRangeId))
    {
        const auto range = (double) *stored;
        for (auto allowed : velto::onyx::GrRangeSwitch::ranges)
            if (range == (double) allowed)
                grRangeDb = allowed;
    }

    loudnessLineShown = (bool) state.getProperty (loudnessLineId, true);
}

void TamrickScreen::valueTreeRedirected (juce::ValueTree&)
{
    // The host restored a state: show its view settings.
    readViewProperties();
    grRangeSwitch.repaint();
    repaintVisible (getLocalBounds());
}

void TamrickScreen::setGrRange (float range)
{
    grRangeDb = range;
    processor.apvts().state.setProperty (grRangeId, range, nullptr);
    grRangeSwitch.repaint();
    repaintVisible (getLocalBounds());
}

void TamrickScreen::setLoudnessLineShown (bool shown)
{
    loudnessLineShown = shown;
    processor.apvts().state.setProperty (loudnessLineId, shown, nullptr);
    repaintVisible (getLocalBounds());
}

void TamrickScreen::resized()
{
    grRangeSwitch.setBounds (3, 40, 38, 22);
}

void TamrickScreen::repaintVisible (juce::Rectangle<int> area)
{
    if (occluders.isEmpty())
    {
        repaint (area);
        return;
    }

    juce::RectangleList<int> visible;
    if (! area.isEmpty())
        visible.add (area);

    for (const auto& hidden : occluders)
        visible.subtract (hidden);

    for (const auto& r : visible)
        repaint (r);
}

void TamrickScreen::onFrame (double now)
{
    double dt = 1.0 / 60.0;
    if (lastFrameTime > 0.0)
        dt = juce::jlimit (0.0, 0.1, now - lastFrameTime);
    lastFrameTime = now;

    const auto drained = history.drain (processor.historyFifo);
    const auto moved = history.scroll (dt);

    loudnessTimer += dt;
    if (loudnessTimer >= textPeriod)
    {
        loudnessTimer = 0.0;
        refreshLoudnessTexts();
    }

    stepGainReduction (dt);

    hoverTimer += dt;
    if (hoverX >= 0.0f && hoverTimer >= textPeriod)
    {
        const auto text = readoutAt (hoverX);
        hoverTimer = 0.0;

        // Also while nothing scrolls (transport stopped), a new readout must show.
        if (text != hoverText)
        {
            hoverText = text;
            repaintVisible (readoutArea().getSmallestIntegerContainer());
        }
    }

    if (dragging)
    {
        repaintVisible (getLocalBounds());
    }
    else if (drained > 0 || moved)
    {
        // Only the rows the traces cover, now or at the last step, change as they scroll.
        const auto area = traceArea();
        auto changed = area;
        changed.add (lastTraceArea);
        lastTraceArea = area;

        for (const auto& r : changed)
            repaintVisible (r);
    }
}

juce::RectangleList<int> TamrickScreen::traceArea() const
{
    const auto f = (int) std::floor (history.lead());
    const auto h = (float) getHeight();
    auto laneBottom = laneTop, levelTopY = h;

    // One frame more at each end: the layer's whole-pixel scroll may still show it.
    for (int b = f - 1; b <= f + columns + 1; ++b)
    {
        const auto& frame = history.back (b);
        laneBottom = std::max (laneBottom, yForGr (-frame.gainDb));
        levelTopY = std::min (levelTopY, std::max (levelTop, yForDb (std::max (frame.inDb, frame.outDb))));
        if (loudnessLineShown && frame.detDb > -70.0f)
            levelTopY = std::min (levelTopY, yForDb (frame.detDb + 2.0f));
    }

    // The strokes and the lane's glow reach a few pixels past their points.
    constexpr float reach = 4.0f;
    const auto left = (int) plotLeft - 2;
    juce::RectangleList<int> area;
    area.add (juce::Rectangle<int>::leftTopRightBottom (left, (int) std::floor (laneTop - reach), getWidth(),
                                                        (int) std::ceil (laneBottom + reach)));
    area.add (
        juce::Rectangle<int>::leftTopRightBottom (left, (int) std::floor (levelTopY - reach), getWidth(), getHeight()));
    return area;
}

void TamrickScreen::refreshLoudnessTexts()
{
    const auto& meter = processor.loudnessMeter;
    const std::array<juce::String, 4> texts { screenText::loudness (meter.integrated.load (std::memory_order_relaxed)),
                                              screenText::loudness (meter.momentary.load (std::memory_order_relaxed)),
                                              screenText::loudness (meter.shortTerm.load (std::memory_order_relaxed)),
                                              juce::String (meter.loudnessRange.load (std::memory_order_relaxed), 1) };
    if (texts != loudnessTexts)
    {
        loudnessTexts = texts;
        repaintVisible (loudnessStrip().getSmallestIntegerContainer());
    }
}

void TamrickScreen::stepGainReduction (double dt)
{
    const auto collected = processor.gainReductionMinDb.exchange (0.0f);
    const auto depth = -std::min (processor.gainReductionDb.load (std::memory_order_relaxed), collected);

    if (depth >= grHeldDb)
    {
        grHeldDb = depth;
        grHoldTimer = 0.0;
    }
    else
    {
        grHoldTimer += dt;
        if (grHoldTimer > grHoldSeconds)
            grHeldDb = std::max (grHeldDb - grFallDbPerSecond * (float) dt, depth);
    }

    const auto text =
        grHeldDb < 0.05f ? juce::String ("0.0") : velto::onyx::withMinus ("-" + juce::String (grHeldDb, 1));
    if (text != grText)
    {
        grText = text;
        repaintVisible (grReadoutArea().getSmallestIntegerContainer());
    }
}

juce::String TamrickScreen::readoutAt (float x) const
{
    const auto right = plotRight();
    const auto k = juce::jlimit (0.0f, (float) columns, (right - x) / columnStep());
    const auto back = (int) std::nearbyint (history.lead() + k);

    float in = -120.0f, out = -120.0f, gr = 0.0f;
    for (int n = std::max (back - hoverWindowFrames, 0); n <= back + hoverWindowFrames; ++n)
    {
        const auto& frame = history.back (n);
        in = std::max (in, frame.inDb);
        out = std::max (out, frame.outDb);
        gr = std::min (gr, frame.gainDb);
    }

    const auto t = k / 120.0f;
    auto text = (t < 0.05f ? juce::String ("NOW") : velto::onyx::withMinus ("-" + juce::String (t, 1)) + " S")
        + "   IN " + screenText::level (in) + "   OUT " + screenText::level (out) + "   GR " + screenText::decimal (gr);

    if (loudnessLineShown)
        text << "   ST " << screenText::loudness (history.back (back).detDb);

    return text;
}
} // namespace tamrick
