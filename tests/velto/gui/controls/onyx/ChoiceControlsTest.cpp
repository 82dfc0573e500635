// The onyx dropdown with its choice attachment and the segment switch with its attachment.

#include "velto/gui/support/ControlFixture.h"
#include "velto/gui/support/ImageCompare.h"

#include "velto/gui/controls/onyx/ChoiceAttachment.h"
#include "velto/gui/controls/onyx/SwitchAttachment.h"

#include <gtest/gtest.h>

namespace
{
using namespace velto::test;
using velto::onyx::GlassDropdown;
using velto::onyx::SegmentSwitch;

juce::KeyPress key (int code)
{
    return juce::KeyPress (code);
}

struct DropdownFixture : ::testing::Test
{
    ScopedThemeReset theme;
    ControlsProduct processor;
    juce::AudioParameterChoice& style = dynamic_cast<juce::AudioParameterChoice&> (processor.param ("style"));
    GlassDropdown dropdown;
};

TEST_F (DropdownFixture, ArrowKeysStopAtTheEndsAndNeedTheirHooks)
{
    EXPECT_FALSE (dropdown.keyPressed (key (juce::KeyPress::downKey))); // no hooks: passed on
    EXPECT_FALSE (dropdown.keyPressed (key ('x')));

    velto::onyx::ChoiceAttachment attachment (dropdown, style, &processor.undoManager(), { "clean", "punchy" });
    EXPECT_EQ (dropdown.getTitle(), "Style");
    EXPECT_EQ (dropdown.getDescription(), "clean");

    GestureRecorder recorder (processor);
    EXPECT_TRUE (dropdown.keyPressed (key (juce::KeyPress::upKey))); // first entry: consumed, nothing called
    EXPECT_TRUE (recorder.events.isEmpty());

    for (int expected : { 1, 2, 2 })
    {
        EXPECT_TRUE (dropdown.keyPressed (key (juce::KeyPress::rightKey)));
        EXPECT_EQ (style.getIndex(), expected);
    }
    EXPECT_EQ (recorder.joined(), "+style -style +style -style");

    // Choice 2 has no help line: the previous one stays.
    EXPECT_EQ (dropdown.getDescription(), "punchy");
    EXPECT_EQ (dropdown.getProperties()["veltoHelp"].toString(), "punchy");

    // Undo comes back through the attachment.
    processor.undoManager().undo();
    EXPECT_EQ (style.getIndex(), 1);
    EXPECT_EQ (dropdown.getText(), "Punchy");
}

TEST_F (DropdownFixture, MenuTicksTheCurrentChoiceAndOutlivesNothing)
{
    auto attachment = std::make_unique<velto::onyx::ChoiceAttachment> (dropdown, style, &processor.undoManager(),
                                                                       juce::StringArray());
    style.setValueNotifyingHost (style.convertTo0to1 (1.0f));
    auto menu = dropdown.createMenu();
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().text + (it.getItem().isTicked ? "*" : ""));
    EXPECT_EQ (items.joinIntoString ("|"), "Transparent|Punchy*|Loud");

    // A pick that arrives after the attachment has gone does nothing.
    attachment.reset();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        it.getItem().action();
    EXPECT_EQ (style.getIndex(), 1);
    EXPECT_EQ (dropdown.createMenu().getNumItems(), 0);
}

TEST_F (DropdownFixture, AccessibilityAndDisabledPaint)
{
    velto::onyx::ChoiceAttachment attachment (dropdown, style, &processor.undoManager(), {});
    const auto handler = dropdown.createAccessibilityHandler();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::comboBox);
    ASSERT_NE (handler->getValueInterface(), nullptr);
    EXPECT_TRUE (handler->getValueInterface()->isReadOnly());
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "Transparent");
    EXPECT_TRUE (handler->getActions().contains (juce::AccessibilityActionType::press));

    const auto paint = [] (GlassDropdown& d, int width) {
        d.setSize (width, 24);
        juce::Image image (juce::Image::ARGB, 200, 30, true);
        juce::Graphics g (image);
        d.paintEntireComponent (g, false);
        return image;
    };
    // How much the text lifts the glass at its brightest, against a dropdown without text.
    GlassDropdown empty;
    const auto glass = paint (empty, 160);
    const auto textLift = [&] (const juce::Image& image) {
        int most = 0;
        for (int y = 2; y < 22; ++y)
            for (int x = 4; x < 120; ++x)
                most = std::max (most, brightestChannel (image, x, y) - brightestChannel (glass, x, y));
        return most;
    };

    const auto enabled = textLift (paint (dropdown, 160));
    dropdown.setEnabled (false);
    EXPECT_FALSE (dropdown.keyPressed (key (juce::KeyPress::returnKey)));
    const auto disabled = textLift (paint (dropdown, 160));

    // Disabled, the text is drawn at 0.4 of full opacity; not hovered, at 0.95.
    EXPECT_GT (enabled, 150);
    EXPECT_NEAR ((float) disabled / (float) enabled, 0.4f / 0.95f, 0.05f);

    // Any width paints, down to one narrower than the chevron's margins, and the glass with
    // its chevron stays inside the dropdown (its lip may reach a pixel below). Only a text too
    // long for its room may run past it, as glass text does.
    for (int width : { 160, 24, 12 })
    {
        paint (dropdown, width);
        const auto image = paint (empty, width);
        int outside = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (x > width || y > 24)
                    outside += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        EXPECT_EQ (outside, 0) << width;
    }
    paint (dropdown, 0);
}

