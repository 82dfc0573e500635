/*
 * Checks a key that runs its onClick hook on a mouse press, on Return or on an accessibility
 * press. The three routes share one click counter in the tests, so a route that fires twice or not
 * at all shows up in the total. Disabling the key must close all of them. The optional isOn hook
 * turns the key from a button into a toggle for accessibility, and the hook may destroy the key
 * that is calling it.
 */
#include "velto/gui/controls/onyx/PearlKey.h"
#include "velto/gui/support/ControlFixture.h"

#include <gtest/gtest.h>

namespace
{
using velto::onyx::PearlKey;
using velto::test::mouseEvent;
} // namespace

TEST (PearlKey, ActsOnPressButNotWhileDisabled)
{
    PearlKey key (velto::onyx::plusIcon(), "Add");
    key.setSize (24, 24);
    int clicks = 0;
    key.onClick = [&] { ++clicks; };

    // No mouseUp is sent: the press alone has to count as the click.
    key.mouseDown (mouseEvent (key, { 10, 10 }));
    EXPECT_EQ (clicks, 1);

    key.setEnabled (false);
    key.mouseDown (mouseEvent (key, { 10, 10 }));
    EXPECT_EQ (clicks, 1) << "a disabled key ignores the mouse";
    EXPECT_FALSE (key.keyPressed (juce::KeyPress (juce::KeyPress::returnKey))) << "and leaves Return to others";
    EXPECT_EQ (clicks, 1);
    key.createAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_EQ (clicks, 1) << "and the accessibility press";

    key.setEnabled (true);
    EXPECT_TRUE (key.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    key.createAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::press);
    // One click from the mouse press before the key was disabled, then one each from Return and
    // the accessibility press.
    EXPECT_EQ (clicks, 3);
}

// The hook destroys the key while its mouseDown or keyPressed is still on the stack, so neither
// may touch a member once the hook has returned. Both routes are tried because each has its own
// code after the call; keyPressed must still return true.
TEST (PearlKey, ClickHookMayDeleteTheKey)
{
    auto key = std::make_unique<PearlKey> (velto::onyx::minusIcon(), "Remove");
    key->setSize (24, 24);
    key->onClick = [&] { key.reset(); };

    // The call goes through a reference because the hook empties the pointer; k dangles
    // afterwards, so only the pointer is checked.
    auto& k = *key;
    k.mouseDown (mouseEvent (k, { 10, 10 }));
    EXPECT_EQ (key, nullptr);

    auto other = std::make_unique<PearlKey> (velto::onyx::minusIcon(), "Remove");
    other->onClick = [&] { other.reset(); };
    auto& o = *other;
    EXPECT_TRUE (o.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (other, nullptr);
}

TEST (PearlKey, ReturnWithoutModifiersOnly)
{
    PearlKey key (velto::onyx::plusIcon(), "Add");
    int clicks = 0;
    key.onClick = [&] { ++clicks; };

    // Return with Shift held has to stay unhandled, so that a parent can give it a meaning of its
    // own.
    EXPECT_FALSE (key.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (key.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (clicks, 0);
    EXPECT_TRUE (key.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (clicks, 1);
}

TEST (PearlKey, AccessibilityIsAButtonOrAToggle)
{
    PearlKey key (velto::onyx::plusIcon(), "Add");
    int clicks = 0;
    key.onClick = [&] { ++clicks; };

    auto plain = key.createAccessibilityHandler();
    EXPECT_EQ (plain->getRole(), juce::AccessibilityRole::button);
    EXPECT_FALSE (plain->getCurrentState().isCheckable());
    plain->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_EQ (clicks, 1);

    bool on = true;
    key.isOn = [&] { return on; };
    // A new handler is made after isOn is set, because the role differs from that of the plain
    // key's handler.
    auto toggle = key.createAccessibilityHandler();
    EXPECT_EQ (toggle->getRole(), juce::AccessibilityRole::toggleButton);
    EXPECT_TRUE (toggle->getCurrentState().isChecked());
    // The same handler must report the change, so its state is read through isOn on each query and
    // not stored at creation. Off still means checkable.
    on = false;
    EXPECT_TRUE (toggle->getCurrentState().isCheckable());
    EXPECT_FALSE (toggle->getCurrentState().isChecked());
}

TEST (PearlKey, Icons)
{
    // Both icons are centred on (12, 12), as 5 + 14 / 2 = 12. The minus is a single horizontal
    // line, hence its height of 0.
    EXPECT_EQ (velto::onyx::plusIcon().getBounds(), juce::Rectangle<float> (5, 5, 14, 14));
    EXPECT_EQ (velto::onyx::minusIcon().getBounds(), juce::Rectangle<float> (5, 12, 14, 0));
}
