/*
 * Turns the readings of two channels into peak and RMS bars, hold lines, clip lamps and a
 * largest-peak readout. Each vertical blank takes one set of readings, moves every channel's
 * levels in dB and asks for a repaint; painting changes none of that state. It cuts the height
 * into strips and gives each bar to the smooth or the segmented painter according to the skin. A
 * click clears the lamps and the readout, while the bars and hold lines carry on.
 */
#include "LevelMeter.h"

#include "DisplayHelp.h"
#include "velto/gui/toolkit/LcdSegments.h"
#include "velto/gui/toolkit/Text.h"
#include "velto/gui/toolkit/Theme.h"

#include <cmath>

namespace velto
{
namespace
{
    // A finite floor stands in for the minus infinity of zero gain, from which the smoothing could
    // not recover.
    constexpr float floorDb = -120.0f;
    // Slightly below 0 dB, about 0.99988 in gain, so a full-scale sample that rounds a little low
    // still counts as a clip.
    constexpr float clipDb = -0.001f;
    constexpr double holdSeconds = 1.5;

    float toDb (float gain)
    {
        return juce::Decibels::gainToDecibels (gain, floorDb);
    }

    /** Position of a level on a scale, 0..1; a degenerate scale puts every level at 0. */
    float scaleFraction (float db, float minDb, float maxDb)
    {
        // On a scale of -60..6 dB, -27 dB lies at 33 / 66 = 0.5.
        return maxDb != minDb ? juce::jlimit (0.0f, 1.0f, (db - minDb) / (maxDb - minDb)) : 0.0f;
    }
} // namespace

LevelMeter::LevelMeter (LevelMeterSource& levelSource, const juce::String& caption)
    : source (levelSource), label (caption), vblank (this, [this] { onFrame (vblankNow()); })
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setHelp (*this, "Level: peak meter. Click to reset the peak hold");
}

LevelMeter::~LevelMeter() = default;

void LevelMeter::setRange (float newMinDb, float newMaxDb)
{
    minDb = newMinDb;
    maxDb = newMaxDb;
    repaint();
}

float LevelMeter::dbToY (float db, juce::Rectangle<float> area, float minDb, float maxDb)
{
    // y grows downward, so the height is taken off the bottom: in a 132 px area over -60..6 dB, 0
    // dB lies 12 px below the top.
    return area.getBottom() - area.getHeight() * scaleFraction (db, minDb, maxDb);
}

float LevelMeter::fraction (float db) const
{
    return scaleFraction (db, minDb, maxDb);
}

void LevelMeter::onFrame (double timestamp)
{
    const auto dt = frameStep (lastTimestamp, timestamp);
    // The hold times are measured on this sum of clamped steps, so a stall counts as 0.1 s at
    // most.
    clock += dt;

    const auto readings = source.take();

    // The RMS closes in with a 300 ms time constant, about 5% of the gap in 1/60 s, and the peak
    // falls by 15 dB a second, 0.25 dB in the same step.
    const auto a = (float) (1.0 - std::exp (-1000.0 * dt / 300.0));
    const auto fall = (float) (15.0 * dt);

    for (size_t c = 0; c < channels.size(); ++c)
    {
        const auto& r = readings[c];
        auto& ch = channels[c];
        // A reading spoiled by a non-finite sample counts as an empty frame: the bars fall, and
        // the next frame reads true again.
        const bool finite = std::isfinite (r.peak) && std::isfinite (r.sumSquares);
        const bool hasSamples = r.count > 0 && finite;
        // Testing for samples first also avoids dividing by a zero count. A sum of 1 over 4
        // samples gives 0.5, about -6 dB.
        const auto rms = hasSamples ? std::sqrt (r.sumSquares / (float) r.count) : 0.0f;
        const auto peakNow = toDb (finite ? r.peak : 0.0f);
        const auto rmsNow = toDb (rms);

        if (hasSamples)
        {
            // The peak rises at once but falls no faster than the fixed rate, so short peaks stay
            // visible.
            ch.peakDb = std::max (ch.peakDb - fall, peakNow);
            ch.rmsDb += (rmsNow - ch.rmsDb) * a;
        }
        else
        {
            // Without usable samples there is nothing to average, so both levels sink at the same
            // fixed rate.
            ch.peakDb -= fall;
            ch.rmsDb -= fall;
        }

        // The falls above have no lower limit, so both levels are stopped at the floor here.
        ch.peakDb = std::max (ch.peakDb, floorDb);
        ch.rmsDb = std::max (ch.rmsDb, floorDb);

        // An equal peak renews the hold time, so a steady tone keeps its line. An expired hold
        // drops to the falling peak rather than to the momentary reading, which puts the line on
        // the bar's top and not beneath it.
        if (peakNow >= ch.holdDb || clock - ch.holdTime > holdSeconds)
        {
            ch.holdDb = ch.peakDb;
            ch.holdTime = clock;
        }

        // The lamp latches: only mouseDown turns it off again.
        if (peakNow >= clipDb)
            ch.clipped = true;

        maxPeakDb = std::max (maxPeakDb, peakNow);
    }

    repaint();
}

