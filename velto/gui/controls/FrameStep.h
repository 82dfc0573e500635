#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** The animation step every control takes on the display's vertical blank. */
namespace velto::frames
{
/** Seconds since the previous blank, clamped to 0 .. 0.1 (1/60 on the first); updates lastTime. */
inline float step (double& lastTime, double now)
{
    const double dt = lastTime > 0.0 ? juce::jlimit (0.0, 0.1, now - lastTime) : 1.0 / 60.0;
    lastTime = now;
    return (float) dt;
}

/** Moves value toward target with a time constant in ms, snapping within 0.0001; true when it moved. */
inline bool approach (float& value, float target, float dtSeconds, float tauMs)
{
    if (value == target)
        return false;

    value += (target - value) * (1.0f - std::exp (-dtSeconds * 1000.0f / tauMs));
    if (std::abs (target - value) < 0.0001f)
        value = target;
    return true;
}

/** A value easing toward its target with a time constant in ms. */
struct Smoothed
{
    explicit Smoothed (float timeConstantMs) : tauMs (timeConstantMs) {}

    /** One step of dt seconds; true when the value moved. */
    bool step (float dtSeconds) { return approach (value, target, dtSeconds, tauMs); }

    float value = 0.0f, target = 0.0f;
    float tauMs;
};
} // namespace velto::frames
