#pragma once

#include "CompactDropdown.h"
#include "CompactSegments.h"

#include "velto/gui/controls/AutoReleaseLink.h"
#include "velto/gui/controls/Knob.h"
#include "velto/gui/controls/onyx/ChoiceAttachment.h"
#include "velto/gui/onyx/PlateCache.h"

#include <functional>

namespace tamrick
{
class TamrickProcessor;

/**
    The limiter's control plate: Style and True Peak dropdowns, the Gain, Ceiling, Release,
    Lookahead and Link knobs and the dither switch on one onyx plate. The component may be
    larger than the plate; clicks outside the plate fall through to what lies below.

    Message thread only.
*/
class TamrickPlate : public juce::Component
{
public:
    explicit TamrickPlate (TamrickProcessor& processor);
    ~TamrickPlate() override;

    /** Finish of the plate and its controls; empty is purple. */
    std::function<velto::onyx::Finish()> getFinish;
    /** Called at the end of every layout. */
    std::function<void()> onLayout;

    /** The plate's fully opaque area in the component's coordinates. */
    juce::RectangleList<int> opaqueArea() const;
    /** Shows "dither" and "noiseShaping" as one segment of the dither switch. */
    void showDither();

    juce::Rectangle<int> getPlateBounds() const noexcept { return plateBounds; }

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    velto::onyx::Finish finish() const;
    /** The user picked a dither segment: both parameters change inside one dither gesture. */
    void chooseDither (int segment);

    juce::Rectangle<int> plateBounds;

public:
    CompactDropdown styleBox, truePeakBox;
    velto::Knob gainKnob, ceilingKnob, releaseKnob, lookaheadKnob, linkKnob;
    CompactSegments ditherSwitch;

private:
    velto::AutoReleaseLink releaseLink;
    velto::onyx::ChoiceAttachment styleAttachment, oversamplingAttachment;
    juce::ParameterAttachment ditherAttachment, noiseShapingAttachment;
    juce::AudioParameterChoice* ditherParameter;
    juce::AudioParameterBool* noiseShapingParameter;
    velto::onyx::PlateCache plateCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamrickPlate)
};
} // namespace tamrick
