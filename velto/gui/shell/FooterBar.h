#pragma once

#include "HelpPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace velto
{
/**
    The strip along the bottom of an editor: a help line that shows the "veltoHelp" text of
    whatever the pointer is over (or a hint for the knobs), and a right-aligned row of items.
    It follows the mouse events of its host and everything nested in it. A help text too long
    for the footer shows its start here and rises in full in a panel over the host, clear of the
    control it belongs to. Message thread only.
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
    /**
        The smallest height a help text too wide for one line shrinks to, wrapped onto two lines;
        no help is drawn smaller, a text that would need it rises in the panel instead.
    */
    static constexpr float wrappedSize = 11.0f;

    /** Listens to the mouse events of host and all its nested children; the help panel goes into host. */
    explicit FooterBar (juce::Component& host);
    ~FooterBar() override;

    /** Appends an item to the row (the first added is the rightmost) and lays the row out. */
    void addItem (juce::Component& item, int width);

    /** The font of a help text on one line. */
    static juce::Font lineFont();

    /** The help text of a component or its nearest ancestor that has one; empty for none. */
    static juce::String helpFor (const juce::Component* component);

    /** The help text shown now; empty when the hint shows. */
    const juce::String& getHelp() const noexcept { return help; }

    /** Where the help line is drawn, left of the leftmost visible item. */
    juce::Rectangle<int> textArea() const;

    /** Whether a help text is too long for the help line at its sizes and needs the panel. */
    bool needsPanel (const juce::String& text) const;

    /**
        Where the panel shows a text, for the control it belongs to; both in the host's
        coordinates. Inside the host above the footer, as wide as the help line (the whole width
        when the text is too tall for the room at that width), at the first of these places that
        is clear of the control: rising from the footer's top edge; just above the control;
        rising from the footer beside the control, on the side with more room. When none is,
        rising from the footer.
    */
    juce::Rectangle<int> panelBounds (const juce::String& text, juce::Rectangle<int> control) const;

    /** The panel that shows a long help text in full. */
    HelpPanel& getHelpPanel() noexcept { return panel; }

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
    /** Raises the panel for the help shown now, or hides it. */
    void updatePanel();

    juce::Component& host;
    std::vector<Item> items;
    juce::String help;
    juce::Component::SafePointer<juce::Component> helpOwner; // the component the help belongs to
    HelpPanel panel;

    JUCE_DECLARE_NON_COPYABLE (FooterBar)
};
} // namespace velto
