#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Writes every control in each skin, normal, hovered, disabled and focused, at scales 1 and 2. */
bool writeControlsGallery (const juce::File& folder);

/** A mouse event at a component's centre: what the gallery hands a control it shows hovered. */
juce::MouseEvent pointerAt (juce::Component& c);
