/*
 * Paints a segment switch through the base's paintSegments, using its own copy of the labels and
 * one fixed font.
 */
#include "CompactSegments.h"

#include "velto/gui/toolkit/Theme.h"

namespace tamrick
{
CompactSegments::CompactSegments (juce::StringArray labels, const juce::String& title)
    : velto::onyx::SegmentSwitch (labels, title), shownLabels (std::move (labels))
{
}

void CompactSegments::paint (juce::Graphics& g)
{
    // The font callback ignores both arguments, so a long label is never given a smaller font.
    paintSegments (g, shownLabels, [] (const juce::String&, float) {
        auto font = velto::Theme::condensed (10.0f, velto::Bold);
        font.setExtraKerningFactor (0.0f);
        return font;
    });
}
} // namespace tamrick
