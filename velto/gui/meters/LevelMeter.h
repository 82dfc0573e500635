#pragma once

#include "DisplayClock.h"
#include "velto/plugin/LevelMeterSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace velto
{
/**
    A stereo peak and RMS meter over a level source: two bars with clip lamps and hold lines,
    the largest peak since the last click on top and an optional caption below. A click resets
    the lamps and the readout.
*/
class LevelMeter : public juce::Component
{
public:
    LevelMeter (LevelMeterSource& source, const juce::String& label);
    ~LevelMeter() override;

    /** Sets the scale in dB (the caller keeps minDb below maxDb) and repaints. */
    void setRange (float minDb, float maxDb);

    /** The y of a level in an area (the scale clamps the level to the area). */
    static float dbToY (float db, juce::Rectangle<float> area, float minDb, float maxDb);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

private:
    friend struct FrameDriver;

    struct Channel
    {
        float peakDb = -120.0f;
        float rmsDb = -120.0f;
        float holdDb = -120.0f;
        double holdTime = 0.0;
        bool clipped = false;
    };

    void onFrame (double timestamp);
    void paintSmoothBar (juce::Graphics& g, const Channel& channel, juce::Rectangle<float> bar,
                         juce::Rectangle<float> lamp) const;
    void paintLcdBar (juce::Graphics& g, const Channel& channel, juce::Rectangle<float> bar,
                      juce::Rectangle<float> lamp) const;
    float fraction (float db) const;

    LevelMeterSource& source;
    juce::String label;
    std::array<Channel, 2> channels;
    float minDb = -60.0f;
    float maxDb = 6.0f;
    float maxPeakDb = -120.0f;
    double clock = 0.0;
    double lastTimestamp = 0.0;
    juce::VBlankAttachment vblank;
};
} // namespace velto
