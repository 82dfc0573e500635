#pragma once

#include "velto/gui/toolkit/Fonts.h"
#include "velto/gui/toolkit/Theme.h"

#include <juce_graphics/juce_graphics.h>

namespace velto::onyx::detail
{
/** Fills the disc of radius r about p. */
inline void disc (juce::Graphics& g, juce::Point<float> p, float r)
{
    g.fillEllipse (p.x - r, p.y - r, 2.0f * r, 2.0f * r);
}

/** Strokes the ring of radius r about p. */
inline void ring (juce::Graphics& g, juce::Point<float> p, float r, float thickness)
{
    g.drawEllipse (p.x - r, p.y - r, 2.0f * r, 2.0f * r, thickness);
}

/** The width of the text's glyph bounds in the font. */
inline float textWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (font, text, 0.0f, 0.0f);
    return arrangement.getBoundingBox (0, -1, true).getWidth();
}

/** Plate lettering under the onyx skin, body text otherwise. */
inline juce::Font lettering (float size, Weight weight)
{
    return Theme::get().skin == Skin::onyx ? plateFont (size, weight, false) : Theme::font (size, weight);
}
} // namespace velto::onyx::detail
