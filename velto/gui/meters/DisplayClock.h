#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace velto
{
/** Steps the displays outside a vertical blank and reads their state: tests and the gallery; the product never does. */
struct FrameDriver;

/**
    The step of a display's vertical-blank clock: the time since the previous blank clamped to
    0..0.1 s, or 1/60 s on the first blank. Stores the timestamp for the next step.
*/
inline double frameStep (double& lastTimestamp, double timestamp)
{
    const auto dt = lastTimestamp > 0.0 ? juce::jlimit (0.0, 0.1, timestamp - lastTimestamp) : 1.0 / 60.0;
    lastTimestamp = timestamp;
    return dt;
}

/** Moves a smoothed value toward its target with a time constant, snapping within 0.0001. */
inline void smoothToward (float& value, float target, double dt, float tauMs)
{
    value += (target - value) * (float) (1.0 - std::exp (-1000.0 * dt / tauMs));
    if (std::abs (target - value) < 0.0001f)
        value = target;
}

/** The vertical blank's time in seconds (this JUCE's callback carries no timestamp). */
inline double vblankNow()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}
} // namespace velto
