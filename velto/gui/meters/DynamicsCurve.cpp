/*
 * Plots a transfer curve in dB over a grid with a dashed unity diagonal, and moves a dot along it
 * with the live input level. Each vertical blank reads the level, chooses a rise or fall time and
 * eases the dot, asking for a repaint only while the dot is off its target. Painting evaluates the
 * curve again at the dot's eased level, which keeps the dot on the line.
 */
#include "DynamicsCurve.h"

#include "GridLevels.h"
#include "velto/gui/toolkit/Theme.h"

#include <cmath>

namespace velto
{
DynamicsCurve::DynamicsCurve (std::function<float (float)> transfer, AtomicLevel* input)
    : curve (std::move (transfer)), level (input), vblank (this, [this] { onFrame (vblankNow()); })
{
    setInterceptsMouseClicks (false, false);
}

DynamicsCurve::~DynamicsCurve() = default;

void DynamicsCurve::onFrame (double timestamp)
{
    if (level != nullptr)
    {
        const auto v = level->getFinite (-120.0f);
        // The choice compares with the eased dot, not the previous target, so it is made anew each
        // frame: a dot at -40 dB with the level at -20 dB uses 35 ms until it has caught up.
        dotMs = v > dotDb ? 35.0f : 220.0f; // quick to rise, slow to fall
        dotTarget = v;
    }

    // The clock steps even while the dot rests. Otherwise the first move after a pause would get
    // the full 0.1 s step and cover about 94% of a rise in one frame.
    const auto dt = frameStep (lastTimestamp, timestamp);

    // Exact equality is enough here because smoothToward snaps the value onto its target.
    if (dotDb == dotTarget)
        return;

    smoothToward (dotDb, dotTarget, dt, dotMs);
    repaint();
}

void DynamicsCurve::paint (juce::Graphics& g)
{
    const auto& screen = Theme::screen();
    const auto b = getLocalBounds().toFloat();
    const juce::Rectangle<float> plot (b.getX() + 4.0f, b.getY() + 4.0f, std::max (0.0f, b.getWidth() - 8.0f),
                                       std::max (0.0f, b.getHeight() - 8.0f));

    // Without a finite span or an area there is no scale to place the curve on.
    if (! (maxDb > minDb) || ! std::isfinite (maxDb - minDb) || plot.isEmpty())
        return;

    const auto span = maxDb - minDb;
    const auto xOf = [&] (float in) { return plot.getX() + (in - minDb) / span * plot.getWidth(); };
    const auto yOf = [&] (float out) { return plot.getBottom() - (out - minDb) / span * plot.getHeight(); };
    // Clamping makes a curve that leaves the scale run along the plot's edge.
    const auto output = [&] (float in) { return juce::jlimit (minDb, maxDb, curve (in)); };

    g.setColour (screen.grid);
    forEachGridLevel (minDb, maxDb, 12.0f, [&] (float d) {
        g.drawVerticalLine (juce::roundToInt (xOf (d)), plot.getY(), plot.getBottom());
        g.drawHorizontalLine (juce::roundToInt (yOf (d)), plot.getX(), plot.getRight());
    });

    juce::Path unity, dashed;
    unity.startNewSubPath (xOf (minDb), yOf (minDb));
    unity.lineTo (xOf (maxDb), yOf (maxDb));
    const float dashes[] = { 4.0f, 5.0f };
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, unity, dashes, 2);
    g.setColour (screen.textFaint.withAlpha (0.5f));
    g.fillPath (dashed);

    juce::Path transfer;
    for (int i = 0; i <= 160; ++i)
    {
        // 161 points include both ends: over -60..0 dB they lie 0.375 dB apart.
        const auto in = minDb + (float) i * span / 160.0f;
        const juce::Point<float> p (xOf (in), yOf (output (in)));
        if (i == 0)
            transfer.startNewSubPath (p);
        else
            transfer.lineTo (p);
    }

    {
        juce::Graphics::ScopedSaveState state (g);
        // The clip keeps the stroke's width inside the plot. It ends with this block, so the dot
        // below may overlap the edge.
        g.reduceClipRegion (plot.toNearestInt());
        g.setGradientFill (juce::ColourGradient (screen.accent.primary, plot.getBottomLeft(), screen.accent.secondary,
                                                 plot.getTopRight(), false));
        if (screen.isDark)
        {
            // A soft glow under the line on dark screens.
            g.setOpacity (0.04f);
            g.strokePath (transfer, juce::PathStrokeType (4.4f));
            g.setOpacity (0.08f);
            g.strokePath (transfer, juce::PathStrokeType (3.2f));
        }
        g.setOpacity (1.0f);
        g.strokePath (transfer,
                      juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The dot starts at -120 dB, below the default scale, so it stays hidden until a level lifts
    // it past minDb.
    if (dotDb > minDb)
    {
        const juce::Point<float> dot (xOf (dotDb), yOf (output (dotDb)));
        g.setColour (screen.accent.primary.withAlpha (0.25f));
        g.fillEllipse (juce::Rectangle<float> (20.0f, 20.0f).withCentre (dot));
        g.setColour (screen.highlight);
        g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (dot));
    }
}
} // namespace velto
