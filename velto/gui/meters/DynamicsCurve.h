#pragma once

#include "AtomicLevel.h"
#include "DisplayClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velto
{
/** A static transfer curve (input dB to output dB) with a dot that follows the live input level. */
class DynamicsCurve : public juce::Component
{
public:
    /** The curve must be callable; the level may be null (the dot then stays hidden). */
    DynamicsCurve (std::function<float (float)> curve, AtomicLevel* level);
    ~DynamicsCurve() override;

    void paint (juce::Graphics& g) override;

    std::function<float (float)> curve;
    AtomicLevel* level;
    float minDb = -60.0f, maxDb = 0.0f;

private:
    friend struct FrameDriver;

    void onFrame (double timestamp);

    float dotDb = -120.0f;
    float dotTarget = -120.0f;
    float dotMs = 30.0f;
    double lastTimestamp = 0.0;
    juce::VBlankAttachment vblank;
};
} // namespace velto
