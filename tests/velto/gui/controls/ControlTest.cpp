// The base every control shares: hover by its rule, clicks on press or on release, Return and
// the other keys, enablement, and the accessibility handler built from the control's hooks.

#include "velto/gui/controls/Control.h"
#include "velto/gui/support/ControlFixture.h"

#include <gtest/gtest.h>

namespace velto::test
{
namespace
{
    /** A control that counts what the base hands it. */
    class Probe : public Control
    {
    public:
        // The size matters to the tests: at 40 x 20, the point (5, 5) is inside, while x = 50 and
        // x = 60 are outside.
        explicit Probe (Rules rules, bool hasAction = true) : Control (rules), action (hasAction) { setSize (40, 20); }

        int activations = 0, keys = 0, hoverCalls = 0, repaints = 0;
        bool action;

        using Control::createAccessibilityHandler;

    private:
        // False tells the base that there was nothing to do, and a Return key then goes on to
        // handleKey. Only real activations are counted, so such a call leaves the counter at 0.
        bool activate() override
        {
            activations += action ? 1 : 0;
            return action;
        }
        // Takes every key it is offered. keyPressed can therefore return false only where the base
        // turns the key away before asking.
        bool handleKey (const juce::KeyPress&) override
        {
            ++keys;
            return true;
        }
        // The base version still runs after counting, so the probe behaves like an ordinary
        // control.
        void hoverChanged() override
        {
            ++hoverCalls;
            Control::hoverChanged();
        }
        juce::AccessibilityRole accessibleRole() const override { return juce::AccessibilityRole::toggleButton; }
        // Hands back a function rather than a state, so the state can be worked out when it is
        // asked for.
        std::function<juce::AccessibleState()> accessibleState() override
        {
            return [] { return juce::AccessibleState().withCheckable().withChecked(); };
        }
    };

    using Hover = Control::Hover;
    using Click = Control::Click;

