#pragma once

#include <juce_graphics/juce_graphics.h>

namespace offline_host
{
/**
    Reads an area of the X screen back from the server. A hosted plug-in draws into its own
    embedded window, so this, not a component snapshot, shows what the user sees.
*/
juce::Image grabScreenArea (juce::Rectangle<int> area, juce::String& error);
} // namespace offline_host
