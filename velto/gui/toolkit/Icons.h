#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The framework's pictograms: outlines on a 24 x 24 unit grid (x right, y down), meant to be
    stroked into any rectangle. Callers pass the colours; nothing here reads the theme.
*/
namespace velto::icons
{
/** An open path through the points in order. */
juce::Path polyline (std::initializer_list<juce::Point<float>> points);
juce::Path chevronLeft();
juce::Path chevronRight();
juce::Path chevronDown();
juce::Path undo();
juce::Path redo();
juce::Path headphones();
juce::Path cross();
juce::Path save();
juce::Path settings();
juce::Path power();
juce::Path copy();
juce::Path logoMark();
juce::Path brandMark();

/** The glyph of a product of the family by its short name (any case); brandMark() for others. */
juce::Path product (const juce::String& key);

/** Strokes an icon into the area: the grid scaled to the area's shorter side and centred. */
void draw (juce::Graphics& g, const juce::Path& icon, juce::Rectangle<float> area, juce::Colour colour,
           float strokeWidth);

/** The same as draw(). */
void drawGlyph (juce::Graphics& g, const juce::Path& icon, juce::Rectangle<float> area, juce::Colour colour,
                float strokeWidth);

/** A rounded product badge with the key's glyph, the largest square centred in the area. */
void drawBadge (juce::Graphics& g, const juce::String& key, juce::Rectangle<float> area, juce::Colour base,
                juce::Colour ink);
} // namespace velto::icons
