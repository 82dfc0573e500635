#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Drawing helpers shared by the chips, the choice controls and the header. */
namespace velto::draw
{
/** A 5 px status lamp: lit with a halo in colour, or dark. */
void led (juce::Graphics& g, juce::Point<float> centre, bool on, juce::Colour colour);

/** The lamp colour that reads on a key face: warm white on dark faces, the accent on bright ones. */
juce::Colour ledOnColour (juce::Colour face);

/** A faint 1 px outline that marks a hovered key; nothing at amount 0. */
void hoverEdge (juce::Graphics& g, juce::Rectangle<float> r, float cornerSize, float amount);

/** The lettering of a key, strong for a selected one. */
juce::Font keyFont (bool strong);

/** Draws a disabled component's content at 40 % opacity for the scope's lifetime. */
class DisabledLayer
{
public:
    DisabledLayer (juce::Graphics& g, const juce::Component& component);
    ~DisabledLayer();
    DisabledLayer (const DisabledLayer&) = delete;
    DisabledLayer& operator= (const DisabledLayer&) = delete;

private:
    juce::Graphics& g;
    bool active = false;
};
} // namespace velto::draw
