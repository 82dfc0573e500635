#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Every meter and analyzer of the framework, fed with live test signals for a few seconds and
    painted into one picture of the current skin at a render scale.
*/
juce::Image renderDisplaySheet (float scale);
