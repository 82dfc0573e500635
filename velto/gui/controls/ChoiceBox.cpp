/*
 * Lets the user pick one entry of a choice parameter and draws the current one. Menu, wheel and
 * arrow keys all end in select(), which writes through the attachment; the attachment's callback
 * then sets index and repaints, so index follows the parameter whoever changed it. The
 * accessibility value writes through the attachment directly. getIdealWidth() and paint() have to
 * agree on fonts, letter case and margins, or the widest choice no longer fits.
 */
#include "ChoiceBox.h"

#include "ControlDrawing.h"
#include "velto/gui/toolkit/Draw.h"
#include "velto/gui/toolkit/Text.h"
#include "velto/gui/toolkit/Theme.h"

#include <cmath>

namespace velto
{
namespace
{
    bool instrumentLook()
    {
        return Theme::get().skin == Skin::instrument;
    }

    juce::Font valueFont()
    {
        return Theme::font (instrumentLook() ? 13.0f : 12.5f, Weight::SemiBold);
    }

    juce::Font captionFont()
    {
        return Theme::font (instrumentLook() ? 11.5f : 11.0f, Weight::Medium);
    }
} // namespace

ChoiceBox::ChoiceBox (juce::AudioParameterChoice& parameter, juce::UndoManager* undoManager,
                      const juce::String& caption)
    : Control (Rules().withClick (Click::onPress)), choice (parameter), attachment (
                                                                            parameter,
                                                                            [this] (float x) {
                                                                                // The attachment delivers the plain value rather
                                                                                // than the normalised one: for a choice parameter,
                                                                                // the index as a float.
                                                                                index = juce::roundToInt (x);
                                                                                repaint();
                                                                            },
                                                                            undoManager),
      label (caption)
{
    setTitle (label.isNotEmpty() ? label : choice.getName (64));
    // Runs the callback above once; without it index would stay 0 until the parameter next
    // changed.
    attachment.sendInitialUpdate();
}

int ChoiceBox::getIdealWidth() const
{
    const auto font = valueFont();
    float widest = 0.0f;
    // Measured in the letter case paint() draws, since changing the case changes the width.
    for (const auto& c : choice.choices)
        widest = std::max (widest, std::ceil (text::width (font, instrumentLook() ? printCase (c) : c)));

    // The 44 covers what paint() takes off the width: 1 for the half-pixel inset, 22 for side
    // padding, 12 for the chevron, 6 for the gap before it, and 2 more in the instrument look, 43
    // at most.
    auto width = (int) widest + 44;
    if (label.isNotEmpty())
        width += (int) std::ceil (text::width (captionFont(), printCase (label))) + 6;
    return width;
}

void ChoiceBox::select (int i)
{
    // Picking the current entry, or stepping on at either end, starts no gesture. index is not set
    // here; the attachment's callback does that.
    if (i != index)
        attachment.setValueAsCompleteGesture ((float) i);
}

void ChoiceBox::step (int delta)
{
    // With 5 choices and index 3, a delta of 4 gives 7, which is clamped to 4.
    select (juce::jlimit (0, count() - 1, index + delta));
}

juce::PopupMenu ChoiceBox::createMenu() const
{
    juce::PopupMenu menu;
    // Ids start at 1 because a popup menu reports 0 when it is dismissed without a choice.
    for (int i = 0; i < count(); ++i)
        menu.addItem (i + 1, choice.choices[i], true, i == index);
    return menu;
}

void ChoiceBox::showMenu()
{
    // The menu returns at once and answers later, when the box may be gone; the SafePointer is
    // null by then.
    createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()),
                                [safe = juce::Component::SafePointer<ChoiceBox> (this)] (int result) {
                                    if (safe != nullptr && result >= 1)
                                        safe->select (result - 1);
                                });
}

bool ChoiceBox::activate()
{
    // Click::onPress delivers presses to a disabled box too, so the check belongs here.
    if (isEnabled())
        showMenu();
    return true;
}

void ChoiceBox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The base implementation hands the event to the parent, so a scrolling view around a disabled
    // box still scrolls.
    if (! isEnabled())
        return juce::Component::mouseWheelMove (e, wheel);

    // Trackpads send events without movement at the start and end of a gesture: not a step.
    if (wheel.deltaX == 0.0f && wheel.deltaY == 0.0f)
        return;

    // Only the sign of deltaY counts: one event moves one entry however large the movement, and
    // wheel up goes towards the first.
    select (juce::jlimit (0, count() - 1, wheel.deltaY > 0.0f ? index - 1 : index + 1));
}

