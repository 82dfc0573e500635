#include "LookAndFeel.h"

#include "Draw.h"
#include "Text.h"
#include "Theme.h"

#include <cmath>

namespace velto
{
namespace
{
    juce::Colour menuHighlight (const Theme& theme)
    {
        if (theme.skin == Skin::instrument)
            return theme.focusAccent().withAlpha (0.2f).overlaidWith (theme.text.withAlpha (0.04f));
        return theme.accent.primary.withAlpha (0.16f);
    }

    int textWidth (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement arrangement;
        arrangement.addLineOfText (font, text, 0.0f, 0.0f);
        return (int) std::ceil (arrangement.getBoundingBox (0, -1, true).getWidth());
    }

    juce::Rectangle<float> insetByHalfPixel (juce::Rectangle<float> r)
    {
        return { r.getX() + 0.5f, r.getY() + 0.5f, std::max (r.getWidth() - 1.0f, 0.0f),
                 std::max (r.getHeight() - 1.0f, 0.0f) };
    }
} // namespace

LookAndFeel::LookAndFeel()
{
    refreshColours();
}

LookAndFeel::~LookAndFeel() = default;

void LookAndFeel::refreshColours()
{
    const auto& t = Theme::get();
    const bool instrument = t.skin == Skin::instrument;

    setColourScheme ({ t.window, t.panel, t.raised, t.hairline, t.text, t.raised, t.base, t.accent.primary, t.text });

    setColour (juce::PopupMenu::backgroundColourId, t.raised);
    setColour (juce::PopupMenu::textColourId, t.text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, menuHighlight (t));
    setColour (juce::PopupMenu::highlightedTextColourId, t.text);
    setColour (juce::TextEditor::backgroundColourId, t.base);
    setColour (juce::TextEditor::textColourId, t.text);
    setColour (juce::TextEditor::highlightColourId, t.focusAccent().withAlpha (0.35f));
    // Selected text keeps the text colour: the scheme's highlighted text (base) nearly vanishes
    // on the faint selection over the editor's base background.
    setColour (juce::TextEditor::highlightedTextColourId, t.text);
    setColour (juce::TextEditor::outlineColourId, t.outline);
    setColour (juce::TextEditor::focusedOutlineColourId, t.focusAccent());
    setColour (juce::CaretComponent::caretColourId, instrument ? t.text : t.accent.primary);
    setColour (juce::AlertWindow::backgroundColourId, t.raised);
    setColour (juce::AlertWindow::textColourId, t.text);
    setColour (juce::AlertWindow::outlineColourId, t.outline);
    setColour (juce::TextButton::buttonColourId, t.control);
    setColour (juce::TextButton::textColourOffId, t.text);
    setColour (juce::TextButton::textColourOnId, t.text);
    setColour (juce::ScrollBar::thumbColourId, t.outline);
    setColour (juce::TooltipWindow::backgroundColourId, instrument ? t.text : t.raised);
    setColour (juce::TooltipWindow::textColourId, instrument ? t.raised : t.text);
    setColour (juce::TooltipWindow::outlineColourId, t.outline);
}

juce::Typeface::Ptr LookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Widgets that ask for JUCE's default sans-serif font get the theme's face instead.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        if (auto face = Theme::typeface (font.isBold() ? SemiBold : Regular))
            return face;

    return juce::LookAndFeel::getTypefaceForFont (font);
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool isHighlighted, bool isDown)
{
    const auto& t = Theme::get();
    const auto b = insetByHalfPixel (button.getLocalBounds().toFloat());

    if (t.skin != Skin::instrument)
    {
        g.setColour (isDown ? t.raised : (isHighlighted ? t.controlHover : t.control));
        g.fillRoundedRectangle (b, 5.0f);
        g.setColour (t.outline);
        g.drawRoundedRectangle (b, 5.0f, 1.0f);
        return;
    }

    const juce::Rectangle<float> key (b.getX() + 1.0f, b.getY() + 1.0f, std::max (b.getWidth() - 2.0f, 0.0f),
                                      std::max (b.getHeight() - 5.0f, 0.0f));
    draw::raised (g, key, 4.0f, isHighlighted ? t.controlHover : t.control, isDown ? 0.7f : 0.0f);

    if (button.hasKeyboardFocus (false))
        draw::focusRing (g, key, 4.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return Theme::font (13.0f, Medium);
}

void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                juce::TextLayout& textLayout)
{
    const auto& t = Theme::get();
    const auto bounds = alert.getLocalBounds().toFloat();

    g.setColour (t.raised);
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (t.outline);
    g.drawRoundedRectangle (insetByHalfPixel (bounds), 8.0f, 1.0f);

    textLayout.draw (g, textArea.toFloat());
}

juce::Font LookAndFeel::getAlertWindowTitleFont()
{
    return Theme::font (16.0f, SemiBold);
}
juce::Font LookAndFeel::getAlertWindowMessageFont()
{
    return Theme::font (14.0f, Regular);
}
juce::Font LookAndFeel::getAlertWindowFont()
{
    return Theme::font (13.5f, Regular);
}

