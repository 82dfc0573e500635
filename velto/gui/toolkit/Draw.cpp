/*
 * Draws the instrument skin's key and the keyboard-focus ring from plain rectangles, keeping no
 * state. Both paint outside the rectangle they are given, so the caller's clip needs room: 4 px
 * below a key and 4 px around a ring.
 */
#include "Draw.h"

#include "Theme.h"

namespace velto::draw
{
void raised (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius, juce::Colour face, float press)
{
    // With r from y 10 to 40, press 0 puts the face at 10 to 40 over a side ending at 43; press 1
    // moves it to 13 to 43, hiding the side.
    const auto faceY = r.getY() + 3.0f * press;
    const auto bottom = r.getBottom() + 3.0f;
    // Keeps the side's depth from going negative when the face would sink past the bottom.
    const auto top = std::min (faceY, bottom);
    const auto depth = std::max (bottom - faceY, 0.0f);

    g.setColour (juce::Colours::black.withAlpha (0.1f));
    g.fillRoundedRectangle (r.getX(), top + 1.0f, r.getWidth(), depth, cornerRadius);

    g.setColour (face.darker (0.32f));
    g.fillRoundedRectangle (r.getX(), top, r.getWidth(), depth, cornerRadius);

    g.setColour (face);
    g.fillRoundedRectangle (r.getX(), faceY, r.getWidth(), r.getHeight(), cornerRadius);

    g.setColour (juce::Colours::white.withAlpha (face.getPerceivedBrightness() > 0.6f ? 0.55f : 0.22f));
    g.fillRect (r.getX() + cornerRadius, faceY + 1.0f, std::max (r.getWidth() - 2.0f * cornerRadius, 0.0f), 1.0f);

    g.setColour (juce::Colours::black.withAlpha (0.13f));
    // The half-pixel inset keeps the 1 px outline on whole pixels within the face.
    g.drawRoundedRectangle (r.getX() + 0.5f, faceY + 0.5f, std::max (r.getWidth() - 1.0f, 0.0f),
                            std::max (r.getHeight() - 1.0f, 0.0f), cornerRadius, 1.0f);
}

void focusRing (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius)
{
    const auto& theme = Theme::get();
    g.setColour (theme.skin == Skin::instrument ? theme.text : theme.accent.primary);
    // The radius grows with the offset, so the ring's corners stay concentric with the shape's.
    g.drawRoundedRectangle (r.getX() - 3.0f, r.getY() - 3.0f, std::max (r.getWidth() + 6.0f, 0.0f),
                            std::max (r.getHeight() + 6.0f, 0.0f), cornerRadius + 3.0f, 2.0f);
}
} // namespace velto::draw
