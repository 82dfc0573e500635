#pragma once

#include "Finish.h"

#include <juce_graphics/juce_graphics.h>

namespace velto::onyx
{
/** The recessed glass well behind a readout or switch, filling r. */
void paintGlass (juce::Graphics& g, juce::Rectangle<float> r, Finish finish);

/** A value and its smaller unit on one baseline inside r; tightens and shrinks to fit, to 78 %. */
void paintGlassText (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& value, float size,
                     const juce::String& unit, float alpha, juce::Justification justification, juce::Colour colour);

/** An engraved upper-case legend centred on centreX; maxWidth 0 means no limit. */
void paintLegend (juce::Graphics& g, const juce::String& text, float centreX, float baselineY, float size, float alpha,
                  float maxWidth);

/** The pearl knob: value 0..1 turns the pointer over 270 degrees, hover 0..1 brightens the rim. */
void paintPearlKnob (juce::Graphics& g, juce::Point<float> centre, float radius, float value, bool ticks, float hover);

/** A square pearl key with an icon on the 24 x 24 icon grid. */
void paintPearlKey (juce::Graphics& g, juce::Rectangle<float> r, const juce::Path& icon, bool pressed, float hover);

/** A white lamp, lit or dark. */
void paintLed (juce::Graphics& g, juce::Point<float> centre, bool on, float radius);

/** A red clip lamp, always lit. */
void paintClipLed (juce::Graphics& g, juce::Point<float> centre, float radius);
} // namespace velto::onyx
