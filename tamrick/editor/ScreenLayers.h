#pragma once

#include "ScreenGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/**
    What the limiter's screen draws besides its traces, each in component coordinates from the
    geometry and what it shows: the background with its grid and scales, the three readouts and
    the ceiling's rule, handle and label. The screen caches each as a bitmap.
*/
namespace tamrick::screenLayers
{
/** The stone, the dB and time grid, the level and lane scales, the screen edge and the lane's words. */
void paintBackground (juce::Graphics& g, const ScreenGeometry& geometry);

/** INT, MOM, SHORT and LRA with their values ("-" or "0.0" when empty); a brighter outline while hovered. */
void paintLoudnessStrip (juce::Graphics& g, const ScreenGeometry& geometry,
                         const std::array<juce::String, 4>& loudnessTexts, bool hovered);
/** The LUFS marks of the short-term loudness line, shown while hovering. */
void paintLoudnessScale (juce::Graphics& g, const ScreenGeometry& geometry);
/** The held gain reduction. */
void paintGrReadout (juce::Graphics& g, const ScreenGeometry& geometry, const juce::String& grText);

void paintCeilingRule (juce::Graphics& g, const ScreenGeometry& geometry, float ceilingDb, bool active);
void paintCeilingHandle (juce::Graphics& g, const ScreenGeometry& geometry, float ceilingDb, bool active);
/** The "CEILING" label in its box. */
void paintCeilingLabel (juce::Graphics& g, juce::Rectangle<float> label, float ceilingDb, bool active);
} // namespace tamrick::screenLayers
