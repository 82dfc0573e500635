#pragma once

#include "velto/gui/controls/onyx/SegmentSwitch.h"

namespace tamrick
{
/** The plate's small onyx segment switch: condensed labels that keep their size. */
class CompactSegments : public velto::onyx::SegmentSwitch
{
public:
    CompactSegments (juce::StringArray labels, const juce::String& title);

    void paint (juce::Graphics& g) override;

private:
    juce::StringArray shownLabels;
};
} // namespace tamrick
