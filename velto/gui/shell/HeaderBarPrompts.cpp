// The header's save and rename prompts, questions and notices.

#include "HeaderBar.h"

#include "velto/storage/PresetFolder.h"

namespace velto
{
namespace
{
    // Runs the header's prompts and the naming rules behind saving and renaming. Text prompts,
    // questions and notices all go through openPrompt, which shows one window at a time and
    // returns at once; the answer arrives later as a button code, 1 for confirm and 0 for cancel,
    // with the trimmed text. saveNamed and renameFile check the name first and then either open a
    // further prompt or hand over to the preset manager. Since the header may be gone when an
    // answer comes, callbacks that use it hold a SafePointer.
    juce::String quoted (const juce::String& name)
    {
        return "\"" + name + "\"";
    }

    const juce::String reservedMessage (
        "\"Default\" and \"Init\" are the browser's own entries: please choose another name.");
} // namespace

void HeaderBar::openPrompt (const juce::String& title, const juce::String& message,
                            const std::function<void (juce::AlertWindow&)>& addControls,
                            std::function<void (int, const juce::String&)> onResult)
{
    // The outermost component becomes the parent, so the prompt can lie over the whole editor and
    // not just the strip.
    auto* top = getTopLevelComponent();

    if (top == nullptr)
        return;

    // This destroys a prompt that is still open. Its late callback no longer matches `prompt` and
    // does nothing.
    prompt = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon);
    promptMessage = message;
    // Must come before the centring and the field lookup below: the controls change the window's
    // size, and the field exists only once it is added.
    addControls (*prompt);

    // The look draws a rounded box: the corners outside it must show the editor, not black.
    prompt->setOpaque (false);
    top->addAndMakeVisible (*prompt);
    prompt->setCentrePosition (top->getLocalBounds().getCentre());

    if (auto* field = prompt->getTextEditor ("text"))
    {
        field->selectAll();

        // JUCE expects a component to be on screen when it asks for the focus.
        if (field->isShowing())
            field->grabKeyboardFocus();
    }

    juce::Component::SafePointer<HeaderBar> safe (this);
    auto* shown = prompt.get();

    // The last argument is false because `prompt` owns the window; with true JUCE would delete it
    // as well.
    prompt->enterModalState (prompt->isShowing(),
                             juce::ModalCallbackFunction::create ([safe, shown, onResult] (int result) {
                                 // `shown` is only compared here; it may be used further down
                                 // because the match proves that the window still exists.
                                 if (safe == nullptr || safe->prompt.get() != shown)
                                     return;

                                 juce::String text;
                                 if (auto* field = shown->getTextEditor ("text"))
                                     text = field->getText().trim();

                                 // The window goes after its own callback has returned; a prompt
                                 // opened by the result takes its place at once.
                                 std::shared_ptr<juce::AlertWindow> finished (safe->prompt.release());
                                 // The empty function does its work by holding the window until
                                 // the message loop drops it. It is a shared_ptr because a
                                 // std::function needs a copyable capture. Releasing `prompt`
                                 // beforehand keeps a new prompt from destroying this window
                                 // during its own callback.
                                 juce::MessageManager::callAsync ([finished] {});

                                 // A notice passes no function, and calling an empty std::function
                                 // throws.
                                 if (onResult)
                                     onResult (result, text);
                             }),
                             false);
}

void HeaderBar::showTextPrompt (const juce::String& title, const juce::String& initialText,
                                const juce::String& confirmLabel, std::function<void (const juce::String&)> onConfirm)
{
    // No preset name is longer than the file name it becomes. A field holding more than that
    // (a name from a host state can be any length) keeps the message thread busy while shown.
    const auto controls = [&] (juce::AlertWindow& window) {
        window.addTextEditor ("text", PresetFolder::shortenedName (initialText), {}, false);
        // The limit applies to later input only, which is why the initial text is shortened before
        // it goes in.
        window.getTextEditor ("text")->setInputRestrictions (PresetFolder::maxNameLength);
        window.addButton (confirmLabel, 1, juce::KeyPress (juce::KeyPress::returnKey));
        window.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    };

    openPrompt (title, {}, controls, [onConfirm] (int result, const juce::String& text) {
        // A name of blanks arrives empty after trimming: the prompt closes and nothing is saved or
        // renamed.
        if (result == 1 && text.isNotEmpty() && onConfirm)
            onConfirm (text);
    });
}

