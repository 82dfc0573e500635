// The knob's inline value editor, context menu and accessibility value.

#include "Knob.h"

namespace velto
{
namespace
{
    // Decides both whether the paste item is enabled and whether a paste goes ahead. Long text is
    // refused even when it contains digits.
    bool clipboardHasNumber()
    {
        const auto text = juce::SystemClipboard::getTextFromClipboard().trim();
        return text.length() <= 23 && text.containsAnyOf ("0123456789");
    }

    enum MenuItem
    {
        // Ids start at 1 because a menu reports 0 when it is dismissed without a choice.
        resetItem = 1,
        enterItem,
        copyItem,
        pasteItem
    };
} // namespace

//==============================================================================
Knob::OutsideClickWatcher::~OutsideClickWatcher()
{
    // The desktop keeps a plain pointer to its listeners, so the watcher has to leave the list
    // before it is destroyed.
    unregister();
}

void Knob::OutsideClickWatcher::registerWithDesktop()
{
    if (registered)
        return;

    juce::Desktop::getInstance().addGlobalMouseListener (this);
    registered = true;
}

void Knob::OutsideClickWatcher::unregister()
{
    if (! registered)
        return;

    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    registered = false;
}

void Knob::OutsideClickWatcher::mouseDown (const juce::MouseEvent& e)
{
    if (onPress)
        onPress (e);
}

//==============================================================================
double Knob::ValueInterface::getCurrentValue() const
{
    // The value itself, not the animated one that is drawn.
    return knob.value;
}

juce::String Knob::ValueInterface::getCurrentValueAsString() const
{
    return knob.displayText();
}

void Knob::ValueInterface::setValue (double newValue)
{
    // Takes the same path as other edits: limited to 0..1, passed through constrainValue and
    // wrapped in a gesture of its own.
    knob.setNormalised (static_cast<float> (newValue), false);
}

void Knob::ValueInterface::setValueAsString (const juce::String& newValue)
{
    knob.setNormalised (knob.normalisedForText (newValue), false);
}

juce::AccessibilityValueInterface::AccessibleValueRange Knob::ValueInterface::getRange() const
{
    return { { 0.0, 1.0 }, 0.01 };
}

//==============================================================================
void Knob::showTextEntry()
{
    // A second call while the editor is open keeps that editor and the text typed so far.
    if (! isEnabled() || editor != nullptr)
        return;

    editor = std::make_unique<juce::TextEditor>();
    // The callbacks below compare this pointer with the current editor, so one left over from a
    // closed editor does not act on its successor.
    auto* const opened = editor.get();
    editor->setFont (Theme::numeric (13.0f, Weight::SemiBold));
    editor->setJustification (juce::Justification::centred);
    // Uses the parameter's own text rather than displayText(), so an override caption does not end
    // up as editable input.
    editor->setText (valueText(), false);
    editor->selectAll();

    const int w = std::min (getWidth(), 84);
    // Centred on the value area: with an area 100 px wide starting at 0, an 84 px editor begins at
    // x = 8.
    editor->setBounds (valueArea.getX() + (valueArea.getWidth() - w) / 2,
                       valueArea.getY() + (valueArea.getHeight() - 20) / 2, w, 20);
    editor->setTitle (label);

    const SafePointer<Knob> self (this);
    outsideClickWatcher.onPress = [self, opened] (const juce::MouseEvent& e) {
        if (self == nullptr || self->editor.get() != opened)
            return;

        auto* pressed = e.eventComponent;
        // A press on the editor or on a component nested in it keeps it open.
        if (pressed != opened && ! opened->isParentOf (pressed))
            self->postClose (opened);
    };
    outsideClickWatcher.registerWithDesktop();

    editor->onReturnKey = [self, opened] {
        if (self == nullptr || self->editor.get() != opened)
            return;
        // The text is applied first and the close is posted afterwards; the editor closes even
        // when the text was refused.
        self->applyTypedText (opened->getText());
        self->postClose (opened);
    };
    editor->onEscapeKey = [self, opened] {
        if (self != nullptr)
            self->postClose (opened);
    };
    // Losing the focus discards the typed text, just as Escape does.
    editor->onFocusLost = editor->onEscapeKey;

    addAndMakeVisible (*editor);
    // JUCE asserts when a component that is not showing grabs the focus.
    if (editor->isShowing())
        editor->grabKeyboardFocus();
    repaint();
}

void Knob::postClose (juce::TextEditor* which)
{
    // Never inside the editor's own callback: the editor would delete itself while running.
    juce::MessageManager::callAsync ([self = SafePointer<Knob> (this), which] {
        // The pointer is only compared, not dereferenced, because the editor may be gone by the
        // time the message runs. When several closes are posted for one editor, the later ones
        // find no match and do nothing.
        if (self != nullptr && self->editor.get() == which)
            self->closeTextEntry();
    });
}

void Knob::closeTextEntry()
{
    // The watcher goes first, so that no further press is reported for an editor about to be
    // deleted.
    outsideClickWatcher.unregister();
    editor.reset();
    giveAwayKeyboardFocus();
    repaint();
}

float Knob::normalisedForText (const juce::String& text) const
{
    // Infinities go to the ends of the range: "-inf" dB is the bottom, never the top, and "inf"
    // is the longest time, not the automatic setting at the start.
    const auto t = text.trim().toLowerCase().removeCharacters (" ");
    const bool infinite = t.contains ("inf") || t.contains (juce::CharPointer_UTF8 ("\xe2\x88\x9e"));

    // Text with a digit goes to the parameter's parser even if it contains "inf". Without one,
    // "-inf dB" becomes "-infdb", starts with a minus and gives 0, while "inf" gives 1.
    if (infinite && ! t.containsAnyOf ("0123456789"))
    {
        const bool negative = t.startsWithChar ('-') || t.startsWith (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
        return negative ? 0.0f : 1.0f;
    }

    return juce::jlimit (0.0f, 1.0f, parameter.getValueForText (text.trim()));
}

bool Knob::applyTypedText (const juce::String& text)
{
    const auto t = text.trim();

    if (t.isEmpty() || ! isEnabled())
        return false;

    // For a float parameter, a word such as "abc" is refused here instead of being parsed into
    // some value. Other parameter types may have words as values, so their text goes on to their
    // own parser.
    if (dynamic_cast<juce::AudioParameterFloat*> (&parameter) != nullptr && ! t.containsAnyOf ("0123456789")
        && ! t.containsIgnoreCase ("inf") && ! t.contains (juce::CharPointer_UTF8 ("\xe2\x88\x9e")))
        return false;

    setNormalised (normalisedForText (t), false);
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
    // The clipboard is looked at once, while the menu is being built.
    menu.addItem (pasteItem, "Paste value", clipboardHasNumber());
    return menu;
}

void Knob::showMenu()
{
    // The call returns while the menu is still open, and the knob may be deleted before a choice
    // is made; the safe pointer is then null and the result is dropped.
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
        // Copies the parameter's text and not the override, so that a paste hands the parser text
        // in the parameter's own format.
        juce::SystemClipboard::copyTextToClipboard (valueText());
        break;
    case pasteItem:
        // Tested again because the clipboard may have changed since the menu was built.
        if (clipboardHasNumber())
            applyTypedText (juce::SystemClipboard::getTextFromClipboard());
        break;
    default:
        break;
    }
}

std::unique_ptr<juce::AccessibilityHandler> Knob::createAccessibilityHandler()
{
    // The component owns its accessibility handler, so capturing this and passing a reference to
    // the value interface does not outlive the knob.
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::slider,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::showMenu, [this] { showMenu(); }),
        juce::AccessibilityHandler::Interfaces { std::make_unique<ValueInterface> (*this) });
}
} // namespace velto
