#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velto
{
/** A logarithmic frequency scale over a dB scale, with its grid. */
struct FrequencyAxis
{
    float minHz = 20.0f;
    float maxHz = 20000.0f;
    float minDb = -84.0f;
    float maxDb = 6.0f;

    /** Frequency and level lines over an area, with their labels when asked. */
    void paintGrid (juce::Graphics& g, juce::Rectangle<float> area, bool labels, float dbStep) const;
};
} // namespace velto
