// The knob's input handling, value editor, menu, wheel, accessibility, animation and layout.

#include "../support/ControlFixture.h"
#include "support/MessagePump.h"

#include "velto/gui/controls/AutoReleaseLink.h"
#include "velto/gui/controls/Knob.h"

#include <gtest/gtest.h>

namespace
{
using namespace velto::test;
using velto::Knob;

// Members are destroyed in reverse order of declaration, so the knob goes first, while the
// parameter, the undo manager and the recorder it works with still exist. The theme reset goes
// last. Declaring the knob above the processor would leave it with dangling references at the end
// of a test.
struct KnobFixture : ::testing::Test
{
    ScopedThemeReset theme;
    ControlsProduct processor;
    GestureRecorder recorder { processor };
    Knob knob { processor.param ("gain"), &processor.undoManager(), "Gain", Knob::Style::unipolar };

    // The pointer positions and the expected rectangles below are worked out for this size, so
    // changing it means recalculating them.
    KnobFixture() { knob.setSize (70, 110); }

    // Takes the normalised 0..1 value, not dB. Gain runs from -12 to 30 dB, so 0 dB is 12 / 42,
    // about 0.2857.
    void setNormalisedByHost (float x) { processor.param ("gain").setValueNotifyingHost (x); }
    float normalised() { return processor.param ("gain").getValue(); }
};

const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };
const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };

