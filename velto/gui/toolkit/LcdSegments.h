#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Device-aligned drawing for the LCD-style meters of the instrument skin. */
namespace velto::lcd
{
/** Device pixels per logical pixel, and the painting component's position in its window. */
struct SegmentGrid
{
    float scale = 1.0f;
    juce::Point<float> origin;
};

/** c's position in its top-level component; (0, 0) when c has none or is the top level. */
juce::Point<float> windowOrigin (const juce::Component& c);

/** The grid of a component painting into g: the context's scale (at least 0.5) and c's window origin. */
SegmentGrid gridFor (const juce::Component& c, juce::Graphics& g);

/**
    A rectangle from (x0, y0) to (x1, y1) with its corners on device pixels; the far corner
    stays at least one device pixel beyond the near one.
*/
juce::Rectangle<float> snapped (const SegmentGrid& grid, float x0, float y0, float x1, float y1);

/**
    A vertical bar of device-aligned segments in r. from > 1 paints every segment as the unlit
    track; otherwise the segments whose centre lies in from..to (0 = bottom, 1 = top) are lit.
*/
void paintSegments (juce::Graphics& g, const SegmentGrid& grid, juce::Rectangle<float> r, float from, float to,
                    juce::Colour colour);
} // namespace velto::lcd
