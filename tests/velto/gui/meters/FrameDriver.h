/*
 * Lets tests run the meter displays without a screen or a real clock. Static forwarders pass a
 * display the time the test chooses, then hand back its inner state, such as levels, areas or
 * images. They hold nothing themselves, so everything a test sees lives in the display passed in.
 * A mouse-event builder and a fixed-step clock supply the remaining input.
 */
#pragma once

#include "velto/gui/meters/DynamicsCurve.h"
#include "velto/gui/meters/GainReductionMeter.h"
#include "velto/gui/meters/Goniometer.h"
#include "velto/gui/meters/LevelMeter.h"
#include "velto/gui/meters/LoudnessDisplay.h"
#include "velto/gui/meters/ScrollingGraph.h"
#include "velto/gui/meters/SpectrumAnalyzer.h"

namespace velto
{
/** Drives the displays' frame steps with chosen timestamps and reads their private state. */
struct FrameDriver
{
    static void frame (LevelMeter& m, double t) { m.onFrame (t); }
    // Returns a reference into the meter, so later frames show through it. Copy a value that must
    // be compared across frames.
    static const auto& channels (const LevelMeter& m) { return m.channels; }
    static float maxPeakDb (const LevelMeter& m) { return m.maxPeakDb; }

    // Takes an elapsed time, where the frame() overloads take an absolute timestamp.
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
    static float correlation (const Goniometer& g) { return g.correlation; }
    static float gain (const Goniometer& g) { return g.gain; }
    static const juce::Image& phosphor (const Goniometer& g) { return g.phosphor; }
    static juce::Rectangle<float> scopeArea (const Goniometer& g) { return g.scopeArea; }
    static juce::Rectangle<float> correlationArea (const Goniometer& g) { return g.correlationArea; }
};
} // namespace velto

namespace velto::test
{
/** A mouse event on a component at a local position. */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods = {},
                                 int clicks = 1, juce::Point<float> downAt = {})
{
    // The component is both the receiver and the origin of the event, so position is already local
    // to it. The final false says that the mouse was not dragged since it went down.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), downAt, juce::Time::getCurrentTime(),
                             clicks, false);
}

/** A vertical-blank clock at 60 frames per second. */
struct FrameClock
{
    double t = 1.0;
    static constexpr double dt = 1.0 / 60.0;

    // Advances before it returns, so the first frame is at 1 + 1/60 s. A test may also move t
    // directly to make a gap.
    double next() { return t += dt; }
};
} // namespace velto::test
