#pragma once

#include "velto/gui/controls/Control.h"
#include "velto/gui/onyx/Finish.h"

#include <functional>

namespace velto::onyx
{
/**
    The onyx dropdown: a glass well with a text and a chevron that opens a popup menu. It holds
    no data; its owner (as a rule a ChoiceAttachment) fills the hooks.
*/
class GlassDropdown : public Control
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

    void paint (juce::Graphics& g) override;

private:
    /** A press, Return and the accessibility press open the menu. */
    bool activate() override;
    /** The arrow keys step through the entries. */
    bool handleKey (const juce::KeyPress& key) override;
    juce::AccessibilityRole accessibleRole() const override { return juce::AccessibilityRole::comboBox; }
    std::unique_ptr<juce::AccessibilityValueInterface> accessibleValue() override;
};
} // namespace velto::onyx
