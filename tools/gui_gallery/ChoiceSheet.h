#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The segmented choice, the choice box and the onyx pearl keys in the current skin, normal,
    hovered and disabled, painted into one picture at a render scale.
*/
juce::Image renderChoiceSheet (float scale);
