/*
 * Lets tests advance the gui widgets one frame at a time, with no display refresh involved, and
 * look at the members those steps change. A test takes a time from FrameClock, hands it to a frame
 * overload, which forwards it to the widget's onFrame, and then reads the outcome through an
 * accessor. FrameDriver keeps no state of its own. Accessors that return a reference point into
 * the live widget, so what they show can change with the next frame.
 */
#pragma once

#include "velto/gui/controls/SegmentedChoice.h"
#include "velto/gui/meters/DynamicsCurve.h"
#include "velto/gui/meters/GainReductionMeter.h"
#include "velto/gui/meters/Goniometer.h"
#include "velto/gui/meters/LevelMeter.h"
#include "velto/gui/meters/LoudnessDisplay.h"
#include "velto/gui/meters/ScrollingGraph.h"
#include "velto/gui/meters/SpectrumAnalyzer.h"

namespace velto
{
/** Drives the displays' and controls' frame steps with chosen timestamps and reads their private state. */
struct FrameDriver
{
    static void frame (LevelMeter& m, double t) { m.onFrame (t); }
    static const auto& channels (const LevelMeter& m) { return m.channels; }
    static float maxPeakDb (const LevelMeter& m) { return m.maxPeakDb; }
    // Assigns the member directly, so a test can begin from a chosen maximum without first feeding
    // a signal that reaches it.
    static void setMaxPeakDb (LevelMeter& m, float db) { m.maxPeakDb = db; }

    // Takes an elapsed time, not a timestamp: pass FrameClock::dt here rather than the value of
    // next().
    static void step (SpectrumAnalyzer& a, float dt) { a.step (dt); }

    static void frame (ScrollingGraph& s, double t) { s.onFrame (t); }
    static float thresholdDb (const ScrollingGraph& s) { return s.thresholdDb; }
    static bool lineHovered (const ScrollingGraph& s) { return s.lineHovered; }
    static float hoverX (const ScrollingGraph& s) { return s.hoverX; }
    static const juce::String& readout (const ScrollingGraph& s) { return s.readout; }
    static juce::Rectangle<float> plot (const ScrollingGraph& s) { return s.plot; }

    static void frame (DynamicsCurve& c, double t) { c.onFrame (t); }
    static float dotDb (const DynamicsCurve& c) { return c.dotDb; }

    static void frame (GainReductionMeter& m, double t) { m.onFrame (t); }
    static float shownDb (const GainReductionMeter& m) { return m.shownDb; }
    static float holdDb (const GainReductionMeter& m) { return m.holdDb; }

    static void frame (LoudnessDisplay& d, double t) { d.onFrame (t); }
    static const auto& readouts (const LoudnessDisplay& d) { return d.readouts; }
    static int targetIndex (const LoudnessDisplay& d) { return d.targetIndex; }

    static void frame (Goniometer& g, double t) { g.onFrame (t); }
    static void frame (SegmentedChoice& c, double t) { c.onFrame (t); }
    static float slide (const SegmentedChoice& c) { return c.slide; }
    static float correlation (const Goniometer& g) { return g.correlation; }
    static float gain (const Goniometer& g) { return g.gain; }
    // Copies of a juce::Image share their pixels, so keeping one frame to compare with a later one
    // takes createCopy().
    static const juce::Image& phosphor (const Goniometer& g) { return g.phosphor; }
    static juce::Rectangle<float> scopeArea (const Goniometer& g) { return g.scopeArea; }
    static juce::Rectangle<float> correlationArea (const Goniometer& g) { return g.correlationArea; }
};
} // namespace velto

namespace velto::test
{
/** A vertical-blank clock at 60 frames per second. */
struct FrameClock
{
    double t = 1.0;
    static constexpr double dt = 1.0 / 60.0;

    // Adds before returning, so the first timestamp is 1 + 1/60, about 1.0167.
    double next() { return t += dt; }
};
} // namespace velto::test
