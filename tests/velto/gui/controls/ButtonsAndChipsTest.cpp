// Icon buttons, toggle chips and the lamp helpers.

#include "../support/ControlFixture.h"

#include "velto/gui/controls/ControlDrawing.h"
#include "velto/gui/controls/IconButton.h"
#include "velto/gui/controls/ToggleChip.h"
#include "velto/gui/toolkit/Icons.h"
#include "velto/gui/toolkit/Text.h"

#include <gtest/gtest.h>

namespace
{
using namespace velto::test;

// The click count runs through the whole test, so each expectation depends on the steps before it.
TEST (IconButton, TitleClickAndEnabledLook)
{
    ScopedThemeReset theme;
    velto::IconButton save (velto::icons::save(), "Save: stores the preset");
    velto::IconButton undo (velto::icons::undo(), "Undo the last change");
    // The title is the part of the help text before the colon, or the whole text when there is
    // none. The full text stays available in the veltoHelp property.
    EXPECT_EQ (save.getTitle(), "Save");
    EXPECT_EQ (undo.getTitle(), "Undo the last change");
    EXPECT_EQ (save.getProperties()["veltoHelp"].toString(), "Save: stores the preset");

    int clicks = 0;
    save.onClick = [&] { ++clicks; };
    save.setSize (28, 28);

    click (save, { 14, 14 });
    EXPECT_EQ (clicks, 1);

    // Pressed inside, released outside: no click.
    save.mouseDown (mouseEvent (save, { 14, 14 }, juce::ModifierKeys::leftButtonModifier));
    // The button is 28 wide, so x = 40 lies outside it.
    save.mouseUp (mouseEvent (save, { 40, 14 }, {}, juce::Point<float> (14, 14)));
    EXPECT_EQ (clicks, 1);

    EXPECT_TRUE (save.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (clicks, 2);
    // An unhandled key returns false, which lets JUCE offer it to the parent component.
    EXPECT_FALSE (save.keyPressed (juce::KeyPress ('s')));

    // Without the enabled look, mouse, Return and the accessibility press all leave the count at
    // 2, yet Return is still reported as handled.
    save.setEnabledLook (false);
    click (save, { 14, 14 });
    EXPECT_TRUE (save.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    const auto handler = save.createAccessibilityHandler();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::button);
    handler->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_EQ (clicks, 2);

    save.setEnabledLook (true);
    // The handler made while the look was off now clicks, so the look is read at each press and
    // not when the handler is created.
    handler->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_EQ (clicks, 3);

    // A disabled button takes Return without clicking; the press of assistive technology
    // follows the look alone.
    save.setEnabled (false);
    EXPECT_TRUE (save.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    click (save, { 14, 14 });
    EXPECT_EQ (clicks, 3);
    handler->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_EQ (clicks, 4);
}

// The chip is given pointers to the processor's parameter and undo manager, so the processor is
// declared first and, as members are destroyed in reverse order, outlives it.
struct ChipFixture : ::testing::Test
{
    ScopedThemeReset theme;
    ControlsProduct processor;
    velto::ToggleChip chip { "Delta", &processor.param ("delta"), &processor.undoManager() };
    juce::Array<bool> toggles;

    ChipFixture()
    {
        // Puts (40, 12) at the centre of the chip and x = 100 outside it.
        chip.setSize (80, 24);
        chip.onToggle = [this] (bool on) { toggles.add (on); };
    }
};

TEST_F (ChipFixture, BoundClickIsOneUndoStepAndUndoDoesNotNotify)
{
    click (chip, { 40, 12 });
    EXPECT_TRUE (chip.isOn());
    EXPECT_EQ (processor.realValue ("delta"), 1.0f);
    EXPECT_EQ (toggles, juce::Array<bool> { true });

    // A single undo must revert the click completely. The toggle list keeps its one entry, because
    // onToggle reports the click but not a change that arrives from the parameter.
    processor.undoManager().undo();
    EXPECT_FALSE (chip.isOn());
    EXPECT_EQ (toggles.size(), 1);

    // A release outside the chip does nothing.
    chip.mouseUp (mouseEvent (chip, { 100, 12 }));
    EXPECT_FALSE (chip.isOn());
}

TEST_F (ChipFixture, AltClickCallsItsHookInsteadOfToggling)
{
    const juce::ModifierKeys alt { juce::ModifierKeys::altModifier };
    // This click leaves the chip on, the starting point for the check with the hook set.
    click (chip, { 40, 12 }, alt); // without the hook: toggles
    EXPECT_TRUE (chip.isOn());

    int altClicks = 0;
    chip.onAltClick = [&] { ++altClicks; };
    click (chip, { 40, 12 }, alt);
    // Still on from the first click; a toggle beside the hook would have switched it off.
    EXPECT_TRUE (chip.isOn());
    EXPECT_EQ (altClicks, 1);
}

TEST_F (ChipFixture, AccessibilityStateAndKeys)
{
    const auto handler = chip.createAccessibilityHandler();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::toggleButton);
    EXPECT_TRUE (handler->getCurrentState().isCheckable());
    EXPECT_FALSE (handler->getCurrentState().isChecked());
    // The press goes through the same state as the mouse: the handler reports checked afterwards,
    // and Return then switches the chip off again.
    handler->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_TRUE (handler->getCurrentState().isChecked());

    EXPECT_TRUE (chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (chip.isOn());
    chip.setEnabled (false);
    // A disabled chip lets Return pass, unlike the icon button, which takes the key even when
    // disabled.
    EXPECT_FALSE (chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
}

TEST (ToggleChip, UnboundStateIdealWidthAndPrintCase)
{
    ScopedThemeReset theme;
    velto::Theme::apply (velto::Skin::onyx, velto::Theme::get().accent);
    // With neither a parameter nor an undo manager, the chip keeps its on state by itself.
    velto::ToggleChip bypass ("Bypass", nullptr, nullptr);
    bypass.showIcon = true;
    const auto font = velto::Theme::font (12.0f, velto::Weight::SemiBold);
    // The width is measured on the text as printed, lower case under this skin, rounded up to
    // whole pixels, plus 40 with the icon shown. Measuring "Bypass" as written could give a
    // different width.
    EXPECT_EQ (bypass.getIdealWidth(), (int) std::ceil (font.getStringWidthFloat ("bypass")) + 40);
    EXPECT_EQ (velto::printCase ("Bypass"), "bypass");
    // A one-letter label keeps its capital.
    EXPECT_EQ (velto::printCase ("A"), "A");

    bypass.toggle();
    EXPECT_TRUE (bypass.isOn());
    bypass.setOn (false);
    EXPECT_FALSE (bypass.isOn());
}

TEST (ControlDrawing, LampColourFollowsTheFace)
{
    ScopedThemeReset theme;
    // A dark face gets a fixed warm white lamp, whatever the accent; a white face gets the theme's
    // primary accent, read from the current theme.
    EXPECT_EQ (velto::draw::ledOnColour (juce::Colour (0xFF202020)), juce::Colour (255, 248, 230));
    EXPECT_EQ (velto::draw::ledOnColour (juce::Colours::white), velto::Theme::get().accent.primary);
}
} // namespace