bool ChoiceBox::handleKey (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    // At either end the arrow changes nothing but still counts as used, so it does not travel on
    // to the parent.
    if (code == juce::KeyPress::upKey)
        select (std::max (index - 1, 0));
    else if (code == juce::KeyPress::downKey)
        select (std::min (index + 1, count() - 1));
    else
        return false;

    return true;
}

std::unique_ptr<juce::AccessibilityHandler> ChoiceBox::createAccessibilityHandler()
{
    class Value : public juce::AccessibilityTextValueInterface
    {
    public:
        explicit Value (ChoiceBox& b) : owner (b) {}

        bool isReadOnly() const override { return false; }
        juce::String getCurrentValueAsString() const override { return owner.choice.choices[owner.index]; }

        void setValueAsString (const juce::String& text) override
        {
            // The first choice that matches, ignoring case, is taken; text that matches none
            // leaves the parameter alone.
            for (int i = 0; i < owner.count(); ++i)
                if (owner.choice.choices[i].equalsIgnoreCase (text))
                    return owner.attachment.setValueAsCompleteGesture ((float) i);
        }

    private:
        ChoiceBox& owner;
    };

    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::comboBox,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::showMenu, [this] { showMenu(); }),
        juce::AccessibilityHandler::Interfaces { std::make_unique<Value> (*this) });
}

void ChoiceBox::paint (juce::Graphics& g)
{
    const draw::DisabledLayer layer (g, *this);
    const auto& theme = Theme::get();
    const bool instrument = instrumentLook();
    // The half-pixel inset centres a one-pixel outline on whole pixels, which keeps it sharp.
    auto face = getLocalBounds().toFloat().reduced (0.5f);

    if (instrument)
    {
        // One more pixel comes off each side and another 3 off the bottom. Bounds of 100 x 28 give
        // a face of 97 x 22 at (1.5, 1.5); tiny bounds stop at zero size.
        face = { face.getX() + 1.0f, face.getY() + 1.0f, std::max (face.getWidth() - 2.0f, 0.0f),
                 std::max (std::max (face.getHeight() - 2.0f, 0.0f) - 3.0f, 0.0f) };
        draw::raised (g, face, 4.0f, isHovered() ? theme.controlHover : theme.control, 0.0f);
        if (isHovered())
        {
            g.setColour (juce::Colours::black.withAlpha (0.16f));
            g.drawRoundedRectangle (face.reduced (0.5f), 4.0f, 1.0f);
        }
    }
    else
    {
        g.setColour (isHovered() ? theme.controlHover : theme.control);
        g.fillRoundedRectangle (face, 5.0f);
        g.setColour (theme.hairline);
        g.drawRoundedRectangle (face, 5.0f, 1.0f);
    }

    if (hasKeyboardFocus (false))
        draw::focusRing (g, face, instrument ? 4.0f : 5.0f);

    const auto x0 = face.getX() + 11.0f;
    const auto w0 = std::max (face.getWidth() - 22.0f, 0.0f);
    const auto s = std::min (w0, 12.0f);

    // Drawn on a 24-unit grid and halved into a 12-pixel box at the right end of the content. In
    // the plain look at width 100, x0 is 11.5 and w0 is 77, so the box starts at 76.5.
    juce::Path chevron;
    chevron.startNewSubPath (6.0f, 9.0f);
    chevron.lineTo (12.0f, 15.0f);
    chevron.lineTo (18.0f, 9.0f);
    const auto chevronX = x0 + w0 - s + (s - 12.0f) / 2.0f;
    const auto chevronY = face.getY() + (std::max (face.getHeight(), 0.0f) - 12.0f) / 2.0f + 0.5f;
    g.setColour (isHovered() ? theme.text : theme.textDim);
    g.strokePath (chevron, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::scale (0.5f).translated (chevronX, chevronY));

    auto textArea = juce::Rectangle<float> (x0, face.getY(), w0 - s, face.getHeight());
    textArea.removeFromRight (std::min (textArea.getWidth(), 6.0f));

    if (label.isNotEmpty())
    {
        const auto font = captionFont();
        const auto caption = printCase (label);
        // The caption takes its width first, up to all there is, and the value gets what remains.
        const auto c = std::min (textArea.getWidth(), std::ceil (text::width (font, caption)) + 6.0f);
        g.setFont (font);
        g.setColour (theme.textFaint);
        text::drawText (g, caption, textArea.removeFromLeft (c), juce::Justification::centredLeft, true);
    }

    const auto value = choice.choices[index];
    g.setFont (valueFont());
    g.setColour (theme.text);
    text::drawFittedText (g, instrument ? printCase (value) : value, textArea.toNearestInt(),
                          juce::Justification::centredLeft, 1, 0.85f);
}
} // namespace velto
