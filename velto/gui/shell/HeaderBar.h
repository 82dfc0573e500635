#pragma once

#include "velto/gui/controls/IconButton.h"
#include "velto/gui/controls/ToggleChip.h"
#include "velto/gui/toolkit/Theme.h"
#include "velto/plugin/VeltoProcessor.h"

#include <functional>
#include <memory>

namespace velto
{
class PresetBrowser;

/**
    The strip along the top of every editor: the brand area, the preset cluster (previous, the
    preset name with its edited mark, next, save), undo, redo, the A and B chips, copy A/B and
    the settings menu. It opens the preset browser and the save and rename prompts.

    Message thread only.
*/
class HeaderBar : public juce::Component, private juce::ChangeListener, private juce::Timer
{
public:
    HeaderBar (VeltoProcessor& processor, const juce::String& shortName);
    ~HeaderBar() override;

    /** The clickable preset name that opens the browser. */
    class PresetField : public juce::Component
    {
    public:
        PresetField();

        std::function<void()> onClick;
        juce::String text;
        bool edited = false;
        bool hovered = false;

        /** The name as drawn: cut to fit the room with "..." when it is too wide. */
        static juce::String fitName (const juce::String& name, const juce::Font& font, float room);

        /** The width of a text in the field's font. */
        using TextMeasure = std::function<float (const juce::String&)>;
        /** The same with any measure; the text it measures does not grow with the name's length. */
        static juce::String fitName (const juce::String& name, float room, const TextMeasure& measure);

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics& g) override;
    };

    /** Set by the editor: resize to a scale. */
    std::function<void (float)> onScale;
    /** Set by the product editor: adds its own items to the settings menu. */
    std::function<void (juce::PopupMenu&)> extendSettingsMenu;
    /** Set by the editor: switch the skin. */
    std::function<void (Skin)> onSkin;

    /** Re-reads the preset name, the edited mark, undo and redo and the active A/B slot. */
    void refresh();

    /** Opens the preset browser below the preset field, or closes it when it is open. */
    void showPresetBrowser (const juce::String& initialSearch);
    /** Asks for a name and saves the current settings as a user preset. */
    void showSaveDialog();
    /** Opens a prompt with one text field for a preset name, which starts with initialText cut
        to the longest name a preset can have and takes no more than that; onConfirm gets the
        trimmed text when it is not empty. */
    void showTextPrompt (const juce::String& title, const juce::String& initialText, const juce::String& confirmLabel,
                         std::function<void (const juce::String&)> onConfirm);
    /** Opens a question with a confirm and a Cancel button. */
    void showQuestion (const juce::String& title, const juce::String& message, const juce::String& confirmLabel,
                       std::function<void()> onConfirm);
    /** Opens a message with an OK button. */
    void showNotice (const juce::String& title, const juce::String& message);
    /** Opens the settings menu at the settings button. */
    void showSettingsMenu();
    /** The settings menu's items. */
    juce::PopupMenu buildSettingsMenu();

    /** Saves under a typed name: refuses the built-in names and asks before replacing another
        user preset. */
    void saveNamed (const juce::String& name);
    /** Renames the user preset stored in this file, if it is still listed. */
    void renameFile (const juce::File& file, const juce::String& newName);

    /** The display name of a product short name. */
    static juce::String displayName (const juce::String& shortName);

    /** The union of the preset field, the previous and the save button. */
    juce::Rectangle<int> clusterBounds() const;

    PresetBrowser* getBrowser() const noexcept { return browser.get(); }
    juce::AlertWindow* getPrompt() const noexcept { return prompt.get(); }
    /** The message of the open prompt (a question or notice); empty for a text prompt. */
    const juce::String& getPromptMessage() const noexcept { return promptMessage; }

    void paint (juce::Graphics& g) override;
    void paintOnyx (juce::Graphics& g);
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void openPrompt (const juce::String& title, const juce::String& message,
                     const std::function<void (juce::AlertWindow&)>& addControls,
                     std::function<void (int, const juce::String&)> onResult);
    void paintDark (juce::Graphics& g);
    void paintInstrument (juce::Graphics& g);

    VeltoProcessor& processor;
    juce::String shortName;

public:
    std::unique_ptr<PresetField> presetField;
    IconButton prevButton, nextButton, saveButton, undoButton, redoButton;
    ToggleChip aChip, bChip;
    IconButton copyButton, settingsButton;

private:
    std::unique_ptr<PresetBrowser> browser;
    std::unique_ptr<juce::AlertWindow> prompt;
    juce::String promptMessage;
    juce::Rectangle<int> brandArea;
    juce::Image logo;
    bool logoLoaded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};
} // namespace velto
