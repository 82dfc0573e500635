#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace velto
{
/**
    The strip along the bottom of an editor: a help line that shows the "veltoHelp" text of
    whatever the pointer is over (or a hint for the knobs), and a right-aligned row of items.
    It follows the mouse events of its host and everything nested in it. Message thread only.
*/
class FooterBar : public juce::Component
{
public:
    /** The component property that carries a help text. */
    static constexpr const char* helpProperty = "veltoHelp";
    /** Shown when the pointer is over nothing with help. */
    static constexpr const char* defaultHint =
        "Knobs: drag, Shift = fine, double-click = type value, Ctrl-click = reset";
    /** The default hint for a narrow footer. */
    static constexpr const char* shortHint = "Shift = fine, double-click = type, Ctrl-click = reset";
    /** The smallest font height a wrapped help text shrinks to (the longest help needs it). */
    static constexpr float smallestWrappedSize = 8.0f;

    /** Listens to the mouse events of host and all its nested children. */
    explicit FooterBar (juce::Component& host);
    ~FooterBar() override;

    /** Appends an item to the row (the first added is the rightmost) and lays the row out. */
    void addItem (juce::Component& item, int width);

    /** The help text of a component or its nearest ancestor that has one; empty for none. */
    static juce::String helpFor (const juce::Component* component);

    /** The help text shown now; empty when the hint shows. */
    const juce::String& getHelp() const noexcept { return help; }

    /** Where the help line is drawn, left of the leftmost visible item. */
    juce::Rectangle<int> textArea() const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    struct Item
    {
        juce::Component* component;
        int width;
    };

    void track (const juce::MouseEvent& e);

    juce::Component& host;
    std::vector<Item> items;
    juce::String help;

    JUCE_DECLARE_NON_COPYABLE (FooterBar)
};
} // namespace velto