TEST_F (KnobFixture, DragTravelDeadZoneAndFineMode)
{
    struct Case
    {
        const char* name;
        juce::Point<float> end; // after the 3 px dead zone was crossed straight up at (35, 47)
        juce::ModifierKeys mods;
        float expected;
    };
    // Travel counts from (35, 47), where the dead zone was crossed, not from the press at (35,
    // 50). The full range takes 220 px vertically, so 110 px adds 0.5 to the starting 0.2; counted
    // from the press it would be 113 px and about 0.714. Shift makes the movement ten times finer
    // (+0.05). Sideways travel counts a quarter as much, so 440 px right also adds 0.5.
    const Case cases[] = {
        { "110 px up", { 35, 47 - 110 }, {}, 0.7f },
        { "110 px up with Shift", { 35, 47 - 110 }, shift, 0.25f },
        { "440 px right", { 35 + 440, 47 }, {}, 0.7f },
        { "far down stays at 0", { 35, 47 + 2000 }, {}, 0.0f },
        { "far up stays at 1", { 35, 47 - 2000 }, {}, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setNormalisedByHost (0.2f);
        dragThrough (knob, { 35, 50 }, { { 35, 47 }, c.end }, c.mods);
        EXPECT_NEAR (normalised(), c.expected, 1.0e-4f);
        EXPECT_FALSE (knob.isDragging());
    }

    // A press and release inside the dead zone changes nothing and sends no gesture.
    recorder.events.clear();
    setNormalisedByHost (0.2f);
    dragThrough (knob, { 35, 50 }, { { 36, 48 } });
    EXPECT_FLOAT_EQ (normalised(), 0.2f);
    EXPECT_TRUE (recorder.events.isEmpty());
}

// A change of Shift must start a new stretch of travel from the current value. If the whole drag
// were recalculated with the new scale, pressing Shift after +0.1 would drop the value from 0.3 to
// 0.21.
TEST_F (KnobFixture, ShiftPressedMidDragContinuesWithoutAJump)
{
    setNormalisedByHost (0.2f);
    const juce::Point<float> down { 35, 50 };
    knob.mouseDown (mouseEvent (knob, down, leftButton, down));
    knob.mouseDrag (mouseEvent (knob, { 35, 47 }, leftButton, down));
    knob.mouseDrag (mouseEvent (knob, { 35, 47 - 22 }, leftButton, down)); // +0.1
    EXPECT_NEAR (normalised(), 0.3f, 1.0e-4f);
    EXPECT_EQ (knob.getDisplayValue(), knob.getValue()); // the dial follows the pointer without lag

    // Same position, different modifier: this event may change the scale for later movement but
    // not the value itself.
    knob.mouseDrag (mouseEvent (knob, { 35, 47 - 22 }, leftButton.withFlags (shift.getRawFlags()), down));
    EXPECT_NEAR (normalised(), 0.3f, 1.0e-4f);
    knob.mouseDrag (mouseEvent (knob, { 35, 47 - 44 }, leftButton.withFlags (shift.getRawFlags()), down)); // +0.01
    EXPECT_NEAR (normalised(), 0.31f, 1.0e-4f);

    // Releasing Shift is the same case the other way round. The 44 px travelled so far would be
    // worth 0.4 at the normal scale, yet the value has to stay at 0.31 until the pointer moves
    // again.
    knob.mouseDrag (mouseEvent (knob, { 35, 47 - 44 }, leftButton, down));
    EXPECT_NEAR (normalised(), 0.31f, 1.0e-4f);
    knob.mouseDrag (mouseEvent (knob, { 35, 47 - 66 }, leftButton, down)); // +0.1
    EXPECT_NEAR (normalised(), 0.41f, 1.0e-4f);
    knob.mouseUp (mouseEvent (knob, { 35, 47 - 66 }, {}, down));

    // Both scale changes happen inside one gesture, so the host sees a single begin and end for
    // the whole drag.
    EXPECT_EQ (recorder.joined(), "+gain -gain");
}

TEST_F (KnobFixture, DisabledOrDestroyedMidDragEndsTheGesture)
{
    const juce::Point<float> down { 35, 50 };
    knob.mouseDown (mouseEvent (knob, down, leftButton, down));
    // 20 px of travel is well past the dead zone, so a gesture is open when the knob is disabled.
    // No mouseUp follows, which means setEnabled itself has to close it; otherwise the host would
    // go on treating the parameter as touched.
    knob.mouseDrag (mouseEvent (knob, { 35, 30 }, leftButton, down));
    knob.setEnabled (false);
    EXPECT_EQ (recorder.joined(), "+gain -gain");
    EXPECT_FALSE (knob.isDragging());

    // Closed by the host in the middle of a drag.
    recorder.events.clear();
    {
        // The inner block ends the knob's life before the check, so the closing "-gain" has to
        // come from its destruction, with the button still down.
        Knob doomed (processor.param ("gain"), &processor.undoManager(), "Gain", Knob::Style::unipolar);
        doomed.setSize (70, 110);
        doomed.mouseDown (mouseEvent (doomed, down, leftButton, down));
        doomed.mouseDrag (mouseEvent (doomed, { 35, 30 }, leftButton, down));
    }
    EXPECT_EQ (recorder.joined(), "+gain -gain");
}

TEST_F (KnobFixture, KeysStepAndOthersAreNotConsumed)
{
    struct Case
    {
        int key;
        juce::ModifierKeys mods;
        float from, expected;
    };
    // An arrow moves 0.02, or 0.005 with Shift, and a page key moves 0.1. Left from 0.01 would
    // reach -0.01 and is held at 0. Delete and Backspace return to the default of 0 dB, which is
    // 12 / 42 in normalised terms.
    const Case cases[] = {
        { juce::KeyPress::upKey, {}, 0.5f, 0.52f },
        { juce::KeyPress::rightKey, shift, 0.5f, 0.505f },
        { juce::KeyPress::downKey, {}, 0.5f, 0.48f },
        { juce::KeyPress::leftKey, {}, 0.01f, 0.0f },
        { juce::KeyPress::pageUpKey, {}, 0.5f, 0.6f },
        { juce::KeyPress::pageDownKey, {}, 0.5f, 0.4f },
        { juce::KeyPress::homeKey, {}, 0.5f, 0.0f },
        { juce::KeyPress::endKey, {}, 0.5f, 1.0f },
        { juce::KeyPress::deleteKey, {}, 0.5f, 12.0f / 42.0f },
        { juce::KeyPress::backspaceKey, {}, 0.5f, 12.0f / 42.0f },
    };

    for (const auto& c : cases)
    {
        setNormalisedByHost (c.from);
        EXPECT_TRUE (knob.keyPressed (juce::KeyPress (c.key, c.mods, 0)));
        EXPECT_NEAR (normalised(), c.expected, 1.0e-4f) << c.key;
    }

    // A false result lets the key travel on to the parent components and the host, so unrelated
    // typing must not be swallowed here.
    EXPECT_FALSE (knob.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_NE (knob.getTextEntry(), nullptr);
}

TEST_F (KnobFixture, WheelNotchesRemaindersAndRules)
{
    // Without a rule, one notch moves a fixed 0.04 of the range, or an eighth of that (0.005) with
    // Shift. The cases up to the dB part depend on this.
    knob.wheelRule = nullptr;
    struct Case
    {
        std::vector<float> deltas;
        bool smooth;
        juce::ModifierKeys mods;
        float expectedMove;
    };
    // One notch is a delta of 0.234375. A stepped wheel gives at least one notch per event, so
    // 0.05 still moves 0.04, and larger deltas are rounded: 0.6 / 0.234375 is 2.56, which becomes
    // 3 notches or 0.12. Smooth deltas are collected until they fill a notch: 0.2 gives nothing,
    // 0.3 gives one. A change of direction drops what was collected, which is why the last case
    // stays put although its deltas add up to 0.3.
    const Case cases[] = {
        { { 0.234375f }, false, {}, 0.04f },       { { 0.234375f }, false, shift, 0.005f },
        { { 0.05f }, false, {}, 0.04f },           { { 0.6f }, false, {}, 0.12f },
        { { -0.234375f }, false, {}, -0.04f },     { { 0.1f, 0.1f }, true, {}, 0.0f },
        { { 0.1f, 0.1f, 0.1f }, true, {}, 0.04f }, { { 0.1f, 0.1f, -0.1f, 0.1f, 0.1f }, true, {}, 0.0f },
    };

    for (const auto& c : cases)
    {
        setNormalisedByHost (0.5f);
        knob.mouseWheelMove (mouseEvent (knob, { 35, 50 }), {}); // a zero delta does nothing
        for (float d : c.deltas)
            wheel (knob, d, c.smooth, c.mods);
        EXPECT_NEAR (normalised() - 0.5f, c.expectedMove, 1.0e-4f) << c.deltas.size() << " events";
        // Reset the collected fraction between cases.
        wheel (knob, c.smooth ? -0.234375f * 2.0f : 0.0f, true);
    }

    // The dB rule: -3.4 dB goes to -3 up and -4 down; at the end nothing moves and no gesture.
    knob.wheelRule = velto::wheel::linear (1.0f);
    auto& gain = processor.param ("gain");
    gain.setValueNotifyingHost (gain.convertTo0to1 (-3.4f));
    wheel (knob, 0.234375f);
    EXPECT_NEAR (processor.realValue ("gain"), -3.0f, 1.0e-3f);
    gain.setValueNotifyingHost (gain.convertTo0to1 (-3.4f));
    wheel (knob, -0.234375f);
    EXPECT_NEAR (processor.realValue ("gain"), -4.0f, 1.0e-3f);

    gain.setValueNotifyingHost (1.0f);
    recorder.events.clear();
    wheel (knob, 0.234375f);
    EXPECT_TRUE (recorder.events.isEmpty());
}

TEST_F (KnobFixture, TypedTextAndInfinities)
{
    struct Case
    {
        const char* typed;
        bool applied;
        float expected; // real dB
    };
    // Rejected text leaves the value at the 0 dB start, which is why those rows expect 0. Accepted
    // text may carry spaces and the unit, infinities are read in either case and go to the ends of
    // the range, and 99 is limited to the 30 dB maximum.
    const Case cases[] = {
        { "6", true, 6.0f },    { " -3.5 dB ", true, -3.5f }, { "loud", false, 0.0f },
        { "", false, 0.0f },    { "-inf", true, -12.0f },     { "-INF dB", true, -12.0f },
        { "inf", true, 30.0f }, { "+inf", true, 30.0f },      { "99", true, 30.0f },
    };

    for (const auto& c : cases)
    {
        setNormalisedByHost (12.0f / 42.0f);
        EXPECT_EQ (knob.applyTypedText (c.typed), c.applied) << c.typed;
        EXPECT_NEAR (processor.realValue ("gain"), c.expected, 1.0e-3f) << c.typed;
    }

    // "inf" in a release time is the longest time, not the automatic setting at the start.
    Knob release (processor.param ("release"), &processor.undoManager(), "Release", Knob::Style::unipolar);
    release.applyTypedText ("inf");
    EXPECT_NEAR (processor.realValue ("release"), 1000.0f, 1.0e-2f);
}

TEST_F (KnobFixture, InlineEditorCommitsOnReturnOnly)
{
    setNormalisedByHost (12.0f / 42.0f);

    // Double-click opens it with the parameter's own text selected; Return applies and closes.
    knob.mouseDoubleClick (mouseEvent (knob, { 35, 50 }, leftButton, {}, 2));
    auto* editor = knob.getTextEntry();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), knob.valueText());
    EXPECT_EQ (editor->getHighlightedRegion().getLength(), editor->getText().length());
    // Centred on the value area (0, 91, 70, 17): 70 wide, 20 high, y = 91 + (17 - 20) / 2.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 90, 70, 20));
    editor->setText ("9");
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Messages are pumped after the key so that a close delivered through the message loop has
    // happened before the check.
    pumpMessages (20);
    EXPECT_EQ (knob.getTextEntry(), nullptr);
    EXPECT_NEAR (processor.realValue ("gain"), 9.0f, 1.0e-3f);

    // Escape, focus loss and a second open change nothing.
    knob.showTextEntry();
    editor = knob.getTextEntry();
    knob.showTextEntry();
    EXPECT_EQ (knob.getTextEntry(), editor);
    editor->setText ("2");
    editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (20);
    EXPECT_EQ (knob.getTextEntry(), nullptr);

    knob.showTextEntry();
    knob.getTextEntry()->setText ("3");
    // The callback is called directly, so the test does not depend on a window that can really
    // gain and lose keyboard focus.
    knob.getTextEntry()->onFocusLost();
    pumpMessages (20);
    EXPECT_EQ (knob.getTextEntry(), nullptr);
    // 9 is the value Return applied earlier, so neither the "2" dropped by Escape nor the "3"
    // dropped by losing focus got through.
    EXPECT_NEAR (processor.realValue ("gain"), 9.0f, 1.0e-3f);

    // Disabling closes it without applying.
    knob.showTextEntry();
    knob.getTextEntry()->setText ("4");
    knob.setEnabled (false);
    // No messages are pumped here: disabling has to remove the editor before setEnabled returns.
    EXPECT_EQ (knob.getTextEntry(), nullptr);
    EXPECT_NEAR (processor.realValue ("gain"), 9.0f, 1.0e-3f);
}

