#pragma once

#include "AtomicLevel.h"
#include "DisplayClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velto
{
/** A bar that grows down from its top with the gain reduction, with a hold mark and a readout. */
class GainReductionMeter : public juce::Component
{
public:
    /** maxGrDb (above 0) is the reduction that fills the whole bar. */
    GainReductionMeter (AtomicLevel& level, float maxGrDb);
    ~GainReductionMeter() override;

    void paint (juce::Graphics& g) override;

private:
    friend struct FrameDriver;

    void onFrame (double timestamp);

    AtomicLevel& level;
    float maxGrDb;
    float shownDb = 0.0f;
    float targetDb = 0.0f;
    float smoothingMs = 25.0f;
    float holdDb = 0.0f;
    double holdTime = 0.0;
    double clock = 0.0;
    double lastTimestamp = 0.0;
    juce::VBlankAttachment vblank;
};
} // namespace velto
