#pragma once

#include "velto/gui/toolkit/Theme.h"

#include <juce_graphics/juce_graphics.h>

namespace velto::onyx
{
/** The shape of a drag handle on a screen; any value other than diamond draws the circle. */
enum class Handle : int
{
    circle = 0,
    diamond = 1
};

/** A drag handle with a nacre core or a label; labelSize 0 or less picks 2 x size. */
void paintHandle (juce::Graphics& g, juce::Point<float> centre, Handle shape, float size, bool active,
                  const juce::String& label, float labelSize);

/** One line of pearl screen text in r. */
void paintScreenText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, float alpha, float size,
                      juce::Justification justification, Weight weight);

/** A dotted pearl line: 1 unit drawn, 5 skipped. */
void paintDottedLine (juce::Graphics& g, juce::Line<float> line, float alpha);

/** A dashed pearl rule; dash and gap of 0 or less are taken as a small positive length. */
void paintDashedRule (juce::Graphics& g, juce::Line<float> line, float alpha, float dash, float gap);

/** A glowing trace: two faint wide strokes under a bright core of the given width. */
void strokeTrace (juce::Graphics& g, const juce::Path& path, float width);

/** A soft fill from a trace down to baseY. */
void fillUnderTrace (juce::Graphics& g, const juce::Path& path, float baseY, float alpha);

/** The screen's one-pixel light edge at x. */
void paintScreenEdge (juce::Graphics& g, float x, float top, float bottom);

/** A readout badge: label on the left, value and unit on the right. */
void paintReadoutBadge (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label,
                        const juce::String& value, const juce::String& unit);

/** The text with every hyphen replaced by the typographic minus sign U+2212. */
juce::String withMinus (const juce::String& text);
} // namespace velto::onyx