TEST_F (KnobFixture, MenuItemsAndPaste)
{
    // Flattens a menu into one string, so that order, wording and enabled state are checked
    // together. A separator has no text and shows up as the empty entry between two bars.
    auto texts = [] (juce::PopupMenu menu) {
        juce::StringArray items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.add (it.getItem().text + (it.getItem().isEnabled ? "" : " (off)"));
        return items.joinIntoString ("|");
    };

    // Round trip through the system clipboard. Where it does not work, the paste and copy checks
    // below would fail for reasons that have nothing to do with the knob.
    juce::SystemClipboard::copyTextToClipboard ("-3.5 dB");
    if (juce::SystemClipboard::getTextFromClipboard() != "-3.5 dB")
        GTEST_SKIP() << "no clipboard without a display";

    EXPECT_EQ (texts (knob.buildMenu()), "Gain|Reset to default|Enter value...||Copy value|Paste value");
    // The results used in this test are 1 for reset, 3 for copy and 4 for paste. They must stay in
    // step with the ids that buildMenu gives its items.
    knob.handleMenuResult (4);
    EXPECT_NEAR (processor.realValue ("gain"), -3.5f, 1.0e-3f);

    // A custom default is in real units (6 dB). It also changes the menu's wording from "Reset to
    // default" to "Reset", since the target is no longer the parameter's own default.
    knob.defaultValue = [] { return 6.0f; };
    // The second text begins with a readable value, but paste has to stay off for it as well.
    for (const char* clip : { "loud", "-3.5 dB and a long tail!" })
    {
        juce::SystemClipboard::copyTextToClipboard (clip);
        EXPECT_EQ (texts (knob.buildMenu()), "Gain|Reset|Enter value...||Copy value|Paste value (off)") << clip;
    }

    knob.handleMenuResult (1);
    EXPECT_NEAR (processor.realValue ("gain"), 6.0f, 1.0e-3f);
    knob.handleMenuResult (3);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), knob.valueText());
}

