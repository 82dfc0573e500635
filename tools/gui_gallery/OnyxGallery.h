#pragma once

#include <juce_core/juce_core.h>

/** Writes the onyx plates in both finishes and a sheet per onyx painter into the folder. */
bool writeOnyxGallery (const juce::File& folder);
