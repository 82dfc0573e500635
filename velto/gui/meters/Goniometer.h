#pragma once

#include "DisplayClock.h"
#include "StereoScopeFifo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

namespace velto
{
/**
    A vectorscope: stereo pairs as dots rotated by 45 degrees (mono stands vertical, wide spreads
    horizontally) on a phosphor image that fades by itself, with an automatic gain and a
    phase-correlation bar underneath.
*/
class Goniometer : public juce::Component
{
public:
    explicit Goniometer (StereoScopeFifo& fifo);
    ~Goniometer() override;

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    friend struct FrameDriver;

    static constexpr int maxPairsPerFrame = 16384;

    /** The frame step, run by the vertical blank. */
    void onFrame (double timestamp);
    void decayPhosphor (double dt);
    void paintCorrelation (juce::Graphics& g) const;

    StereoScopeFifo& fifo;
    juce::Image phosphor;
    std::unique_ptr<juce::Graphics> phosphorGraphics; // kept with the image: a context per frame allocates
    juce::Rectangle<float> scopeArea;
    juce::Rectangle<float> correlationArea;
    std::vector<std::pair<float, float>> points;
    float correlation = 1.0f;
    float correlationTarget = 1.0f;
    float correlationMs = 150.0f;
    float gain = 1.0f;
    double lastTimestamp = 0.0;
    juce::VBlankAttachment vblank;
};
} // namespace velto