TEST_F (KnobFixture, PointerGoesBackToTheDialOrTheCentreOfABareKnob)
{
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";

    // The parent gives the knob a position to convert from: the bare knob's centre (35, 55) lies
    // at (100 + 10 + 35, 100 + 20 + 55) = (145, 175). A juce::Component does not own its children,
    // so when this local goes out of scope the fixture's knob is detached, not deleted.
    juce::Component parent;
    parent.setBounds (100, 100, 300, 300);
    parent.addAndMakeVisible (knob);
    knob.setBounds (10, 20, 70, 110);

    for (const bool bare : { false, true })
    {
        SCOPED_TRACE (bare ? "bare" : "with dial");
        knob.bare = bare;
        velto::Theme::get().skin = velto::Skin::onyx;
        // The skin is assigned directly and the size stays the same, so the layout has to be
        // redone by hand before getKnobArea is used.
        knob.resized();
        dragThrough (knob, { 35, 50 }, { { 35, 40 } });
        const auto expected =
            knob.localPointToGlobal (bare ? juce::Point<float> (35.0f, 55.0f) : knob.getKnobArea().getCentre());
        EXPECT_NEAR (mouse.getScreenPosition().x, expected.x, 1.0f);
        EXPECT_NEAR (mouse.getScreenPosition().y, expected.y, 1.0f);
    }
}