void LevelMeter::mouseDown (const juce::MouseEvent&)
{
    for (auto& ch : channels)
        ch.clipped = false;

    maxPeakDb = floorDb;
    repaint();
}

void LevelMeter::paint (juce::Graphics& g)
{
    const auto& screen = Theme::screen();
    const auto bounds = getLocalBounds();
    const auto x = (float) bounds.getX(), w = (float) bounds.getWidth();

    const auto readoutH = std::min (bounds.getHeight(), 16);
    g.setFont (Theme::numeric (11, Weight::SemiBold));
    g.setColour (maxPeakDb >= clipDb ? screen.danger : screen.text);
    text::drawFittedText (g, maxPeakDb <= -99.0f ? juce::String ("-inf") : juce::String (maxPeakDb, 1),
                          bounds.withHeight (readoutH), juce::Justification::centred, 1, 0.7f);

    // The strips are cut from what remains, each limited to the height left, so a small meter
    // loses its bars first and no strip gets a negative height.
    auto rest = bounds.toFloat().withTrimmedTop ((float) readoutH);

    if (label.isNotEmpty())
    {
        const auto captionH = std::min (rest.getHeight(), 14.0f);
        g.setFont (Theme::screenLabel (11));
        g.setColour (screen.textDim);
        text::drawText (g, printCase (label), rest.removeFromBottom (captionH), juce::Justification::centred, false);
    }

    rest.removeFromTop (std::min (rest.getHeight(), 2.0f));
    const auto lamp = rest.removeFromTop (std::min (rest.getHeight(), 4.0f));
    rest.removeFromTop (std::min (rest.getHeight(), 3.0f));

    if (maxDb == minDb)
        return; // no scale to draw bars on

    // Two bars share the width with a 2 px gap: 20 px gives bars of 9 px at offsets 0 and 11.
    const auto barW = (w - 2.0f) / 2.0f;
    const bool lcd = Theme::get().skin == Skin::instrument;

    for (size_t i = 0; i < channels.size(); ++i)
    {
        const auto bx = x + (float) i * (barW + 2.0f);
        const juce::Rectangle<float> bar (bx, rest.getY(), barW, rest.getHeight());
        const juce::Rectangle<float> lampRect (bx, lamp.getY(), barW, lamp.getHeight());

        if (lcd)
            paintLcdBar (g, channels[i], bar, lampRect);
        else
            paintSmoothBar (g, channels[i], bar, lampRect);
    }

    const auto grid = lcd::gridFor (*this, g);
    // The 0 dB line goes over the bars, after both are drawn; if 0 dB is off the scale, it sits at
    // the nearer end.
    const auto y0 = dbToY (0.0f, rest, minDb, maxDb);
    g.setColour (screen.outline);
    g.fillRect (lcd::snapped (grid, x, y0, x + w, y0 + 1.0f));
}

