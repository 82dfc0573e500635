/*
 * Checks two small accessibility helpers, a read-only text value that asks its source function on
 * each read and a handler that turns a press into a callback and can take its state from a
 * function.
 */
#include "velto/gui/controls/onyx/PressHandler.h"
#include "velto/gui/controls/onyx/TextValue.h"

#include <gtest/gtest.h>

namespace
{
using namespace velto::onyx;

TEST (TextValue, ReadsItsSourceAndIgnoresWrites)
{
    TextValue empty ({});
    EXPECT_TRUE (empty.isReadOnly());
    EXPECT_EQ (empty.getCurrentValueAsString(), "");
    empty.setValueAsString ("x");
    EXPECT_EQ (empty.getCurrentValueAsString(), "");

    juce::String text = "12 dB";
    // Captures by reference, so the later change to the string must show up without the value
    // being told.
    TextValue value ([&text] { return text; });
    value.setValueAsString ("24 dB");
    EXPECT_EQ (value.getCurrentValueAsString(), "12 dB");
    text = "6 dB";
    EXPECT_EQ (value.getCurrentValueAsString(), "6 dB");
}

TEST (PressHandler, PressesAndReportsItsState)
{
    juce::Component component;
    int presses = 0;

    PressHandler plain (component, juce::AccessibilityRole::button, [&presses] { ++presses; }, {});
    EXPECT_EQ (plain.getRole(), juce::AccessibilityRole::button);
    EXPECT_TRUE (plain.getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_EQ (presses, 1);
    EXPECT_FALSE (plain.getActions().contains (juce::AccessibilityActionType::toggle));

    // Without a state function the base handler's state stands.
    juce::AccessibilityHandler base (component, juce::AccessibilityRole::button);
    // Compared with a plain handler on the same component, so the test does not assume what the
    // default state contains.
    EXPECT_EQ (plain.getCurrentState().isFocusable(), base.getCurrentState().isFocusable());
    EXPECT_EQ (plain.getCurrentState().isChecked(), base.getCurrentState().isChecked());

    bool on = true;
    PressHandler toggle (
        component, juce::AccessibilityRole::toggleButton, [] {},
        [&on] {
            auto state = juce::AccessibleState().withCheckable();
            return on ? state.withChecked() : state;
        });
    EXPECT_TRUE (toggle.getCurrentState().isCheckable());
    EXPECT_TRUE (toggle.getCurrentState().isChecked());
    // The supplied state replaces the base state instead of adding to it: the function did not ask
    // for focusable, so it is not reported.
    EXPECT_FALSE (toggle.getCurrentState().isFocusable());
    on = false;
    EXPECT_FALSE (toggle.getCurrentState().isChecked());
}
} // namespace