TEST_F (KnobFixture, AccessibilityValueAndRole)
{
    const auto owned = knob.createAccessibilityHandler();
    auto* handler = owned.get();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::slider);
    EXPECT_EQ (handler->getTitle(), "Gain");
    EXPECT_TRUE (handler->getActions().contains (juce::AccessibilityActionType::showMenu));

    auto* value = handler->getValueInterface();
    ASSERT_NE (value, nullptr);
    EXPECT_FALSE (value->isReadOnly());
    EXPECT_EQ (value->getRange().getInterval(), 0.01);
    // Numbers passed through this interface are normalised, while text is in the parameter's real
    // units: 0.75 here means 19.5 dB, and "-6" below means -6 dB.
    value->setValue (0.75);
    EXPECT_NEAR (value->getCurrentValue(), 0.75, 1.0e-4);
    EXPECT_EQ (value->getCurrentValueAsString(), knob.valueText());
    value->setValueAsString ("-6");
    EXPECT_NEAR (processor.realValue ("gain"), -6.0f, 1.0e-3f);

    // The override has to reach assistive technology too, so that a screen reader announces the
    // same word the knob displays.
    knob.textOverride = [] { return juce::String ("Auto"); };
    EXPECT_EQ (value->getCurrentValueAsString(), "Auto");
}

TEST_F (KnobFixture, AnimationTimeConstants)
{
    // A new knob shows its value at once; automation sweeps the pointer with 45 ms.
    EXPECT_FLOAT_EQ (knob.getDisplayValue(), knob.getValue());
    setNormalisedByHost (1.0f);
    const float start = knob.getDisplayValue();
    knob.onFrame (10.0); // the first frame steps 1/60 s
    // Each frame covers 1 - exp (-dt / 45 ms) of the remaining distance. For 16.67 ms that is
    // about 0.31 of the way from the start to 1.
    EXPECT_NEAR (knob.getDisplayValue(), start + (1.0f - start) * (1.0f - std::exp (-16.666668f / 45.0f)), 1.0e-4f);
    const float second = knob.getDisplayValue();
    knob.onFrame (12.0); // a 2 s gap counts as 100 ms
    // With the step limited to 100 ms, the pointer covers about 0.89 of the remaining distance. An
    // unlimited 2 s step would land on the target practically at once after a pause in the frames.
    EXPECT_NEAR (knob.getDisplayValue(), second + (1.0f - second) * (1.0f - std::exp (-100.0f / 45.0f)), 1.0e-4f);

    knob.mouseEnter (mouseEvent (knob, { 1, 1 }));
    knob.onFrame (12.08);
    // The previous frame was at 12.0, so 80 ms have passed. Reaching 1 - 1/e, about 0.63, in that
    // time means that hover fades in with a time constant of 80 ms, slower than the pointer's 45
    // ms.
    EXPECT_NEAR (knob.getHover(), 1.0f - std::exp (-1.0f), 1.0e-3f);

    for (int i = 1; i < 200; ++i)
        knob.onFrame (12.08 + 0.016 * i);
    // Compared exactly on purpose: an exponential approach has to settle on its target, not stay a
    // rounding error short of it.
    EXPECT_EQ (knob.getDisplayValue(), 1.0f);
    EXPECT_EQ (knob.getHover(), 1.0f);
}

