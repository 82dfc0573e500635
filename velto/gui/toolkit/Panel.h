#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velto
{
/**
    The framework's titled box: a surface that groups controls, or a screen window that hosts a
    display. Its static painters are the shared vocabulary of the display components.
*/
class Panel : public juce::Component
{
public:
    enum class Style : int
    {
        surface = 0, // a plain grouping panel
        screen = 1   // a display window: the LCD window under the instrument skin
    };

    Panel (const juce::String& title, Style style);

    /** The area left for children: inside the margins and below the title. */
    juce::Rectangle<int> getContentBounds() const;

    void paint (juce::Graphics& g) override;

    /** The dark and onyx panel surface; nothing under the instrument skin. */
    static void paintSurface (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius);
    /** A display window: the LCD window under the instrument skin, else the surface. */
    static void paintScreen (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius);
    /** The instrument skin's olive LCD window: bezel, lip, well and glass. */
    static void paintLcdWindow (juce::Graphics& g, juce::Rectangle<float> r);
    /** The glass area of an LCD window. */
    static juce::Rectangle<float> lcdGlass (juce::Rectangle<float> r);
    /** Width of a readout tag for a text: the text's width rounded up, plus 8 px each side. */
    static float readoutTagWidth (const juce::Font& font, const juce::String& text);
    /** A rounded value tag on a screen; emphasis 0 to 1 brightens outline and text. */
    static void paintReadoutTag (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text,
                                 const juce::Font& font, float emphasis);
    /** A logical coordinate of c moved to the nearest device pixel boundary of its window. */
    static float snapToDevice (const juce::Component& c, juce::Graphics& g, float value, bool vertical);

    juce::String title;
    Style style;
};
} // namespace velto
