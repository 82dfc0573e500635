#pragma once

#include <juce_core/juce_core.h>

/** Writes the editor shell (header, footer, preset browser) in each skin at scales 1 and 2. */
bool writeShellGallery (const juce::File& folder);