TEST_F (KnobFixture, LayoutPerSkin)
{
    velto::Theme::get().skin = velto::Skin::onyx;
    // The fixture has already set 70 x 110, and setSize does not call resized for an unchanged
    // size. The later skin changes come with a new size, which triggers the layout.
    knob.resized();
    EXPECT_EQ (knob.getLabelArea(), juce::Rectangle<int> (0, 0, 70, 16));
    EXPECT_EQ (knob.getValueArea(), juce::Rectangle<int> (6, 91, 58, 19));
    EXPECT_EQ (knob.getKnobArea(), juce::Rectangle<float> (3.0f, 19.5f, 64.0f, 64.0f));

    // Too low for a dial: its width goes to 0 instead of turning negative. The value area keeps
    // its full 19 px and runs past the 30 px height (14 + 19 = 33).
    knob.setSize (70, 30);
    EXPECT_EQ (knob.getValueArea(), juce::Rectangle<int> (6, 14, 58, 19));
    EXPECT_EQ (knob.getKnobArea().getWidth(), 0.0f);

    velto::Theme::get().skin = velto::Skin::dark;
    knob.setSize (86, 110);
    EXPECT_EQ (knob.getKnobArea(), juce::Rectangle<float> (6.0f, 0.0f, 74.0f, 74.0f));
    EXPECT_EQ (knob.getLabelArea(), juce::Rectangle<int> (0, 74, 86, 17));
    EXPECT_EQ (knob.getValueArea(), juce::Rectangle<int> (0, 91, 86, 17));

    velto::Theme::get().skin = velto::Skin::instrument;
    knob.setSize (86, 120);
    EXPECT_EQ (knob.getKnobArea(), juce::Rectangle<float> (8.0f, 5.0f, 70.0f, 70.0f));
    EXPECT_EQ (knob.getLabelArea(), juce::Rectangle<int> (0, 79, 86, 17));

    EXPECT_EQ (Knob::idealSize (Knob::Emphasis::hero), juce::Point<int> (116, 140));
    EXPECT_EQ (Knob::idealSize (Knob::Emphasis::standard), juce::Point<int> (86, 110));
    EXPECT_EQ (Knob::idealSize (Knob::Emphasis::compact), juce::Point<int> (84, 92));
}

// The link reacts differently to two sources. An edit made through the knob also sets the
// autoRelease switch, on at the minimum and off elsewhere, whereas a change from the host affects
// the displayed text alone.
TEST (AutoReleaseLink, ShowsAutoAndSwitchesOnlyForKnobEdits)
{
    ScopedThemeReset theme;
    ControlsProduct processor;
    auto& release = processor.param ("release");
    auto& autoRelease = dynamic_cast<juce::AudioParameterBool&> (processor.param ("autoRelease"));
    Knob knob (release, &processor.undoManager(), "Release", Knob::Style::unipolar);
    {
        // The inner block destroys the link while the knob and both parameters are still alive, so
        // the checks after it see the knob without its hooks.
        velto::AutoReleaseLink link (knob, release, autoRelease, &processor.undoManager());

        knob.setNormalised (0.0f, false);
        EXPECT_TRUE (autoRelease.get());
        EXPECT_EQ (knob.displayText(), "Auto");

        knob.setNormalised (0.5f, false);
        EXPECT_FALSE (autoRelease.get());
        EXPECT_EQ (knob.displayText(), knob.valueText());

        // Automation to the minimum reads "Auto" but leaves the switch alone.
        release.setValueNotifyingHost (0.0f);
        EXPECT_EQ (knob.displayText(), "Auto");
        EXPECT_FALSE (autoRelease.get());
    }

    // The link took its hooks back: edits after it is gone reach nothing of it.
    knob.setNormalised (0.0f, false);
    // With the link in place, the same edit to 0 turned the switch on. It now stays off, and the
    // knob shows its plain value text again.
    EXPECT_FALSE (autoRelease.get());
    EXPECT_EQ (knob.displayText(), knob.valueText());
}
} // namespace
