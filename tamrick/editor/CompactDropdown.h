#pragma once

#include "velto/gui/controls/onyx/GlassDropdown.h"

namespace tamrick
{
/** The plate's small onyx dropdown: the glass well with the text in one size and a small chevron. */
class CompactDropdown : public velto::onyx::GlassDropdown
{
public:
    /** Size of the text, set by the plate right after construction. */
    float textHeight = 11.0f;

    void paint (juce::Graphics& g) override;
};
} // namespace tamrick
