#pragma once

#include "ScreenGeometry.h"

#include "velto/dsp/HistoryFifo.h"
#include "velto/gui/meters/ScrollingHistory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace tamrick
{
/** The screen's side of the engine's history feed: six seconds and a little more. */
using ScreenHistory = velto::ScrollingHistory<velto::HistoryFifo::Frame>;

/**
    The paths of the screen's traces, built from the history: input and output peaks, the band
    of cut peaks, the gain-reduction lane and the short-term loudness line, 721 points across
    the plot. Built and drawn from the history and the geometry alone.
*/
struct ScreenTraces
{
    using Points = std::array<juce::Point<float>, 721>;
    Points inputs, outputs, gains;
    juce::Path input, output, outputArea, cut, gain, gainFill, shortTerm;

    /** The traces across the whole plot and the loudness line, for the history's scroll position. */
    static std::unique_ptr<ScreenTraces> make (const ScreenHistory& history, const ScreenGeometry& geometry);
    /**
        The input, output and gain traces from the last point at or left of fromX on, for a
        lead in frames (no loudness line).
    */
    static std::unique_ptr<ScreenTraces> make (const ScreenHistory& history, const ScreenGeometry& geometry,
                                               double lead, float fromX);
    /** The short-term loudness line for a lead in frames: gaps where there is none. */
    static juce::Path shortTermLine (const ScreenHistory& history, const ScreenGeometry& geometry, double lead);
    /** The rows the shown traces cover across the plot: what scrolling repaints. */
    static juce::RectangleList<int> area (const ScreenHistory& history, const ScreenGeometry& geometry,
                                          bool withLoudness);

    /** Fills and strokes the level traces and the lane (not the loudness line). */
    void draw (juce::Graphics& g, const ScreenGeometry& geometry) const;
};
} // namespace tamrick
