// How the header paints its brand area and preset cluster in each skin, and the preset field.

#include "HeaderBar.h"

#include "VeltoAssets.h"
#include "velto/gui/onyx/Ornaments.h"
#include "velto/gui/onyx/PainterHelpers.h"
#include "velto/gui/toolkit/Draw.h"
#include "velto/gui/toolkit/Icons.h"
#include "velto/gui/toolkit/Text.h"

#include <cmath>

namespace velto
{
namespace
{
    // Paints the header strip in one of three skins and draws the clickable preset name. Each skin
    // routine lays the background first, then the mark and the names inside brandArea, and a frame
    // or plate for the preset cluster; JUCE paints the child buttons and the preset field on top
    // afterwards. Positions come from brandArea, clusterBounds and the buttons' own bounds, so the
    // layout has to be done before a paint gives the right picture. Widths are clamped step by
    // step, which keeps a narrow header from producing negative sizes. The logo is the only state
    // that painting changes.
    float widthOf (const juce::Font& font, const juce::String& text)
    {
        return onyx::detail::textWidth (font, text);
    }

    // Read from the theme at each call, so the star follows a skin switch at the next repaint.
    juce::Colour editedColour()
    {
        const auto& theme = Theme::get();
        return theme.skin == Skin::instrument ? theme.instrumentAccent() : theme.accent.primary;
    }

