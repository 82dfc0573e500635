/*
 * Runs the life of a text editor laid over a control. Opening builds the editor and points Return,
 * Escape, loss of focus and a desktop-wide mouse listener at one deferred close, which asks the
 * owner through onClose to call close(). The callbacks remember which editor they were made for,
 * so one that arrives late cannot close a newer editor. Two static helpers then judge typed text
 * and turn it into a normalised value.
 */
#include "KnobTextEntry.h"

#include "velto/gui/toolkit/Theme.h"

namespace velto
{
KnobTextEntry::OutsideClickWatcher::~OutsideClickWatcher()
{
    // The desktop holds a plain pointer to this listener, so it must be taken off before the
    // object goes.
    unregister();
}

void KnobTextEntry::OutsideClickWatcher::registerWithDesktop()
{
    if (registered)
        return;

    juce::Desktop::getInstance().addGlobalMouseListener (this);
    registered = true;
}

void KnobTextEntry::OutsideClickWatcher::unregister()
{
    if (! registered)
        return;

    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    registered = false;
}

void KnobTextEntry::OutsideClickWatcher::mouseDown (const juce::MouseEvent& e)
{
    if (onPress)
        onPress (e);
}

//==============================================================================
KnobTextEntry::KnobTextEntry (juce::Component& ownerComponent, std::function<void()> closeHook,
                              std::function<void (const juce::String&)> applyHook)
    : owner (ownerComponent), onClose (std::move (closeHook)), onApply (std::move (applyHook))
{
}

void KnobTextEntry::open (const juce::String& text, juce::Rectangle<int> bounds, const juce::String& title)
{
    if (editor != nullptr)
        return;

    editor = std::make_unique<juce::TextEditor>();
    auto* const opened = editor.get();
    editor->setFont (Theme::numeric (13.0f, Weight::SemiBold));
    editor->setJustification (juce::Justification::centred);
    // Passing false sets the text without a change notification.
    editor->setText (text, false);
    editor->selectAll();
    editor->setBounds (bounds);
    editor->setTitle (title);

    // The entry lives as long as its owner: a callback that finds the owner gone, or another
    // editor open, does nothing.
    const juce::Component::SafePointer<juce::Component> alive (&owner);
    outsideClickWatcher.onPress = [this, alive, opened] (const juce::MouseEvent& e) {
        // The owner is tested first, because reading editor goes through this, which is only valid
        // while the owner lives.
        if (alive == nullptr || editor.get() != opened)
            return;

        // The global listener also hears presses on the editor and its children; those must not
        // close it.
        auto* pressed = e.eventComponent;
        if (pressed != opened && ! opened->isParentOf (pressed))
            postClose (opened);
    };
    outsideClickWatcher.registerWithDesktop();

    editor->onReturnKey = [this, alive, opened] {
        if (alive == nullptr || editor.get() != opened)
            return;
        onApply (opened->getText());
        postClose (opened);
    };
    editor->onEscapeKey = [this, alive, opened] {
        if (alive != nullptr)
            postClose (opened);
    };
    // One editor may post several closes, for example Return and then the focus loss as it
    // disappears; postClose sorts them out.
    editor->onFocusLost = editor->onEscapeKey;

    owner.addAndMakeVisible (*editor);
    if (editor->isShowing())
        editor->grabKeyboardFocus();
}

void KnobTextEntry::postClose (juce::TextEditor* which)
{
    // Never inside the editor's own callback: the editor would delete itself while running.
    juce::MessageManager::callAsync ([this, alive = juce::Component::SafePointer<juce::Component> (&owner), which] {
        // Once the first close has reset editor, a later one for the same pointer no longer
        // matches and does nothing.
        if (alive != nullptr && editor.get() == which)
            onClose();
    });
}

void KnobTextEntry::close()
{
    outsideClickWatcher.unregister();
    editor.reset();
}

//==============================================================================
bool KnobTextEntry::looksLikeValue (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    return dynamic_cast<const juce::AudioParameterFloat*> (&parameter) == nullptr || text.containsAnyOf ("0123456789")
        || text.containsIgnoreCase ("inf") || text.contains (juce::CharPointer_UTF8 ("\xe2\x88\x9e"));
}

float KnobTextEntry::normalisedFor (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    // Infinities go to the ends of the range: "-inf" dB is the bottom, never the top, and "inf"
    // is the longest time, not the automatic setting at the start.
    const auto t = text.trim().toLowerCase().removeCharacters (" ");
    // For example, "-inf dB" becomes "-infdb": infinite, without digits and negative, so the
    // result is 0.
    const bool infinite = t.contains ("inf") || t.contains (juce::CharPointer_UTF8 ("\xe2\x88\x9e"));

    if (infinite && ! t.containsAnyOf ("0123456789"))
    {
        const bool negative = t.startsWithChar ('-') || t.startsWith (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
        return negative ? 0.0f : 1.0f;
    }

    // The parameter gets the text with its case and inner spaces kept, and a number beyond the
    // range is clamped to the nearest end.
    return juce::jlimit (0.0f, 1.0f, parameter.getValueForText (text.trim()));
}
} // namespace velto
