#pragma once

#include <juce_core/juce_core.h>

/** Writes every control in each skin, normal, hovered, disabled and focused, at scales 1 and 2. */
bool writeControlsGallery (const juce::File& folder);
