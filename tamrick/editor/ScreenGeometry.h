#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace tamrick
{
/**
    Where everything sits on the limiter's screen for its size and gain-reduction range, in
    component coordinates: the level axis and the lane, the plot's columns, the readouts and
    the ceiling's handle and label, and what the pointer is over. Pure arithmetic.
*/
struct ScreenGeometry
{
    static constexpr float plotLeft = 44.0f;
    static constexpr float levelTop = 170.0f; // +3 dB
    static constexpr float laneTop = 10.0f, laneHeight = 100.0f;

    int width = 0, height = 0;
    float grRangeDb = 12.0f;
    /** History columns across the plot. */
    int columns = 720;

    float yForDb (float db) const;
    float dbForY (float y) const;
    /** The lane's y for a reduction in positive dB. */
    float yForGr (float reductionDb) const;
    float plotRight() const;
    float columnStep() const;
    juce::Point<float> handleCentre (float ceilingDb) const;
    juce::Rectangle<float> loudnessStrip() const;
    juce::Rectangle<float> grReadoutArea() const;
    juce::Rectangle<float> readoutArea() const;
    juce::Rectangle<float> loudnessScaleArea() const;

    /** The ceiling label's box: above the line, or above the occluders where they would hide it. */
    juce::Rectangle<float> ceilingLabelArea (float ceilingDb, const juce::Array<juce::Rectangle<int>>& occluders) const;
    /** What the ceiling's rule, its handle and its label cover, in this order. */
    std::array<juce::Rectangle<float>, 3> ceilingAreas (float ceilingDb,
                                                        const juce::Array<juce::Rectangle<int>>& occluders) const;

    bool isOverHandle (juce::Point<float> p, float ceilingDb) const;
    /** On the handle, or within 6 px of the line between the plot's left and the handle. */
    bool isOverCeiling (juce::Point<float> p, float ceilingDb) const;
    bool isOverLoudnessStrip (juce::Point<float> p) const;
    bool isOverGrReadout (juce::Point<float> p) const;
};
} // namespace tamrick