void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (Theme::get().base);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const auto& t = Theme::get();
    g.setColour (editor.hasKeyboardFocus (true) ? t.focusAccent() : t.outline);
    g.drawRoundedRectangle (insetByHalfPixel ({ (float) width, (float) height }), 5.0f, 1.0f);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto& t = Theme::get();
    g.setColour (t.raised);
    g.fillRect (0, 0, width, height);
    g.setColour (t.outline);
    g.drawRect (0, 0, width, height, 1);
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable*, const juce::Colour*)
{
    const auto& t = Theme::get();

    if (isSeparator)
    {
        g.setColour (t.hairline);
        g.fillRect (area.getX() + 8, area.getY() + area.getHeight() / 2, std::max (area.getWidth() - 16, 0), 1);
        return;
    }

    const juce::Rectangle<float> r ((float) area.getX() + 4.0f, (float) area.getY() + 1.0f,
                                    (float) std::max (area.getWidth() - 8, 0),
                                    (float) std::max (area.getHeight() - 2, 0));

    if (isHighlighted && isActive)
    {
        g.setColour (menuHighlight (t));
        g.fillRoundedRectangle (r, t.skin == Skin::instrument ? 4.0f : 5.0f);
    }

    auto tx = r.getX() + 10.0f;
    auto tw = std::max (r.getWidth() - 20.0f, 0.0f);
    const auto tickColumn = std::min (tw, 12.0f);

    const auto textColour = isActive ? t.text : t.textFaint;

    if (isTicked)
    {
        const juce::Rectangle<float> dot (tx + (tickColumn - 6.0f) / 2.0f, r.getY() + (r.getHeight() - 6.0f) / 2.0f,
                                          6.0f, 6.0f);
        if (t.skin == Skin::instrument)
            g.setColour (t.instrumentAccent());
        else
            g.setGradientFill (juce::ColourGradient (t.accent.primary, dot.getTopLeft(), t.accent.secondary,
                                                     dot.getBottomRight(), false));
        g.fillEllipse (dot);
        g.setFont (Theme::font (13.0f, SemiBold));
    }
    else
    {
        g.setFont (getPopupMenuFont());
    }

    tx += tickColumn;
    tw -= tickColumn;

    g.setColour (textColour);
    text::drawFittedText (g, text, juce::Rectangle<float> (tx, r.getY(), tw, r.getHeight()).toNearestInt(),
                          juce::Justification::centredLeft, 1, 0.0f);

    if (hasSubMenu)
    {
        const auto w = std::min (tw, 10.0f);
        const auto ax = tx + tw - w + (w - 6.0f) / 2.0f;
        const auto ay = r.getY() + (r.getHeight() - 8.0f) / 2.0f;

        juce::Path arrow;
        arrow.startNewSubPath (ax, ay);
        arrow.lineTo (ax + 6.0f, ay + 4.0f);
        arrow.lineTo (ax, ay + 8.0f);

        g.setColour (t.textDim);
        g.strokePath (arrow, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    else if (shortcutKeyText.isNotEmpty())
    {
        g.setColour (t.textFaint);
        text::drawText (g, shortcutKeyText, juce::Rectangle<float> (tx, r.getY(), tw, r.getHeight()),
                        juce::Justification::centredRight, true);
    }
}

void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                              const juce::String& sectionName)
{
    g.setFont (Theme::font (11.5f, SemiBold));
    g.setColour (Theme::get().textFaint);
    text::drawFittedText (
        g, sectionName,
        { area.getX() + 14, area.getY(), std::max (area.getWidth() - 28, 0), std::max (area.getHeight() - 3, 0) },
        juce::Justification::bottomLeft, 1, 0.0f);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return Theme::font (13.0f, Regular);
}

void LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth,
                                             int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 9;
        return;
    }

    idealWidth = textWidth (Theme::font (13.0f, SemiBold), text) + 56;
    idealHeight = 30;
}

int LookAndFeel::getPopupMenuBorderSize()
{
    return 6;
}

juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                    juce::Rectangle<int> parentArea)
{
    const auto font = Theme::font (12.5f, Regular);
    const auto textW = std::min (textWidth (font, tipText), 336);
    const auto fontH = (int) std::ceil (font.getHeight());
    auto w = textW + 24;
    auto h = fontH + 14;

    const auto cx = parentArea.getX() + parentArea.getWidth() / 2;
    const auto cy = parentArea.getY() + parentArea.getHeight() / 2;

    // Away from the pointer, towards the middle of the parent area.
    auto x = screenPos.x > cx ? screenPos.x - textW - 36 : screenPos.x + 24;
    auto y = screenPos.y > cy ? screenPos.y - fontH - 20 : screenPos.y + 6;

    w = std::min (w, parentArea.getWidth());
    h = std::min (h, parentArea.getHeight());
    x = juce::jlimit (parentArea.getX(), parentArea.getX() + std::max (parentArea.getWidth() - w, 0), x);
    y = juce::jlimit (parentArea.getY(), parentArea.getY() + std::max (parentArea.getHeight() - h, 0), y);

    return { x, y, w, h };
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> bounds ((float) width, (float) height);

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (insetByHalfPixel (bounds), 5.0f, 1.0f);

    g.setColour (findColour (juce::TooltipWindow::textColourId));
    g.setFont (Theme::font (12.5f, Regular));
    text::drawFittedText (g, text, { 12, 4, std::max (width - 24, 0), std::max (height - 8, 0) },
                          juce::Justification::centredLeft, 1, 0.0f);
}

void LookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    const auto& t = Theme::get();
    if (t.skin == Skin::instrument)
        return;

    g.setColour (t.textDim.withAlpha (isMouseOver || isMouseDragging ? 0.9f : 0.45f));
    constexpr float radius = 1.2f;
    for (auto [cx, cy] : { std::pair { w - 6, h - 6 }, std::pair { w - 11, h - 6 }, std::pair { w - 6, h - 11 } })
        g.fillEllipse ((float) cx - radius, (float) cy - radius, 2.0f * radius, 2.0f * radius);
}
} // namespace velto
