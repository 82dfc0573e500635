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
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (r.toNearestInt());
    g.setColour (colour);

    float previous = r.getY();
    for (int n = 0; previous < r.getBottom() + 2.0f * size / 3.0f; ++n)
    {
        const auto y = r.getY() + (float) (n + 1) * size / 3.0f;

        for (auto x = r.getX() - (n % 2 == 1 ? size / 2.0f : 0.0f); x < r.getRight() + size; x += size)
        {
            juce::Path arc;
            arc.addCentredArc (x + size / 2.0f, y, size / 2.0f, size / 2.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                               juce::MathConstants<float>::halfPi, true);
            g.strokePath (arc, juce::PathStrokeType (1.0f));
        }

        previous = y;
    }
}
} // namespace velto::onyx