void LevelMeter::paintSmoothBar (juce::Graphics& g, const Channel& ch, juce::Rectangle<float> bar,
                                 juce::Rectangle<float> lamp) const
{
    const auto& screen = Theme::screen();

    g.setColour (screen.base.withAlpha (0.8f));
    g.fillRoundedRectangle (bar, 2.0f);

    juce::ColourGradient gradient (screen.accent.secondary.withAlpha (0.9f), bar.getX(), bar.getBottom(), screen.danger,
                                   bar.getX(), bar.getY(), false);
    // The stops are set by level and the gradient spans the whole bar, so a colour always marks
    // the same level: on -60..6 dB, -12 dB lies at 48 / 66 = 0.73.
    gradient.addColour (fraction (-12.0f), screen.accent.primary);
    gradient.addColour (fraction (-0.5f), screen.warning);

    const auto fillUpTo = [&] (float db) {
        const auto top = dbToY (db, bar, minDb, maxDb);
        g.fillRect (bar.withTop (top));
    };

    g.setGradientFill (gradient);
    // setOpacity alters the current fill and keeps the gradient. The faint peak goes first so that
    // the solid RMS covers its lower part.
    g.setOpacity (0.35f);
    fillUpTo (ch.peakDb);
    g.setOpacity (1.0f);
    fillUpTo (ch.rmsDb);

    // A hold at or below the scale's bottom gets no line, so an idle meter shows none.
    if (ch.holdDb > minDb)
    {
        const auto holdY = dbToY (ch.holdDb, bar, minDb, maxDb);
        g.setColour (ch.holdDb >= clipDb ? screen.danger : screen.text.withAlpha (0.85f));
        g.fillRect (juce::Rectangle<float> (bar.getX(), holdY - 1.0f, bar.getWidth(), 1.5f));
    }

    g.setColour (ch.clipped ? screen.danger : screen.base.withAlpha (0.8f));
    g.fillRoundedRectangle (lamp, 1.5f);
}

void LevelMeter::paintLcdBar (juce::Graphics& g, const Channel& ch, juce::Rectangle<float> bar,
                              juce::Rectangle<float> lamp) const
{
    const auto& screen = Theme::screen();
    const auto grid = lcd::gridFor (*this, g);
    const auto zero = fraction (0.0f);
    const auto peak = fraction (ch.peakDb);

    lcd::paintSegments (g, grid, bar, 2.0f, 1.0f, screen.text);
    // Up to 0 dB the peak is faint and the RMS solid over it; only the peak continues above, in
    // the danger colour. On -60..6 dB a peak of +3 dB adds the stretch from 0.91 to 0.95.
    lcd::paintSegments (g, grid, bar, 0.0f, std::min (zero, peak), screen.text.withAlpha (0.42f));
    lcd::paintSegments (g, grid, bar, 0.0f, std::min (zero, fraction (ch.rmsDb)), screen.text);
    if (peak > zero)
        lcd::paintSegments (g, grid, bar, zero, peak, screen.danger);

    if (ch.holdDb > minDb)
    {
        const auto holdY = dbToY (ch.holdDb, bar, minDb, maxDb);
        g.setColour (ch.holdDb >= clipDb ? screen.danger : screen.text);
        g.fillRect (lcd::snapped (grid, bar.getX(), holdY - 1.0f, bar.getRight(), holdY + 1.0f));
    }

    // An unlit lamp is still drawn faintly, so its place stays visible.
    g.setColour (ch.clipped ? screen.danger : screen.text.withAlpha (0.12f));
    g.fillRect (lcd::snapped (grid, lamp.getX(), lamp.getY(), lamp.getRight(), lamp.getBottom()));
}
} // namespace velto
