#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>
#include <vector>

namespace velto::onyx::plates
{
/** A centred row of plates (sizes in design units) whose bottoms lie 24 px above the area's bottom. */
std::vector<juce::Rectangle<int>> row (juce::Rectangle<int> area, std::initializer_list<float> widths, float height,
                                       float gap);

/** A centred column of equal plates, bottom first, the lowest 24 px above the area's bottom. */
std::vector<juce::Rectangle<int>> stack (juce::Rectangle<int> area, float width, int count, float height, float gap);

/** Adds the plate's fully opaque core (a cross that leaves out the chamfered corners). */
void addOpaque (juce::RectangleList<int>& list, juce::Rectangle<int> plate);
} // namespace velto::onyx::plates
