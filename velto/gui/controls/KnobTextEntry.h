#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace velto
{
/**
    A knob's inline value editor: a text box over the value that Return applies and Escape, a
    click elsewhere or the loss of focus close unapplied; and how typed text becomes a value.
    Closing is posted to the message queue, never done inside the editor's own callback.

    Message thread only.
*/
class KnobTextEntry
{
public:
    /** A global mouse listener that reports presses anywhere while registered. */
    class OutsideClickWatcher : public juce::MouseListener
    {
    public:
        OutsideClickWatcher() = default;
        ~OutsideClickWatcher() override;
        OutsideClickWatcher (const OutsideClickWatcher&) = delete;
        OutsideClickWatcher& operator= (const OutsideClickWatcher&) = delete;

        /** Starts listening to the desktop (once). */
        void registerWithDesktop();
        /** Stops listening when registered. */
        void unregister();

        void mouseDown (const juce::MouseEvent& e) override;

        std::function<void (const juce::MouseEvent&)> onPress;
        bool registered = false;
    };

    /**
        The editor sits in owner; onClose closes it for good (the owner calls close() and
        tidies up), onApply takes the text Return commits.
    */
    KnobTextEntry (juce::Component& owner, std::function<void()> onClose,
                   std::function<void (const juce::String&)> onApply);

    /** Opens the editor with text selected, in bounds, under a title; nothing while one is open. */
    void open (const juce::String& text, juce::Rectangle<int> bounds, const juce::String& title);
    /** Stops watching for outside clicks and deletes the editor, applying nothing. */
    void close();

    juce::TextEditor* get() const noexcept { return editor.get(); }
    bool isOpen() const noexcept { return editor != nullptr; }

    /** Whether typed text may set a parameter: a float parameter needs a digit, "inf" or "∞". */
    static bool looksLikeValue (const juce::RangedAudioParameter& parameter, const juce::String& text);
    /** The normalised value for a text; infinities go to the ends of the range. */
    static float normalisedFor (const juce::RangedAudioParameter& parameter, const juce::String& text);

private:
    void postClose (juce::TextEditor* which);

    juce::Component& owner;
    std::function<void()> onClose;
    std::function<void (const juce::String&)> onApply;
    std::unique_ptr<juce::TextEditor> editor;
    OutsideClickWatcher outsideClickWatcher;
};
} // namespace velto