TEST (SegmentSwitch, KeysClicksAndClamping)
{
    ScopedThemeReset theme;
    SegmentSwitch four ({ "A", "B", "C", "D" }, "Four");
    four.setSize (100, 22);
    juce::Array<int> told;
    four.onChange = [&] (int i) { told.add (i); };

    four.setIndex (7);
    EXPECT_EQ (four.getIndex(), 3);
    EXPECT_TRUE (told.isEmpty());

    EXPECT_TRUE (four.keyPressed (key (juce::KeyPress::rightKey)));
    EXPECT_EQ (four.getIndex(), 3);
    EXPECT_EQ (told, juce::Array<int> { 3 });
    EXPECT_TRUE (four.keyPressed (key (juce::KeyPress::returnKey)));
    EXPECT_EQ (four.getIndex(), 0);
    EXPECT_FALSE (four.keyPressed (key ('x')));

    click (four, { 100.0f, 11.0f }); // the right edge, pointer captured
    EXPECT_EQ (four.getIndex(), 3);
    click (four, { 30.0f, 11.0f });
    EXPECT_EQ (four.getIndex(), 1);

    // No width: nothing to divide by, the click is ignored.
    four.setSize (0, 22);
    click (four, { 0.0f, 11.0f });
    EXPECT_EQ (four.getIndex(), 1);

    // Disabled: clicks change nothing, keys are still consumed.
    four.setSize (100, 22);
    four.setEnabled (false);
    click (four, { 90.0f, 11.0f });
    EXPECT_TRUE (four.keyPressed (key (juce::KeyPress::leftKey)));
    EXPECT_EQ (four.getIndex(), 1);
}

TEST (SegmentSwitch, SingleLabelAndOffOn)
{
    ScopedThemeReset theme;
    SegmentSwitch single ({ "AUTO" }, "Auto");
    single.setSize (50, 22);
    EXPECT_EQ (single.getIndex(), -1);
    EXPECT_FALSE (single.keyPressed (key (juce::KeyPress::leftKey)));

    const auto handler = single.createAccessibilityHandler();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::toggleButton);
    EXPECT_FALSE (handler->getCurrentState().isChecked());

    single.keyPressed (key (juce::KeyPress::returnKey));
    EXPECT_EQ (single.getIndex(), 0);
    EXPECT_TRUE (handler->getCurrentState().isChecked());
    click (single, { 10.0f, 11.0f });
    EXPECT_EQ (single.getIndex(), -1);
    handler->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_EQ (single.getIndex(), 0);

    SegmentSwitch offOn ({ "OFF", "ON" }, "Delta");
    offOn.setSize (60, 22);
    click (offOn, { 5.0f, 11.0f }); // on the "OFF" half
    EXPECT_EQ (offOn.getIndex(), 1);
    click (offOn, { 55.0f, 11.0f });
    EXPECT_EQ (offOn.getIndex(), 0);

    SegmentSwitch three ({ "Off", "24-bit", "16-bit" }, "Dither");
    const auto comboHandler = three.createAccessibilityHandler();
    EXPECT_EQ (comboHandler->getRole(), juce::AccessibilityRole::comboBox);
    comboHandler->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_EQ (comboHandler->getValueInterface()->getCurrentValueAsString(), "24-bit");

    // No labels: nothing consumed and nothing divided by zero.
    SegmentSwitch none ({}, "None");
    none.setSize (40, 20);
    EXPECT_FALSE (none.keyPressed (key (juce::KeyPress::returnKey)));
    click (none, { 10.0f, 10.0f });
    none.createAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::press);
}

TEST (SwitchAttachment, ShowsTheParameterAndEditsInOneGesture)
{
    ScopedThemeReset theme;
    ControlsProduct processor;
    auto& delta = processor.param ("delta");
    SegmentSwitch single ({ "DELTA" }, "Delta");
    single.setSize (50, 22);
    {
        velto::onyx::SwitchAttachment attachment (single, delta, &processor.undoManager());
        EXPECT_EQ (single.getIndex(), -1);
        delta.setValueNotifyingHost (1.0f);
        EXPECT_EQ (single.getIndex(), 0);

        GestureRecorder recorder (processor);
        click (single, { 10.0f, 11.0f });
        EXPECT_EQ (recorder.joined(), "+delta -delta");
        EXPECT_EQ (delta.getValue(), 0.0f);
    }
    // The attachment took its hook back.
    EXPECT_FALSE (single.onChange);

    // Exactly 0.5 counts as on.
    juce::AudioParameterFloat half (juce::ParameterID { "half", 1 }, "Half", 0.0f, 1.0f, 0.5f);
    SegmentSwitch two ({ "OFF", "ON" }, "Half");
    velto::onyx::SwitchAttachment attachment (two, half, nullptr);
    EXPECT_EQ (two.getIndex(), 1);
}
} // namespace