void HeaderBar::showQuestion (const juce::String& title, const juce::String& message, const juce::String& confirmLabel,
                              std::function<void()> onConfirm)
{
    // Capturing by reference works here because openPrompt runs this before it returns; onConfirm
    // is needed later and is copied.
    const auto controls = [&] (juce::AlertWindow& window) {
        window.addButton (confirmLabel, 1, juce::KeyPress (juce::KeyPress::returnKey));
        window.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    };

    openPrompt (title, message, controls, [onConfirm] (int result, const juce::String&) {
        if (result == 1 && onConfirm)
            onConfirm();
    });
}

void HeaderBar::showNotice (const juce::String& title, const juce::String& message)
{
    const auto controls = [] (juce::AlertWindow& window) {
        window.addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey),
                          juce::KeyPress (juce::KeyPress::escapeKey));
    };

    openPrompt (title, message, controls, {});
}

void HeaderBar::showSaveDialog()
{
    juce::Component::SafePointer<HeaderBar> safe (this);
    showTextPrompt ("Save preset", processor.presetManager().getCurrentName(), "Save",
                    [safe] (const juce::String& text) {
                        if (safe != nullptr)
                            safe->saveNamed (text);
                    });
}

void HeaderBar::saveNamed (const juce::String& name)
{
    auto& presets = processor.presetManager();

    // Tests the name as typed, before legalName changes it.
    if (PresetManager::isReservedName (name))
    {
        showNotice ("Save preset", reservedMessage);
        return;
    }

    const auto legal = PresetManager::legalName (name);
    // A name with no legal characters left gives an empty File, which never exists, so it goes on
    // to saveUserPreset without a question.
    const auto target = legal.isEmpty() ? juce::File() : PresetFolder::presetFileIn (presets.getUserDirectory(), legal);
    const auto* current = presets.entryAt (presets.currentIndex());
    // Saving over the loaded user preset needs no question. With "Warm" loaded, typing "Warm"
    // saves at once, while typing the name of another existing preset asks first. A factory preset
    // never counts as the target.
    const bool targetIsCurrent = current != nullptr && ! current->isFactory && current->file == target;

    // Another user preset of that file name is only replaced when the user says so.
    if (target.existsAsFile() && ! targetIsCurrent)
    {
        juce::Component::SafePointer<HeaderBar> safe (this);
        showQuestion ("Replace preset", "A user preset named " + quoted (legal) + " already exists. Replace it?",
                      "Replace", [safe, name] {
                          if (safe != nullptr)
                              safe->processor.presetManager().saveUserPreset (name, {});
                      });
        return;
    }

    presets.saveUserPreset (name, {});
}

void HeaderBar::renameFile (const juce::File& file, const juce::String& newName)
{
    auto& presets = processor.presetManager();

    if (PresetManager::isReservedName (newName))
    {
        showNotice ("Rename preset", reservedMessage);
        return;
    }

    // Looked up when the name is confirmed, since the list may have changed while the prompt was
    // open.
    const auto index = presets.indexOfFile (file);

    if (index < 0)
    {
        showNotice ("Rename preset",
                    "The preset " + quoted (file.getFileNameWithoutExtension())
                        + " is no longer in the presets folder.");
        return;
    }

    // The preset manager never renames over another preset; the user learns why nothing changed.
    const auto legal = PresetManager::legalName (newName);
    // The target lies in the file's own folder, whereas saveNamed uses the user directory.
    const auto target = legal.isEmpty() ? juce::File() : PresetFolder::presetFileIn (file.getParentDirectory(), legal);

    // A folder of that name blocks the rename too, as exists() is also true for folders. A name
    // that leads back to the same file passes.
    if (target.exists() && target != file)
    {
        showNotice ("Rename preset",
                    "A user preset named " + quoted (legal) + " already exists: please choose another name.");
        return;
    }

    presets.renameUserPreset (index, newName);
}
} // namespace velto
