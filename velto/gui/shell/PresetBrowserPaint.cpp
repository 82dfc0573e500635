// The preset browser's layout and painting.

#include "PresetBrowser.h"

#include "velto/gui/onyx/PainterHelpers.h"
#include "velto/gui/toolkit/Text.h"
#include "velto/gui/toolkit/Theme.h"

#include <cmath>

namespace velto
{
juce::Colour PresetBrowser::accentColour() const
{
    const auto& theme = Theme::get();
    return theme.skin == Skin::instrument ? theme.instrumentAccent() : theme.accent.primary;
}

// Hands out the height in order of priority: search box, gap, keys, gap, and the list takes what
// is left. At height 400 there are 380 px inside the margins: 32, 8, 28 and 8 leave 304 for the
// list, and the keys start at 362 and end at 390. At height 60 the search box and its gap use all
// 40, so keys and list get none.
void PresetBrowser::resized()
{
    const int iw = juce::jmax (getWidth() - 20, 0);
    const int ih = juce::jmax (getHeight() - 20, 0);
    int y = 10, rest = ih;

    const int searchHeight = juce::jmin (rest, 32);
    searchBox->setBounds (10, y, iw, searchHeight);
    rest -= searchHeight;
    const int gapAbove = juce::jmin (rest, 8);
    rest -= gapAbove;
    y += searchHeight + gapAbove;

    const int keysHeight = juce::jmin (rest, 28);
    rest -= keysHeight;
    const int gapBelow = juce::jmin (rest, 8);
    rest -= gapBelow;
    // Read before setBounds() overwrites the old height.
    const bool listHadNoRoom = list.getHeight() <= 0;
    list.setBounds (10, y, iw, rest);

    // Scrolled to the highlight only once the list can show rows (see showHighlight).
    if (listHadNoRoom)
        showHighlight();

    const int keysY = y + rest + gapBelow;
    // Five equal keys with four 6 px gaps: an inner width of 324 gives (324 - 24) / 5 = 60 each.
    // Division remainders stay unused at the right.
    const int kw = (iw - 24) / 5;
    int x = 10, remaining = iw;

    for (int i = 0; i < 5; ++i)
    {
        const int w = juce::jmin (remaining, kw);
        getKey (i).setBounds (x, keysY, w, keysHeight);
        x += w;
        remaining -= w;

        const int gap = juce::jmin (remaining, 6);
        x += gap;
        remaining -= gap;
    }
}

void PresetBrowser::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const bool instrument = theme.skin == Skin::instrument;
    const float radius = instrument ? 4.0f : 12.0f;
    const auto p = juce::Rectangle<float> (2.0f, 2.0f, juce::jmax (getWidth() - 4.0f, 0.0f),
                                           juce::jmax (getHeight() - 4.0f, 0.0f));

    juce::Path panel;
    panel.addRoundedRectangle (p.toNearestInt().toFloat(), radius);
    // Drawn before the fill, which then covers the part of the shadow lying under the panel.
    juce::DropShadow (juce::Colours::black.withAlpha (0.35f), 10, { 0, 3 }).drawForPath (g, panel);

    g.setColour (instrument ? theme.panel : theme.raised);
    g.fillRoundedRectangle (p, radius);
    g.setColour (instrument ? theme.text : theme.outline);
    // A stroke is centred on its path, so the half-pixel inset keeps a 1 px outline within the
    // fill's edge.
    g.drawRoundedRectangle (p.getX() + 0.5f, p.getY() + 0.5f, juce::jmax (p.getWidth() - 1.0f, 0.0f),
                            juce::jmax (p.getHeight() - 1.0f, 0.0f), radius, instrument ? 1.5f : 1.0f);
}

