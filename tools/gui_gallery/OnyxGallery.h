#pragma once

#include <juce_graphics/juce_graphics.h>

/** Writes the onyx plates in both finishes and a sheet per onyx painter into the folder. */
bool writeOnyxGallery (const juce::File& folder);

/** Writes an image as a PNG file and prints its path. */
bool writePng (const juce::Image& image, const juce::File& file);
