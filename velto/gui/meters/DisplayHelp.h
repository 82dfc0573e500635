#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velto
{
/** Sets a display's help text for the footer ("veltoHelp") and for accessibility. */
inline void setHelp (juce::Component& c, const juce::String& help)
{
    c.getProperties().set ("veltoHelp", help);
    c.setDescription (help);
}
} // namespace velto
