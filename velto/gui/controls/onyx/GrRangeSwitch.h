#pragma once

#include "velto/gui/controls/Control.h"

#include <array>
#include <functional>

namespace velto::onyx
{
/**
    A small switch that picks the full scale of a gain-reduction lane from 6, 12, 24 or 48 dB.
    It keeps no range of its own: the owner connects getRange and setRange.
*/
class GrRangeSwitch : public Control
{
public:
    /** The ranges in dB, ascending. */
    static constexpr std::array<float, 4> ranges { 6.0f, 12.0f, 24.0f, 48.0f };

    std::function<float()> getRange;
    std::function<void (float)> setRange;

    GrRangeSwitch();

    void paint (juce::Graphics& g) override;

    /** Opens the menu of the four ranges. */
    void showMenu();
    /** The index of the table entry nearest to the current range (12 without getRange); ties go low. */
    int currentIndex() const;
    /** Sets the range delta entries on, wrapping, and repaints. */
    void step (int delta);
    /** The menu showMenu opens, for callers that show or test it themselves. */
    juce::PopupMenu createMenu();

private:
    /** Any press, Return and the accessibility press open the menu, enabled or not. */
    bool activate() override;
    /** Space opens the menu too; the arrow keys step through the ranges. */
    bool handleKey (const juce::KeyPress& key) override;
    juce::AccessibilityRole accessibleRole() const override { return juce::AccessibilityRole::comboBox; }
    std::unique_ptr<juce::AccessibilityValueInterface> accessibleValue() override;
};
} // namespace velto::onyx
