/*
 * Draws logarithmic frequency lines and linear dB lines over an area, with labels inside its edges
 * on request. It keeps no state between calls: the axis limits become two mapping functions, which
 * place the vertical lines from a fixed table and the horizontal ones at multiples of the dB step.
 * Labels come last, on top of the lines, and are shifted or dropped where they would leave the
 * area or collide.
 */
#include "FrequencyAxis.h"

#include "GridLevels.h"
#include "velto/gui/toolkit/Text.h"
#include "velto/gui/toolkit/Theme.h"

#include <cmath>

namespace velto
{
namespace
{
    constexpr float freqs[] = { 20,  30,  40,  50,   60,   70,   80,   90,   100,  200,  300,  400,  500,   600,
                                700, 800, 900, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000 };

    struct Label
    {
        float hz;
        const char* text;
    };

    constexpr Label labels[] = { { 50, "50" },   { 100, "100" }, { 200, "200" }, { 500, "500" },
                                 { 1000, "1k" }, { 2000, "2k" }, { 5000, "5k" }, { 10000, "10k" } };

    bool isDecade (float hz)
    {
        // Exact comparison works because the values come from the table above, and a float holds
        // these whole numbers exactly.
        return hz == 100.0f || hz == 1000.0f || hz == 10000.0f;
    }
} // namespace

void FrequencyAxis::paintGrid (juce::Graphics& g, juce::Rectangle<float> area, bool withLabels, float dbStep) const
{
    // A scale without a finite width, or a step that never advances, has nothing to draw.
    if (! (maxHz > minHz) || minHz <= 0.0f || ! std::isfinite (maxHz) || ! (maxDb > minDb)
        || ! std::isfinite (maxDb - minDb) || ! (dbStep > 0.0f) || ! std::isfinite (dbStep))
        return;

    const auto& screen = Theme::screen();
    const auto logSpan = std::log (maxHz / minHz);
    // Equal ratios get equal widths: over 20..20000 Hz, 200 Hz lies at log(10) / log(1000), one
    // third of the way. The check above keeps the logarithms defined.
    const auto xOf = [&] (float hz) { return area.getX() + area.getWidth() * std::log (hz / minHz) / logSpan; };
    const auto yOf = [&] (float db) { return area.getY() + area.getHeight() * (maxDb - db) / (maxDb - minDb); };
    const auto inSpan = [&] (float hz) { return hz >= minHz && hz <= maxHz; };

    for (auto f : freqs)
    {
        if (! inSpan (f))
            continue;
        g.setColour (isDecade (f) ? screen.gridStrong.withMultipliedAlpha (0.85f)
                                  : screen.grid.withMultipliedAlpha (0.75f));
        g.drawVerticalLine (juce::roundToInt (xOf (f)), area.getY(), area.getBottom());
    }

    // Starting at a multiple of the step puts a line on 0 dB for whole-number steps: from -84 with
    // a step of 10 the first line is -80, and the ninth is 0, which gets the strong colour.
    const auto firstDb = dbStep * std::ceil (minDb / dbStep);
    forEachGridLevel (firstDb, maxDb, dbStep, [&] (float d) {
        g.setColour (d == 0.0f ? screen.gridStrong.withMultipliedAlpha (0.85f)
                               : screen.grid.withMultipliedAlpha (0.9f));
        g.drawHorizontalLine (juce::roundToInt (yOf (d)), area.getX(), area.getRight());
    });

    if (! withLabels)
        return;

    const auto font = Theme::numeric (11, Weight::Medium);
    const auto lh = std::ceil (font.getHeight()) + 2.0f;
    g.setFont (font);
    g.setColour (screen.textDim);

    for (const auto& label : labels)
    {
        if (! inSpan (label.hz))
            continue;

        const auto boxW = std::ceil (text::width (font, label.text)) + 2.0f;
        auto left = xOf (label.hz) - boxW * 0.5f;
        // A label centred near an edge is pushed inward to stay 3 px clear of it.
        if (left < area.getX() + 3.0f)
            left = area.getX() + 3.0f;
        else
            left = std::min (left, area.getRight() - 3.0f - boxW);

        text::drawText (g, label.text, juce::Rectangle<float> (left, area.getBottom() - lh - 3.0f, boxW, lh),
                        juce::Justification::centred, false);
    }

    forEachGridLevel (firstDb, maxDb, dbStep, [&] (float d) {
        const auto y = yOf (d);
        // Skips levels whose text would cross the top edge or run into the row of frequency
        // labels. The return leaves only this level out; the walk goes on.
        if (y < area.getY() + lh * 0.5f + 1.0f || y > area.getBottom() - 1.5f * lh - 3.0f)
            return;

        // The fraction is cut toward zero, so a line at -7.5 dB is labelled -7.
        text::drawText (g, juce::String (integerPart (d)),
                        juce::Rectangle<float> (area.getRight() - 38.0f, y - lh * 0.5f, 34.0f, lh),
                        juce::Justification::centredRight, false);
    });
}
} // namespace velto
