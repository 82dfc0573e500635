#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velto
{
/**
    A help text too long for the footer, shown in full: a box over the editor's content, its text
    broken between words at the footer's size. The footer raises it while the pointer stays on
    the control the text belongs to. It takes no mouse events, so the pointer keeps reaching
    whatever lies below. Message thread only.
*/
class HelpPanel : public juce::Component
{
public:
    /** Between the box's edges and its text. */
    static constexpr int paddingX = 8, paddingY = 6;

    HelpPanel();

    /** The font the text is drawn in (the footer's one-line size). */
    static juce::Font font();

    /** The box's height for a text broken between words at a text width. */
    static int heightFor (const juce::String& text, int textWidth);

    /** Shows a text at bounds in the parent, in front of its siblings. */
    void show (const juce::String& text, juce::Rectangle<int> bounds);
    /** Hides the box and forgets its text. */
    void hide();

    /** The text shown; empty when hidden. */
    const juce::String& getText() const noexcept { return text; }
    /** Where the text is drawn, in the box's own coordinates. */
    juce::Rectangle<int> textArea() const;

    void paint (juce::Graphics& g) override;

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE (HelpPanel)
};
} // namespace velto
