/*
 * Paints a small glass dropdown: the well first, then a chevron at the right, upper-case text in
 * the room that is left, and a focus ring over it all. The finish and the text come from callbacks
 * asked at every paint; purple and an empty string stand in when one is not set.
 */
#include "CompactDropdown.h"

#include "velto/gui/onyx/ControlPainters.h"
#include "velto/gui/toolkit/Icons.h"
#include "velto/gui/toolkit/Theme.h"

namespace tamrick
{
void CompactDropdown::paint (juce::Graphics& g)
{
    const auto glass = getLocalBounds().toFloat().reduced (1.0f);
    velto::onyx::paintGlass (g, glass, getFinish ? getFinish() : velto::onyx::Finish::purple);

    const auto alpha = ! isEnabled() ? 0.4f : (isMouseOver (false) ? 1.0f : 0.95f);
    // Never negative, so a narrow control squeezes the chevron's slot instead of giving the text a
    // negative width. At width 60: glass 58, inner 46.8, chevron 8, text 38.8.
    const auto inner = std::max (glass.getWidth() - 11.2f, 0.0f);
    const auto left = glass.getX() + 5.6f;
    const auto chevron = std::min (inner, 8.0f);

    velto::icons::draw (g, velto::icons::chevronDown(),
                        { left + inner - chevron + (chevron - 8.0f) / 2.0f,
                          glass.getY() + (glass.getHeight() - 8.0f) / 2.0f, 8.0f, 8.0f },
                        velto::onyx::colours::pearl.withAlpha (0.8f * alpha), 1.6f);

    velto::onyx::paintGlassText (g, { left, glass.getY(), inner - chevron, glass.getHeight() },
                                 (getText ? getText() : juce::String()).toUpperCase(), textHeight, {}, alpha,
                                 juce::Justification::left, velto::onyx::colours::pearlBright);

    if (hasKeyboardFocus (false))
    {
        g.setColour (velto::onyx::colours::pearlBright);
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 3.5f, 1.5f);
    }
}
} // namespace tamrick
