/*
 * Shows a gain change as a bar hanging from the top, with a mark and a number for the deepest
 * recent reduction. Reduction is a negative level, so deeper means smaller in the comparisons
 * here. Each vertical blank advances the meter's clock, eases the bar and updates the hold;
 * painting only reads that state and draws a segmented or a smooth bar according to the skin.
 */
#include "GainReductionMeter.h"

#include "DisplayHelp.h"
#include "velto/gui/toolkit/LcdSegments.h"
#include "velto/gui/toolkit/Text.h"
#include "velto/gui/toolkit/Theme.h"

namespace velto
{
GainReductionMeter::GainReductionMeter (AtomicLevel& gainChange, float fullScaleDb)
    : level (gainChange), maxGrDb (fullScaleDb), vblank (this, [this] { onFrame (vblankNow()); })
{
    setHelp (*this, "GR: gain reduction in dB");
}

GainReductionMeter::~GainReductionMeter() = default;

void GainReductionMeter::onFrame (double timestamp)
{
    const auto dt = frameStep (lastTimestamp, timestamp);
    // Summing clamped steps means a long stall adds at most 0.1 s, so the hold doesn't expire
    // merely because frames were missing.
    clock += dt;

    const auto v = level.getFinite (0.0f);
    smoothingMs = v < shownDb ? 20.0f : 180.0f; // more reduction shows at once, less slowly
    targetDb = v;
    if (shownDb != v)
        smoothToward (shownDb, v, dt, smoothingMs);

    // A deeper level replaces the hold at once; otherwise it lasts 1.5 s and then jumps to the
    // current reading, not to the eased bar.
    if (v < holdDb || clock - holdTime > 1.5)
    {
        holdDb = v;
        holdTime = clock;
    }

    repaint();
}

void GainReductionMeter::paint (juce::Graphics& g)
{
    const auto& screen = Theme::screen();
    const auto bounds = getLocalBounds();

    const auto readoutH = std::min (bounds.getHeight(), 16);
    g.setFont (Theme::numeric (11, Weight::SemiBold));
    g.setColour (screen.text);
    text::drawFittedText (g, juce::String (holdDb, 1), bounds.withHeight (readoutH), juce::Justification::centred, 1,
                          0.7f);

    // The readout takes its height first: at 20 px it gets 16, the caption 4 and the bar nothing.
    const auto captionH = std::min (bounds.getHeight() - readoutH, 14);
    g.setFont (Theme::screenLabel (11));
    g.setColour (screen.textDim);
    text::drawText (g, "GR", bounds.withTop (bounds.getBottom() - captionH), juce::Justification::centred, false);

    auto bar = bounds.toFloat().withTrimmedTop ((float) readoutH).withTrimmedBottom ((float) captionH);
    bar.removeFromTop (std::min (bar.getHeight(), 9.0f));

    // A full scale of 0 dB (outside the contract) shows an empty bar rather than dividing by zero.
    const auto fraction = [this] (float db) {
        // With a full scale of 24 dB, -6 dB fills 0.25 of the bar; a positive gain change is
        // clamped to an empty one.
        return maxGrDb > 0.0f ? juce::jlimit (0.0f, 1.0f, -db / maxGrDb) : 0.0f;
    };
    const auto fs = fraction (shownDb);
    const auto fh = fraction (holdDb);
    const auto markY = bar.getY() + fh * bar.getHeight();

    if (Theme::get().skin == Skin::instrument)
    {
        const auto grid = lcd::gridFor (*this, g);
        lcd::paintSegments (g, grid, bar, 2.0f, 1.0f, screen.text);
        // Segment positions count from the bottom, so a bar hanging from the top covers 1 - fs to
        // 1: a fraction of 0.25 lights 0.75..1.
        lcd::paintSegments (g, grid, bar, 1.0f - fs, 1.0f, screen.danger);
        if (holdDb < -0.05f)
        {
            g.setColour (screen.text);
            g.fillRect (lcd::snapped (grid, bar.getX(), markY - 1.0f, bar.getRight(), markY + 1.0f));
        }
        return;
    }

    g.setColour (screen.base.withAlpha (0.8f));
    g.fillRoundedRectangle (bar, 2.0f);

    // The gradient spans the whole bar while the fill is cut short, so a given depth keeps its
    // colour as the bar grows.
    g.setGradientFill (juce::ColourGradient (screen.danger.withAlpha (0.7f), 0.0f, bar.getY(),
                                             screen.danger.brighter (0.3f), 0.0f, bar.getBottom(), false));
    g.fillRect (bar.withHeight (fs * bar.getHeight()));

    g.setColour (screen.text.withAlpha (0.85f));
    g.fillRect (juce::Rectangle<float> (bar.getX(), markY - 1.0f, bar.getWidth(), 1.5f));
}
} // namespace velto
