// The knob's context menu, its inline value editor as the knob opens and applies it, and its
// accessibility value.

#include "Knob.h"

namespace velto
{
namespace
{
    // Lets the user change a knob by menu, text or accessibility client. The menu opens
    // asynchronously and its choice comes back through handleMenuResult; pasted text then goes
    // through applyTypedText, which vets it before setNormalised.
    bool clipboardHasNumber()
    {
        const auto text = juce::SystemClipboard::getTextFromClipboard().trim();
        // A rough test only: "-3.5 dB" passes, "dB" does not. The parameter's own check comes
        // later, in applyTypedText.
        return text.length() <= 23 && text.containsAnyOf ("0123456789");
    }

    enum MenuItem
    {
        // Numbering starts at 1 because JUCE reports 0 for a menu dismissed without a choice.
        resetItem = 1,
        enterItem,
        copyItem,
        pasteItem
    };
} // namespace

//==============================================================================
double Knob::ValueInterface::getCurrentValue() const
{
    return knob.value;
}

juce::String Knob::ValueInterface::getCurrentValueAsString() const
{
    return knob.displayText();
}

void Knob::ValueInterface::setValue (double newValue)
{
    knob.setNormalised (static_cast<float> (newValue), false);
}

void Knob::ValueInterface::setValueAsString (const juce::String& newValue)
{
    knob.setNormalised (KnobTextEntry::normalisedFor (knob.parameter, newValue), false);
}

juce::AccessibilityValueInterface::AccessibleValueRange Knob::ValueInterface::getRange() const
{
    return { { 0.0, 1.0 }, 0.01 };
}

std::unique_ptr<juce::AccessibilityHandler> Knob::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::slider,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::showMenu, [this] { showMenu(); }),
        juce::AccessibilityHandler::Interfaces { std::make_unique<ValueInterface> (*this) });
}

//==============================================================================
void Knob::showTextEntry()
{
    // A second request while the editor is open must not overwrite what is being typed.
    if (! isEnabled() || entry.isOpen())
        return;

    // The parameter's own text, never the override; centred on the value, at most 84 px wide.
    const int w = std::min (getWidth(), 84);
    const auto& area = layout.value;
    // The editor may be wider than the value area: for a 58 pixel area at x 11 in an 80 pixel
    // knob, w is 80 and x becomes 0.
    entry.open (valueText(),
                { area.getX() + (area.getWidth() - w) / 2, area.getY() + (area.getHeight() - 20) / 2, w, 20 }, label);
    repaint();
}

void Knob::closeTextEntry()
{
    entry.close();
    giveAwayKeyboardFocus();
    repaint();
}

bool Knob::applyTypedText (const juce::String& text)
{
    const auto t = text.trim();

    // Refused text leaves the value untouched, and false tells the caller so.
    if (t.isEmpty() || ! isEnabled() || ! KnobTextEntry::looksLikeValue (parameter, t))
        return false;

    setNormalised (KnobTextEntry::normalisedFor (parameter, t), false);
    return true;
}

//==============================================================================
juce::PopupMenu Knob::buildMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader (parameter.getName (64));
    menu.addItem (resetItem, defaultValue ? "Reset" : "Reset to default");
    menu.addItem (enterItem, "Enter value...");
    menu.addSeparator();
    menu.addItem (copyItem, "Copy value");
    menu.addItem (pasteItem, "Paste value", clipboardHasNumber());
    return menu;
}

void Knob::showMenu()
{
    // The call returns at once, so the knob may be deleted while the menu is up; the SafePointer
    // then reads null and the result is dropped.
    buildMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                               [self = SafePointer<Knob> (this)] (int result) {
                                   if (self != nullptr)
                                       self->handleMenuResult (result);
                               });
}

void Knob::handleMenuResult (int itemId)
{
    switch (itemId)
    {
    case resetItem:
        resetToDefault();
        break;
    case enterItem:
        showTextEntry();
        break;
    case copyItem:
        juce::SystemClipboard::copyTextToClipboard (valueText());
        break;
    case pasteItem:
        // The clipboard may have changed since buildMenu enabled this item, so it is tested again.
        if (clipboardHasNumber())
            applyTypedText (juce::SystemClipboard::getTextFromClipboard());
        break;
    default:
        break;
    }
}
} // namespace velto
