/*
 * Draws a glass well with a text, an optional icon and a chevron, and lets the user choose by
 * popup menu or arrow keys. Whatever it shows or changes goes through the owner's hooks, and each
 * hook is tested before it is called, so an unconnected dropdown draws without text and opens no
 * menu. A press ends in showMenu, while the arrow keys bypass the menu and call selectIndex
 * directly.
 */
#include "GlassDropdown.h"

#include "TextValue.h"

#include "velto/gui/onyx/ControlPainters.h"
#include "velto/gui/toolkit/Fonts.h"
#include "velto/gui/toolkit/Theme.h"

#include <cmath>

namespace velto::onyx
{
namespace
{
    /** "12 ms" splits into number and unit; a text whose first word is not a plain number stays whole. */
    std::pair<juce::String, juce::String> splitNumber (const juce::String& text)
    {
        const int space = text.indexOfChar (' ');

        // A minus sign is not in the set, so "-3 dB" stays whole and has an empty unit. A leading
        // space also leaves the text whole.
        if (space > 0 && text.substring (0, space).containsOnly ("0123456789."))
            return { text.substring (0, space), text.substring (space + 1) };

        return { text, {} };
    }

    float widthOf (const juce::Font& font, const juce::String& text)
    {
        return std::ceil (font.getStringWidthFloat (text));
    }
} // namespace

GlassDropdown::GlassDropdown() : Control (Rules().withHover (Hover::always).withClick (Click::onPress)) {}

juce::PopupMenu GlassDropdown::createMenu()
{
    juce::PopupMenu menu;
    if (buildMenu)
        buildMenu (menu);
    return menu;
}

void GlassDropdown::showMenu()
{
    // Without buildMenu the menu would be empty, so nothing opens.
    if (! isEnabled() || ! buildMenu)
        return;

    createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()));
}

bool GlassDropdown::activate()
{
    showMenu();
    return true;
}

bool GlassDropdown::handleKey (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    int step = 0;
    if (code == juce::KeyPress::downKey || code == juce::KeyPress::rightKey)
        step = 1;
    else if (code == juce::KeyPress::upKey || code == juce::KeyPress::leftKey)
        step = -1;
    else
        return false;

    // Stepping needs all three hooks; with one unset the key is reported as unhandled.
    if (! getIndex || ! getCount || ! selectIndex)
        return false;

    int target = getIndex() + step;
    // Stops at both ends instead of wrapping: with four entries, a step down from index 3 gives
    // min (4, 3) = 3.
    target = target < 0 ? 0 : std::min (target, getCount() - 1);

    // At an end the target equals the current entry, so the key is used up but no selection, and
    // thus no needless parameter gesture, is made.
    if (target != getIndex())
        selectIndex (target);

    return true;
}

std::unique_ptr<juce::AccessibilityValueInterface> GlassDropdown::accessibleValue()
{
    // Hands over a function instead of a fixed string, so the text can be fetched afresh after the
    // entry changes.
    return std::make_unique<TextValue> ([this] { return getText ? getText() : juce::String(); });
}

void GlassDropdown::paint (juce::Graphics& g)
{
    // The one-pixel margin leaves room for the focus ring; the limits keep a tiny component from
    // giving a negative size.
    const juce::Rectangle<float> glass { 1.0f, 1.0f, std::max ((float) getWidth() - 2.0f, 0.0f),
                                         std::max ((float) getHeight() - 2.0f, 0.0f) };
    paintGlass (g, glass, getFinish ? getFinish() : Finish::purple);

    const float a = ! isEnabled() ? 0.4f : (isHovered() ? 1.0f : 0.95f);
    const float inner = std::max (glass.getWidth() - 14.4f, 0.0f);
    const float x = glass.getX() + 7.2f;
    const float chevronSize = std::min (inner, 8.8f);

    juce::Path chevron;
    chevron.startNewSubPath (6.0f, 9.0f);
    chevron.lineTo (12.0f, 15.0f);
    chevron.lineTo (18.0f, 9.0f);
    // The chevron is drawn on a 24-unit grid and scaled to 8.8 pixels, so its span from 6 to 18
    // becomes 4.4 pixels, centred in that square.
    const float grid = 8.8f / 24.0f;
    chevron.applyTransform (juce::AffineTransform::scale (grid).translated (
        x + inner - chevronSize + (chevronSize - 8.8f) / 2.0f, glass.getY() + (glass.getHeight() - 8.8f) / 2.0f));
    g.setColour (colours::pearl.withAlpha (0.8f * a));
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    auto textArea = juce::Rectangle<float> (x, glass.getY(), inner - chevronSize, glass.getHeight());
    const auto [number, unit] = splitNumber (getText ? getText() : juce::String());

    float needed = widthOf (Theme::numeric (14.0f, Bold), number.toUpperCase());
    if (unit.isNotEmpty())
    {
        const auto unitFont =
            Theme::get().skin == Skin::onyx ? plateFont (10.08f, SemiBold, false) : Theme::font (10.08f, SemiBold);
        needed += widthOf (unitFont, unit) + 3.0f;
    }

    // The icon appears only if the text still fits beside it: 22.4 is the icon's slot of 19.2 plus
    // the gap of 3.2, and 4 is spare. A text needing 40 pixels therefore shows an icon from a text
    // area of 66.4 upwards.
    if (getIcon && textArea.getWidth() >= needed + 22.4f + 4.0f)
    {
        const float slot = std::min (textArea.getWidth(), 19.2f);
        auto icon = getIcon();
        const juce::Rectangle<float> box { x + (slot - 17.6f) / 2.0f, glass.getY() + (glass.getHeight() - 12.8f) / 2.0f,
                                           17.6f, 12.8f };
        // Fits a path of any size into the box; the true keeps its proportions.
        icon.applyTransform (icon.getTransformToScaleToFit (box, true));
        g.setColour (colours::pearlBright.withAlpha (a));
        g.strokePath (icon, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        const float gap = std::min (textArea.getWidth() - slot, 3.2f);
        textArea = textArea.withTrimmedLeft (slot + gap);
    }

    paintGlassText (g, textArea, number.toUpperCase(), 14.0f, unit.toUpperCase(), a, juce::Justification::centredLeft,
                    colours::pearlBright);

    if (hasKeyboardFocus (false))
    {
        g.setColour (colours::pearlBright);
        g.drawRoundedRectangle (0.5f, 0.5f, std::max ((float) getWidth() - 1.0f, 0.0f),
                                std::max ((float) getHeight() - 1.0f, 0.0f), 3.5f, 1.5f);
    }
}
} // namespace velto::onyx