    const juce::KeyPress returnKey (juce::KeyPress::returnKey);
    const juce::KeyPress shiftReturn (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0);
} // namespace

TEST (ControlBase, SetsUpFocusAndTheCursorByItsRules)
{
    // The braces in Rules {} are needed: with round brackets, the line would declare a function
    // instead of a probe.
    Probe hand (Control::Rules {}), plain (Control::Rules().withoutPointingHand());
    for (auto* c : { &hand, &plain })
    {
        EXPECT_TRUE (c->getWantsKeyboardFocus());
        // Focus is wanted for the keyboard, but a mouse click must not take it from the component
        // that has it.
        EXPECT_FALSE (c->getMouseClickGrabsKeyboardFocus());
    }
    EXPECT_EQ (hand.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (plain.getMouseCursor(), juce::MouseCursor());
}

// Each row enters the probe, flips its enablement under the pointer and back, then counts the
// hover calls of a fresh enter and exit.
TEST (ControlBase, HoverFollowsItsRule)
{
    struct Case
    {
        const char* name;
        Hover rule;
        bool enabled;
        bool hoveredAfterEntering;
        bool keptOverEnablementChange;
        // Counts notifications, not changes of isHovered(): a disabled probe under whileEnabled
        // never reads as hovered and is still told twice.
        int hoverCalls; // enter and exit
    };
    const Case cases[] = {
        { "while enabled", Hover::whileEnabled, true, true, false, 2 },
        { "while enabled, disabled", Hover::whileEnabled, false, false, false, 2 },
        { "always", Hover::always, true, true, true, 2 },
        { "always, disabled", Hover::always, false, true, true, 2 },
        { "none", Hover::none, true, false, false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Probe probe (Control::Rules().withHover (c.rule));
        probe.setEnabled (c.enabled);
        probe.hoverCalls = 0;

        probe.mouseEnter (mouseEvent (probe, { 5.0f, 5.0f }));
        EXPECT_EQ (probe.isHovered(), c.hoveredAfterEntering);

        // Enablement changing under the pointer.
        probe.setEnabled (! c.enabled);
        // Hover lost or refused through disablement does not come back by enabling: a probe
        // entered while disabled stays unhovered under whileEnabled until the next mouseEnter.
        EXPECT_EQ (probe.isHovered(), c.hoveredAfterEntering && c.keptOverEnablementChange);
        probe.setEnabled (c.enabled);

        // Cleared again because the enablement changes above may have called the hook too.
        probe.hoverCalls = 0;
        probe.mouseEnter (mouseEvent (probe, { 5.0f, 5.0f }));
        probe.mouseExit (mouseEvent (probe, { 50.0f, 5.0f }));
        EXPECT_FALSE (probe.isHovered());
        EXPECT_EQ (probe.hoverCalls, c.hoverCalls);
    }
}

// Under onPress, the action runs in mouseDown even when disabled, and activate() has to decide.
// Under onRelease, it runs in mouseUp, and only if the probe was pressed and the pointer is still
// inside.
TEST (ControlBase, ClicksActOnPressOrOnAReleaseInside)
{
    struct Case
    {
        const char* name;
        Click rule;
        bool enabled;
        juce::Point<float> release;
        // Both are running totals, so 1, 1 means a single activation on the press and no second
        // one on the release.
        int onPress, onRelease; // activations after the press, after the release
        bool pressedWhileHeld;
    };
    const Case cases[] = {
        { "on press", Click::onPress, true, { 5, 5 }, 1, 1, false },
        { "on press, disabled: the action decides", Click::onPress, false, { 5, 5 }, 1, 1, false },
        { "on release", Click::onRelease, true, { 5, 5 }, 0, 1, true },
        { "on release, released outside", Click::onRelease, true, { 60, 5 }, 0, 0, true },
        { "on release, disabled", Click::onRelease, false, { 5, 5 }, 0, 0, false },
        { "none", Click::none, true, { 5, 5 }, 0, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Probe probe (Control::Rules().withClick (c.rule));
        probe.setEnabled (c.enabled);
        const juce::Point<float> at { 5.0f, 5.0f };

        probe.mouseDown (mouseEvent (probe, at, juce::ModifierKeys::leftButtonModifier, at));
        EXPECT_EQ (probe.activations, c.onPress);
        EXPECT_EQ (probe.isPressed(), c.pressedWhileHeld);

        // The release carries the press position as its origin; at x = 60 it ends outside the 40
        // px wide probe and must not activate.
        probe.mouseUp (mouseEvent (probe, c.release, {}, at));
        EXPECT_EQ (probe.activations, c.onRelease);
        EXPECT_FALSE (probe.isPressed());
    }

    // Disabling in the middle of a press lets it go.
    Probe held (Control::Rules().withClick (Click::onRelease));
    held.mouseDown (mouseEvent (held, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier));
    // No mouseUp follows, so the change of enablement alone has to clear the pressed state.
    held.setEnabled (false);
    EXPECT_FALSE (held.isPressed());
}

// Return first tries activate(); if the rules exclude it or it reports no action, the key goes to
// handleKey like any other. A disabled control refuses both unless its rules allow keys.
TEST (ControlBase, ReturnActivatesAndOtherKeysGoToTheControl)
{
    struct Case
    {
        const char* name;
        Control::Rules rules;
        bool enabled, hasAction;
        juce::KeyPress key;
        bool used;
        // At most one of the two is 1 in a row: a key either activates or reaches handleKey, and
        // counts as neither when it is refused.
        int activations, keys;
    };
    const Case cases[] = {
        { "Return", {}, true, true, returnKey, true, 1, 0 },
        { "Shift-Return", {}, true, true, shiftReturn, true, 1, 0 },
        { "Shift-Return, plain Return only", Control::Rules().withPlainReturnOnly(), true, true, shiftReturn, true, 0,
          1 },
        { "Return without an action", {}, true, false, returnKey, true, 0, 1 },
        { "another key", {}, true, true, juce::KeyPress (juce::KeyPress::upKey), true, 0, 1 },
        { "disabled", {}, false, true, returnKey, false, 0, 0 },
        { "disabled, keys while disabled", Control::Rules().withKeysWhileDisabled(), false, true, returnKey, true, 1,
          0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Probe probe (c.rules, c.hasAction);
        probe.setEnabled (c.enabled);
        EXPECT_EQ (probe.keyPressed (c.key), c.used);
        EXPECT_EQ (probe.activations, c.activations);
        EXPECT_EQ (probe.keys, c.keys);
    }
}

// The handler is built from the probe's role and state hooks, and its press action ends in the
// same activate() as a click. Without a value hook, it offers no value interface.
TEST (ControlBase, AccessibilityPressesAndReportsWhatTheControlSays)
{
    Probe probe (Control::Rules {});
    const auto handler = probe.createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::toggleButton);
    EXPECT_TRUE (handler->getCurrentState().isChecked());
    EXPECT_EQ (handler->getValueInterface(), nullptr);

    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_EQ (probe.activations, 1);
}
} // namespace velto::test
