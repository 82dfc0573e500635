#pragma once

#include "DisplayClock.h"
#include "velto/dsp/LoudnessMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace velto
{
/**
    A loudness panel over a loudness meter: the integrated loudness large, short-term, momentary,
    momentary maximum, loudness range and held true peak below, and a box comparing the
    integrated loudness with a chosen target. Readouts change at most every 0.2 s. A click on the
    target box cycles the target; a click on "reset" restarts the meter.
*/
class LoudnessDisplay : public juce::Component
{
public:
    /** A loudness target and its caption. */
    struct Target
    {
        float lufs;
        const char* name;
    };

    /** A value shown at a fixed rate. */
    struct Readout
    {
        int mode = 0; // 0: the value when the period ends; else the largest magnitude of the period
        double periodSec = 0.2;
        double elapsed = 0.0;
        float shown = 0.0f;
        float candidate = 0.0f;
        bool primed = false;
    };

    /** The five targets, streaming first. */
    static const std::array<Target, 5>& targets();

    explicit LoudnessDisplay (LoudnessMeter& meter);
    ~LoudnessDisplay() override;

    void resized() override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    friend struct FrameDriver;

    void onFrame (double timestamp);
    void paintTarget (juce::Graphics& g) const;

    LoudnessMeter& meter;
    int targetIndex = 0;
    juce::Rectangle<int> targetArea;
    juce::Rectangle<int> resetArea;
    std::array<Readout, 6> readouts;
    double lastTimestamp = 0.0;
    juce::VBlankAttachment vblank;
};
} // namespace velto
