#include "PlateRenderer.h"

#include "velto/gui/toolkit/Theme.h"

#include <cmath>

namespace velto::onyx
{
void paintStone (juce::Graphics& g, juce::Rectangle<float> r)
{
    g.setColour (colours::stone);
    g.fillRect (r);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (r.toNearestInt());

    // Strata: wide ellipses about a point far below the screen, so only shallow arcs show.
    const juce::Point<float> origin (r.getX() - 0.25f * r.getWidth(), r.getY() + 1.9f * r.getHeight());
    float size = 300.0f;

    for (int k = 0; size < 2200.0f; ++k)
    {
        juce::Path ellipse;
        ellipse.addEllipse (-1.5f * size, -size, 3.0f * size, 2.0f * size);
        ellipse.applyTransform (juce::AffineTransform::rotation (-0.12f).translated (origin));
        g.setColour (juce::Colour (0xFFCDCDD4).withAlpha (0.008f + 0.014f * std::abs (std::sin (1.7f * (float) k))));
        g.strokePath (ellipse, juce::PathStrokeType ((float) (3 + (13 * k) % 7)));
        size += (float) (9 + (37 * k) % 23);
    }

    g.setGradientFill (juce::ColourGradient (colours::stone.withAlpha (0.0f), r.getX() + 0.5f * r.getWidth(),
                                             r.getY() + 0.45f * r.getHeight(), colours::stone.withAlpha (0.7f),
                                             r.getX(), r.getY(), true));
    g.fillRect (r);
}

void paintScales (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, float size)
{
    // Scales need a size to repeat by and an area with edges.
    if (! (size > 0.0f) || ! std::isfinite (size) || ! std::isfinite (r.getX()) || ! std::isfinite (r.getY())
        || ! std::isfinite (r.getRight()) || ! std::isfinite (r.getBottom()))
        return;

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (r.toNearestInt());
    g.setColour (colour);

    // Rows and arcs are counted from r's corner, but only those that can touch the clip are
    // drawn, so an area of any extent costs what shows of it. An arc spans size across and half
    // of it upwards from its row, plus its line.
    const auto clip = g.getClipBounds().toFloat().expanded (1.0f);
    const auto s = (double) size;
    const auto firstRow = std::max (0.0, std::floor (3.0 * (clip.getY() - r.getY()) / s) - 2.0);
    const auto firstArc = std::max (0.0, std::floor ((clip.getX() - r.getX()) / s) - 2.0);
    const auto rowY = [&] (double n) { return (float) (r.getY() + (n + 1.0) * s / 3.0); };

    float previous = firstRow == 0.0 ? r.getY() : rowY (firstRow - 1.0);
    for (auto n = firstRow; previous < r.getBottom() + 2.0f * size / 3.0f; ++n)
    {
        const auto y = rowY (n);
        if (y - size / 2.0f > clip.getBottom())
            break;

        const auto start = r.getX() - (std::fmod (n, 2.0) == 1.0 ? s / 2.0 : 0.0);
        for (auto j = firstArc;; ++j)
        {
            const auto x = (float) (start + j * s);
            if (! (x < r.getRight() + size) || x > clip.getRight())
                break;

            juce::Path arc;
            arc.addCentredArc (x + size / 2.0f, y, size / 2.0f, size / 2.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                               juce::MathConstants<float>::halfPi, true);
            g.strokePath (arc, juce::PathStrokeType (1.0f));
        }

        previous = y;
    }
}
} // namespace velto::onyx