// The list's own selection flag is ignored; the highlight comes from the browser's entry index
// instead.
void PresetBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    // A list box may ask for rows past the last one to fill its height.
    if (row < 0 || row >= (int) rows.size())
        return;

    const auto& theme = Theme::get();
    const auto& r = rows[(size_t) row];

    if (r.isHeader)
    {
        const auto caption = printCase (r.caption);
        const auto font = Theme::font (11.5f, SemiBold);
        g.setFont (font);
        g.setColour (theme.textDim);
        text::drawText (g, caption, juce::Rectangle<int> (12, 0, width - 24, height - 5),
                        juce::Justification::bottomLeft, true);

        // The rule starts 8 px after the caption and stops 12 px before the right edge. In a 300
        // px row, a caption 60.2 px wide gives a start of 12 + 61 + 8 = 81 and a length of 207; a
        // caption too long for that gets a zero-length rule.
        const float ruleX = 12.0f + std::ceil (onyx::detail::textWidth (font, caption)) + 8.0f;
        const float ruleY = (float) (height - 5) - 0.4f * font.getAscent();
        g.setColour (theme.textDisabled.withAlpha (0.6f));
        g.fillRect (
            juce::Rectangle<float> (ruleX, std::round (ruleY), juce::jmax ((float) width - 12.0f - ruleX, 0.0f), 1.0f));
        return;
    }

    auto& presets = processor.presetManager();
    const int e = r.entryIndex;
    const bool instrument = theme.skin == Skin::instrument;
    const auto accent = accentColour();
    const float iw = (float) juce::jmax (width - 8, 0), ih = (float) juce::jmax (height - 2, 0);

    // The highlight wins over the hover when both fall on the same row.
    if (e == highlighted)
    {
        g.setColour (accent.withAlpha (instrument ? 0.16f : 0.22f));
        g.fillRoundedRectangle (4.0f, 1.0f, iw, ih, 5.0f);
        g.setColour (accent);
        g.fillRoundedRectangle (4.0f, 5.0f, 3.0f, juce::jmax (ih - 8.0f, 0.0f), 1.5f);
    }
    else if (e == hovered)
    {
        g.setColour (theme.controlHover);
        g.fillRoundedRectangle (4.0f, 1.0f, iw, ih, 5.0f);
    }

    // The favourite star, right-aligned in a 14 px box.
    const float s = juce::jmax (iw - 20.0f, 0.0f), sb = juce::jmin (s, 20.0f);
    // Here s is the room for title and star, and sb the star's share of it. A 300 px row has iw =
    // 292, s = 272 and sb = 20, which puts the box at 14 + 272 - 20 + 3 = 269.
    const juce::Rectangle<float> starBox (14.0f + s - sb + (sb - 14.0f) / 2.0f, (ih - 14.0f) / 2.0f + 1.0f, 14.0f,
                                          14.0f);
    juce::Path star;
    // Scaled, the outer radius is 7.2 * 0.97222227, about 7, so the star fits the 14 px box. It is
    // built around the origin and then moved to the box's centre.
    star.addStar ({}, 5, 3.4f * 0.97222227f, 7.2f * 0.97222227f);
    star.applyTransform (juce::AffineTransform::translation (starBox.getCentre()));

    if (presets.isFavourite (e))
    {
        g.setColour (accent);
        g.fillPath (star);
    }
    else
    {
        g.setColour (e == hovered ? theme.textDim : theme.textDisabled);
        g.strokePath (star, juce::PathStrokeType (1.2f));
    }

    float tw = s - sb;

    const auto* entry = presets.entryAt (e);

    // The category appears while there is a search; spaces alone do not count as one.
    if (searchBox->getText().trim().isNotEmpty() && entry != nullptr)
    {
        const auto category = PresetManager::displayCategory (*entry);
        const auto font = Theme::font (11.5f, Regular);
        // The category takes its width from the title's: with tw at 252 and a text 50.3 px wide,
        // cw is 51 + 6 = 57 and the title keeps 195. It is capped at tw, so the title's width
        // cannot go negative.
        const float cw = juce::jmin (tw, std::ceil (onyx::detail::textWidth (font, category)) + 6.0f);
        g.setFont (font);
        g.setColour (theme.textFaint);
        text::drawText (g, category, juce::Rectangle<float> (14.0f + tw - cw, 0.0f, cw, (float) height).toNearestInt(),
                        juce::Justification::centredRight, true);
        tw -= cw;
    }

    // The loaded preset is marked by its text, apart from the highlight's background, so both
    // marks can show on different rows.
    const bool current = e == presets.currentIndex();
    g.setFont (Theme::font (13.5f, current ? SemiBold : Regular));
    g.setColour (current ? accent : theme.text);
    text::drawFittedText (g, r.caption, juce::Rectangle<float> (14.0f, 1.0f, tw, ih).toNearestInt(),
                          juce::Justification::centredLeft, 1, 0.0f);
}

void PresetBrowser::Key::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    // Inset by half a pixel so that the 1 px outline, centred on this edge, falls on whole pixels.
    const auto face = juce::Rectangle<float> (0.5f, 0.5f, juce::jmax (getWidth() - 1.0f, 0.0f),
                                              juce::jmax (getHeight() - 1.0f, 0.0f));

    // The hover flag is tracked on disabled keys too, so it is combined with enabled here.
    g.setColour (hovered && enabled ? theme.controlHover : theme.control);
    g.fillRoundedRectangle (face, 5.0f);
    g.setColour (theme.hairline);
    g.drawRoundedRectangle (face, 5.0f, 1.0f);

    g.setFont (Theme::font (12.5f, Medium));
    g.setColour (enabled ? theme.text : theme.textDisabled);
    text::drawFittedText (g, label, getLocalBounds(), juce::Justification::centred, 1, 0.0f);
}
} // namespace velto
