#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velto
{
/**
    A caption in print case: words are lower-cased except units ("dB", "Hz", "kHz", "dBTP", "LUFS",
    "LU") and short all-capital words of fewer than five letters; spaces are kept as they are.
*/
juce::String printCase (const juce::String& text);

/**
    Text drawing with the graphics context's current font and colour. Every glyph's baseline is
    snapped to a whole device pixel, so text stays crisp in a scaled editor.
*/
namespace text
{
    /**
        One line fitted into an area: a text that does not fit first loses positive extra
        kerning, then shrinks to no less than 80 % of its height, and only then is cut.
    */
    void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, bool useEllipsis);

    /** The same with an integer area. */
    void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                   juce::Justification justification, bool useEllipsis);

    /** JUCE's fitted text layout over several lines, snapped. */
    void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                         juce::Justification justification, int maximumLines, float minimumHorizontalScale);

    /**
        Text broken into lines between words only, as many lines as the area's height holds;
        when the words need more, the font shrinks in quarter pixels down to minimumHeight, where
        the last line that fits ends in an ellipsis.
    */
    void drawWrappedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                          juce::Justification justification, float minimumHeight);

    /** The lines a text takes when broken between words, as drawWrappedText breaks it. */
    struct LineCount
    {
        int lines = 0;
        bool wordsWhole = true; // false when a word alone is wider than the width and is split
    };

    /** How many lines drawWrappedText breaks a text into at a font and width without shrinking it. */
    LineCount wrappedLineCount (const juce::Font& font, const juce::String& text, float width);

    /** One line from a start point on a baseline; right or centred justification moves it left. */
    void drawSingleLineText (juce::Graphics& g, const juce::String& text, int startX, int baselineY,
                             juce::Justification justification);

    /** Width of one line of text in a font, as the fitting above measures it. */
    float width (const juce::Font& font, const juce::String& text);
} // namespace text
} // namespace velto
