/*
 * Joins the display's parts to the frame clock and decides what gets repainted. Once the
 * constructor has bound the ceiling parameter, the processor's meter feeds and the view settings,
 * each vertical blank calls onFrame, which advances the readouts and invalidates just the areas
 * whose content changed. Setting changes invalidate the whole screen. Both go through
 * repaintVisible, which leaves out the occluders, and paint then gathers the current state into
 * one Scene for the compositor.
 */
#include "TamrickScreen.h"

#include "tamrick/TamrickIds.h"
#include "tamrick/TamrickProcessor.h"

namespace tamrick
{
TamrickScreen::TamrickScreen (TamrickProcessor& p)
    : ceiling (*p.apvts().getParameter (ids::ceiling), &p.undoManager()),
      readouts ({ p.historyFifo, p.loudnessMeter, p.gainReductionMinDb, p.gainReductionDb }),
      settings (p.apvts().state), vblank (this, [this] { onFrame (juce::Time::getMillisecondCounterHiRes() / 1000.0); })
{
    // JUCE paints nothing behind an opaque component, so paint has to cover every pixel it is
    // asked for.
    setOpaque (true);
    ceiling.onChange = [this] { repaintVisible (getLocalBounds()); };

    // A restored state can bring another lane range, which the switch shows as well as the screen.
    settings.onRestored = [this] {
        grRangeSwitch.repaint();
        repaintVisible (getLocalBounds());
    };

    grRangeSwitch.getRange = [this] { return settings.getGrRange(); };
    grRangeSwitch.setRange = [this] (float range) { setGrRange (range); };
    addAndMakeVisible (grRangeSwitch);

    updateHelp();
}

TamrickScreen::~TamrickScreen() = default;

void TamrickScreen::setGrRange (float range)
{
    settings.setGrRange (range);
    grRangeSwitch.repaint();
    repaintVisible (getLocalBounds());
}

void TamrickScreen::setLoudnessLineShown (bool shown)
{
    settings.setLoudnessLineShown (shown);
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

    // An area of 100 x 100 with an occluder over its lower 40 rows leaves one rectangle of 100 x
    // 60 to repaint.
    for (const auto& hidden : occluders)
        visible.subtract (hidden);

    for (const auto& r : visible)
        repaint (r);
}

void TamrickScreen::onFrame (double now)
{
    const auto g = geometry();
    const auto step = readouts.advance (now, g, settings.isLoudnessLineShown());

    if (step.loudnessTexts)
        repaintVisible (g.loudnessStrip().getSmallestIntegerContainer());
    if (step.grText)
        repaintVisible (g.grReadoutArea().getSmallestIntegerContainer());
    if (step.hoverText)
        repaintVisible (g.readoutArea().getSmallestIntegerContainer());

    // A drag can move the line, its handle and its label at once, so the whole screen is repainted
    // even when no new history came in.
    if (ceiling.isDragging())
    {
        repaintVisible (getLocalBounds());
    }
    else if (step.drained > 0 || step.scrolled)
    {
        // Only the rows the traces cover, now or at the last step, change as they scroll.
        const auto area = traceArea();
        // The old rows are needed to erase the previous traces: if they covered 200 to 300 and now
        // cover 220 to 320, rows 200 to 320 are repainted.
        auto changed = area;
        changed.add (lastTraceArea);
        lastTraceArea = area;

        for (const auto& r : changed)
            repaintVisible (r);
    }
}

juce::RectangleList<int> TamrickScreen::traceArea() const
{
    return ScreenTraces::area (readouts.getHistory(), geometry(), settings.isLoudnessLineShown());
}

juce::String TamrickScreen::readoutAt (float x) const
{
    return readouts.readoutAt (x, geometry(), settings.isLoudnessLineShown());
}

void TamrickScreen::paint (juce::Graphics& g)
{
    const auto shape = geometry();
    const ScreenCompositor::Scene scene { shape,
                                          readouts.getHistory(),
                                          readouts.getLoudnessTexts(),
                                          readouts.getGrText(),
                                          readouts.getHoverText(),
                                          ceiling.getDb(),
                                          isCeilingActive(),
                                          settings.isLoudnessLineShown(),
                                          readouts.getHoverX() >= 0.0f,
                                          overLoudnessStrip,
                                          occluders };
    compositor.paint (g, *this, scene);
}
} // namespace tamrick
