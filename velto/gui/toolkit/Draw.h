#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velto::draw
{
/**
    A pressable key of the instrument skin: a face over a 3 px side; press 0 is up, 1 is fully
    down (the face sinks by 3 x press pixels and covers its side).
*/
void raised (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius, juce::Colour face, float press);

/** A 2 px keyboard-focus ring drawn 3 px outside a rounded rectangle. */
void focusRing (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius);
} // namespace velto::draw
