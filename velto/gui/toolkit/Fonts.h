#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velto
{
/**
    The onyx plate lettering: Roboto Condensed (Bold only for ExtraBold, else Medium) at 1.355 x
    size with a little extra tracking; tabular selects fixed-width digits.
*/
juce::Font plateFont (float size, int weight, bool tabular);

/** Geist of the given weight at the given height; tabular selects fixed-width digits. */
juce::Font geist (float size, int weight, bool tabular);
} // namespace velto