    // The path comes by value, so the transform changes a copy. Because it is applied before
    // stroking, the thickness is not scaled with the icon: an icon at 20/24 of its size still gets
    // the full 2.0 line.
    void strokeIcon (juce::Graphics& g, juce::Path icon, const juce::AffineTransform& placement, float thickness)
    {
        icon.applyTransform (placement);
        g.strokePath (icon,
                      juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
} // namespace

void HeaderBar::paint (juce::Graphics& g)
{
    // There is no default case: a new skin needs its own branch here, or the strip stays
    // unpainted.
    switch (Theme::get().skin)
    {
    case Skin::onyx:
        paintOnyx (g);
        break;
    case Skin::dark:
        paintDark (g);
        break;
    case Skin::instrument:
        paintInstrument (g);
        break;
    }
}

void HeaderBar::paintOnyx (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto b = brandArea.toFloat();

    g.fillAll (onyx::colours::stone);
    g.setColour (theme.hairline);
    g.drawHorizontalLine (getHeight() - 1, 0.0f, (float) getWidth());

    // The flag is set before decoding, so an image that fails to load is tried once and not at
    // every repaint. The logo is then skipped, but its slot stays reserved.
    if (! logoLoaded)
    {
        logoLoaded = true;
        logo = juce::ImageFileFormat::loadFrom (VeltoAssets::quorvinb_png, (size_t) VeltoAssets::quorvinb_pngSize);
    }

    const float lb = juce::jmin (b.getWidth(), 46.0f);

    if (logo.isValid())
    {
        // The height leaves 4 above and below, up to 42, and the width keeps the picture's
        // proportions. In an area 44 high, a 100 by 50 image is drawn 72 by 36, centred on the
        // slot, even though that is wider than the slot's 46.
        const float lh = juce::jmin (42.0f, b.getHeight() - 8.0f);
        const float lw = (float) logo.getWidth() * lh / (float) logo.getHeight();
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.setOpacity (1.0f); // images take the opacity of the last colour set (the faint hairline)
        g.drawImage (logo, juce::Rectangle<float> (lw, lh).withCentre ({ b.getX() + lb / 2.0f, b.getCentreY() }));
    }

    // The product line in the hand face, tilted by three degrees.
    const auto hand = Theme::hand (31.0f, true);
    // The gap is cut to what the slot leaves over. A brand area 200 wide gives a gap of 8 and a
    // rest of 146; one 50 wide gives a gap of 4 and a rest of 0, so nothing later goes below zero.
    const float x0 = b.getX() + lb + juce::jmin (b.getWidth() - lb, 8.0f);
    const float rest = b.getWidth() - lb - juce::jmin (b.getWidth() - lb, 8.0f);
    const float ww = juce::jmin (rest, std::ceil (widthOf (hand, "Nubray")) + 8.0f);

    juce::GlyphArrangement word;
    word.addLineOfText (hand, "Nubray", x0, b.getCentreY() + 0.36f * hand.getAscent());
    juce::Path outline;
    word.createPath (outline);
    // The angle is in radians; as y grows downwards, a negative one lifts the right end of the
    // word. The gradient is built after this step because it takes the bounds of the turned
    // outline.
    outline.applyTransform (juce::AffineTransform::rotation (-0.052359879f, x0 + ww / 2.0f, b.getCentreY()));
    g.setGradientFill (onyx::nacre (outline.getBounds(), 1.0f));
    g.fillPath (outline);

    const float nx = x0 + ww + juce::jmin (rest - ww, 10.0f);
    // With nx at 200 and the cluster starting at 300, the limit below is 300 - 8 - 200 = 92. A
    // cluster that starts before nx gives 0 rather than a negative width.
    float nw = (rest - ww) - juce::jmin (rest - ww, 10.0f);

    // The brand area reaches under the centred preset cluster: the names stop short of it.
    if (const auto cluster = clusterBounds(); ! cluster.isEmpty())
        nw = juce::jlimit (0.0f, nw, (float) cluster.getX() - 8.0f - nx);

    g.setFont (Theme::font (14.0f, Bold));
    g.setColour (theme.text);
    // The product name sits at the bottom of the upper 52 percent and the line under it at the top
    // of the rest, so the two meet at one height whatever the size of the strip.
    text::drawText (g, displayName (shortName), juce::Rectangle<float> (nx, b.getY(), nw, 0.52f * b.getHeight()),
                    juce::Justification::bottomLeft, true);
    g.setFont (Theme::font (11.0f, SemiBold));
    g.setColour (theme.textFaint);
    text::drawText (
        g, "Quorvin Engineering",
        juce::Rectangle<float> (nx, b.getY() + 0.52f * b.getHeight(), nw, juce::jmax (0.48f * b.getHeight(), 0.0f)),
        juce::Justification::topLeft, true);

    // Moving in by half a pixel puts the one pixel line on pixel centres, which keeps it sharp and
    // inside the cluster.
    const auto c = clusterBounds().toFloat();
    g.setColour (theme.hairline);
    g.drawRoundedRectangle (c.getX() + 0.5f, c.getY() + 0.5f, juce::jmax (c.getWidth() - 1.0f, 0.0f),
                            juce::jmax (c.getHeight() - 1.0f, 0.0f), 4.0f, 1.0f);
}

void HeaderBar::paintDark (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto b = brandArea.toFloat();

    // Both ends have an alpha of 0.9, so a little of what lies behind the header shows through.
    g.setGradientFill (juce::ColourGradient (theme.header.withAlpha (0.9f), 0.0f, 0.0f, theme.window.withAlpha (0.9f),
                                             0.0f, (float) getHeight(), false));
    g.fillAll();
    g.setColour (theme.hairline);
    g.drawHorizontalLine (getHeight() - 1, 0.0f, (float) getWidth());

    const juce::Rectangle<float> tile (b.getX() + (juce::jmin (b.getWidth(), 34.0f) - 32.0f) / 2.0f,
                                       b.getY() + (b.getHeight() - 32.0f) / 2.0f, 32.0f, 32.0f);
    g.setGradientFill (juce::ColourGradient (theme.accent.primary.withMultipliedAlpha (0.2f), tile.getTopLeft(),
                                             theme.accent.secondary.withMultipliedAlpha (0.2f), tile.getBottomRight(),
                                             false));
    g.fillRoundedRectangle (tile, 8.0f);
    g.setColour (theme.accent.primary);
    // The icon's 24 unit grid becomes 20, which with 6 on either side fills the 32 of the tile.
    strokeIcon (g, icons::product (shortName),
                juce::AffineTransform::scale (20.0f / 24.0f).translated (tile.getX() + 6.0f, tile.getY() + 6.0f), 2.0f);

    // The same clamping as in the onyx skin: a brand area 200 wide leaves a column of 200 - 34 -
    // 10 = 156, one 40 wide leaves 0.
    const float t = juce::jmin (b.getWidth(), 34.0f);
    const float gap = juce::jmin (b.getWidth() - t, 10.0f);
    const juce::Rectangle<float> column (b.getX() + t + gap, b.getY(), b.getWidth() - t - gap, b.getHeight());
    auto strip = column.withHeight (0.4f * column.getHeight());
    const float m = juce::jmin (column.getWidth(), 12.0f);
    const auto markBox =
        juce::Rectangle<float> (12.0f, 12.0f).withCentre ({ strip.getX() + m / 2.0f, strip.getCentreY() });

    g.setColour (theme.textFaint);
    strokeIcon (g, icons::brandMark(), juce::AffineTransform::scale (0.5f).translated (markBox.getX(), markBox.getY()),
                1.8f);
    // This call shrinks strip itself, so markBox has to be worked out before it.
    strip.removeFromLeft (m + juce::jmin (column.getWidth() - m, 4.0f));
    g.setFont (Theme::label (9.5f));
    text::drawText (g, "VELTO AUDIO", strip, juce::Justification::centredLeft, true);

    g.setFont (Theme::font (17.0f, Bold));
    g.setColour (theme.text);
    text::drawText (g, displayName (shortName), column.withTrimmedTop (0.4f * column.getHeight()),
                    juce::Justification::topLeft, true);

    const auto c = clusterBounds().toFloat();
    g.setColour (theme.base.withAlpha (0.55f));
    g.fillRoundedRectangle (c, 8.0f);
    g.setColour (theme.hairline);
    g.drawRoundedRectangle (c.getX() + 0.5f, c.getY() + 0.5f, juce::jmax (c.getWidth() - 1.0f, 0.0f),
                            juce::jmax (c.getHeight() - 1.0f, 0.0f), 8.0f, 1.0f);
}

void HeaderBar::paintInstrument (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto b = brandArea.toFloat();
    const float s = juce::jmin (b.getWidth(), 26.0f);

    g.setColour (theme.text);
    strokeIcon (
        g, icons::product (shortName),
        juce::AffineTransform::translation (b.getX() + (s - 24.0f) / 2.0f, b.getY() + (b.getHeight() - 24.0f) / 2.0f),
        2.1f);

    // The display name shrinks from 26 to no less than 17 to fit before the cluster.
    const auto name = displayName (shortName).toLowerCase();
    const float nameX = b.getX() + s + juce::jmin (b.getWidth() - s, 10.0f);
    // The room ends 16 before the previous button and not at the edge of brandArea, so moving that
    // button changes the name's size.
    const float room = (float) prevButton.getX() - 16.0f - nameX;
    float size = 26.0f;
    auto font = Theme::display (size, 800.0f);

    // Each step takes one off the size, at most nine times. The size is tested first, so 17 is
    // accepted without being measured.
    while (size > 17.0f && std::ceil (widthOf (font, name)) > room)
        font = Theme::display (--size, 800.0f);

    g.setFont (font);
    // Centres the span from ascent to descent, not the baseline: with a centre of 24, an ascent of
    // 20 and a descent of 6 the baseline is 31 and the text runs from 11 to 37.
    const float baseline = b.getCentreY() + (font.getAscent() - font.getDescent()) / 2.0f;
    text::drawSingleLineText (g, name, juce::roundToInt (nameX), juce::roundToInt (baseline),
                              juce::Justification::left);

    const auto smallFont = Theme::font (11.5f, Medium);
    // The 26 is 14 after the save button and 12 before undo. With save ending at 500 and undo at
    // 620 the room is 94, from 514 to 608. Text that does not fit is left out, not cut.
    const int makerRoom = undoButton.getX() - saveButton.getRight() - 26;

    if ((float) makerRoom >= std::ceil (widthOf (smallFont, "velto audio")))
    {
        g.setFont (smallFont);
        g.setColour (theme.textDim);
        text::drawText (g, "velto audio", juce::Rectangle<int> (saveButton.getRight() + 14, 0, makerRoom, getHeight()),
                        juce::Justification::centredRight, false);
    }

    g.setColour (theme.text);
    g.fillRect (juce::Rectangle<float> (0.0f, (float) getHeight() - 2.0f, (float) getWidth(), 1.5f));

    const auto c = clusterBounds().toFloat();
    draw::raised (g, c.withHeight (juce::jmax (c.getHeight() - 3.0f, 0.0f)), 4.0f, theme.control, 0.0f);
}

//==============================================================================
juce::String HeaderBar::PresetField::fitName (const juce::String& name, const juce::Font& font, float room)
{
    return fitName (name, room, [&font] (const juce::String& text) { return widthOf (font, text); });
}

juce::String HeaderBar::PresetField::fitName (const juce::String& name, float room, const TextMeasure& measure)
{
    // A host state may hold a name of any length: only a prefix twice as long as the last one is
    // measured, until it is wider than the room, is the whole name, or reaches the most any room
    // can show (only characters without width get that far).
    constexpr int mostShown = 1024;
    const int length = name.length();
    // A name of 40 characters is measured at 16, then 32, then 40.
    int measured = juce::jmin (length, 16);

    for (;;)
    {
        const float width = measure (name.substring (0, measured));

        // Rounded up as in paint, which also rounds the name's width up.
        if (measured == length && std::ceil (width) <= room)
            return name;

        // From here on, `measured` is a length known not to fit, which the halving below needs as
        // its upper end.
        if (measured == length || width > room)
            break;

        if (measured >= mostShown)
            return name.substring (0, measured).trimEnd() + "...";

        // The doubling stops at 1024, so this loop measures at most seven times however long the
        // name is.
        measured = juce::jmin (length, measured * 2, mostShown);
    }

    // The longest prefix of at least one character that fits with "..." (what dropping one
    // character at a time from the end finds), by halving: the prefix of `measured` does not.
    int fits = 1, tooWide = measured;

    // Keeps fits below tooWide and closes in until they are neighbours. If 16 is too wide and 5
    // fit, it tries 8, 4, 6 and 5. A length of 1 is never measured, so even without room one
    // character and the dots remain.
    while (tooWide - fits > 1)
    {
        const int mid = (fits + tooWide) / 2;

        if (measure (name.substring (0, mid) + "...") <= room)
            fits = mid;
        else
            tooWide = mid;
    }

    // Trimming avoids a blank before the dots: "Warm Pad" cut after five characters becomes
    // "Warm...".
    return name.substring (0, fits).trimEnd() + "...";
}

void HeaderBar::PresetField::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto r = getLocalBounds().toFloat();

    if (hovered)
    {
        g.setColour (theme.skin == Skin::instrument ? juce::Colours::black.withAlpha (0.05f)
                                                    : theme.control.withAlpha (0.7f));
        g.fillRoundedRectangle (r, 5.0f);
    }

    const float ax = r.getX() + 10.0f;
    const float aw = juce::jmax (r.getWidth() - 20.0f, 0.0f);
    const float cb = juce::jmin (aw, 12.0f);
    const juce::Rectangle<float> chevronBox (ax + aw - cb, r.getY(), cb, r.getHeight());
    const float k = juce::jmin (r.getHeight(), cb) / 24.0f;

    juce::Path chevron;
    chevron.startNewSubPath (6.0f, 9.0f);
    chevron.lineTo (12.0f, 15.0f);
    chevron.lineTo (18.0f, 9.0f);
    g.setColour (theme.textDim);
    // The order matters: the grid's centre goes to the origin, is scaled there and then moved to
    // the box. At a k of 0.5 the tip ends 1.5 below the centre.
    strokeIcon (g, chevron,
                juce::AffineTransform::translation (-12.0f, -12.0f).scaled (k).translated (chevronBox.getCentre()),
                1.8f);

    const float tw = (aw - cb) - juce::jmin (aw - cb, 4.0f);
    const auto starFont = Theme::font (15.0f, Bold);
    // The star's room counts twice because the name is centred without it. A star 6 wide takes (6
    // + 3) * 2 = 18, so a name that fits the remainder leaves 9 on each side and the star stays
    // clear of the chevron.
    const float sw = edited ? (std::ceil (widthOf (starFont, "*")) + 3.0f) * 2.0f : 0.0f;
    const auto nameFont = Theme::font (14.0f, Medium);
    const auto shown = fitName (text, nameFont, tw - sw);
    const float nameWidth = std::ceil (widthOf (nameFont, shown));

    // Centred without the star, so the name stays put when the star appears.
    const float left = ax + tw / 2.0f - nameWidth / 2.0f;
    const float baseline = r.getY() + r.getHeight() / 2.0f + (nameFont.getAscent() - nameFont.getDescent()) / 2.0f;

    g.setFont (nameFont);
    g.setColour (theme.text);
    text::drawSingleLineText (g, shown, juce::roundToInt (left), juce::roundToInt (baseline),
                              juce::Justification::left);

    if (edited)
    {
        g.setFont (starFont);
        g.setColour (editedColour());
        text::drawSingleLineText (g, "*", juce::roundToInt (left + nameWidth + 3.0f), juce::roundToInt (baseline),
                                  juce::Justification::left);
    }
}
} // namespace velto
