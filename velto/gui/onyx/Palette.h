#pragma once

#include "Finish.h"

#include <juce_graphics/juce_graphics.h>

namespace velto::onyx
{
/** The fourteen colours of one finish, shared by the plate renderer and the glass painter. */
struct Palette
{
    juce::Colour grainFrom, grainMid, grainTo;
    juce::Colour highlight, accent;
    juce::Colour bodyLight, bodyMid, bodyDark, bodyDeep;
    juce::Colour screwLight, screwMid, screwDark;
    juce::Colour glassTop, glassBottom;
};

/** The palette of a finish: purple for Finish::purple, black for any other value. */
const Palette& paletteFor (Finish finish);
} // namespace velto::onyx
