#pragma once

#include "velto/gui/onyx/Finish.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velto::onyx
{
/**
    The onyx dropdown: a glass well with a text and a chevron that opens a popup menu. It holds
    no data; its owner (as a rule a ChoiceAttachment) fills the hooks.
*/
class GlassDropdown : public juce::Component
{
public:
    GlassDropdown();

    GlassDropdown (const GlassDropdown&) = delete;
    GlassDropdown& operator= (const GlassDropdown&) = delete;

    /** The text shown and read out. */
    std::function<juce::String()> getText;
    /** An optional icon drawn left of the text. */
    std::function<juce::Path()> getIcon;
    /** Fills the menu each time it opens; the items carry their own actions. */
    std::function<void (juce::PopupMenu&)> buildMenu;
    /** Finish of the glass; empty is purple. */
    std::function<Finish()> getFinish;
    /** Current entry, number of entries and selection, for the arrow keys. */
    std::function<int()> getIndex;
    std::function<int()> getCount;
    std::function<void (int)> selectIndex;

    /** Opens the menu asynchronously while enabled and while buildMenu is set. */
    void showMenu();
    /** The menu as showMenu would open it (empty without buildMenu). */
    juce::PopupMenu createMenu();
    bool isHovered() const noexcept { return hovered; }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    bool hovered = false;
};
} // namespace velto::onyx
