#pragma once

#include <juce_core/juce_core.h>

/** Writes the limiter's editor at interface sizes 0.6, 1, 1.25 and 2: as it opens, with the
    Release knob's help in its panel, with the screen's help in the footer, and with a
    300-character preset name. */
bool writeLimiterGallery (const juce::File& folder);
