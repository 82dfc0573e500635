// Every user edit of a bound control is one parameter gesture and one undo step: one table of
// (control, edit path) with the gestures a host sees, the undo steps and the resulting value.

#include "../support/ControlFixture.h"

#include "velto/gui/controls/AutoReleaseLink.h"
#include "velto/gui/controls/Knob.h"
#include "velto/gui/controls/ToggleChip.h"
#include "velto/gui/controls/onyx/ChoiceAttachment.h"
#include "velto/gui/controls/onyx/SwitchAttachment.h"

#include <gtest/gtest.h>

namespace
{
using namespace velto::test;
using velto::Knob;

// One row of the table. The edit function builds its own control on the processor it is handed,
// performs the edit and destroys the control on return, so the checks and the undo run against the
// parameters alone.
struct EditCase
{
    const char* name;
    const char* id;
    std::function<void (ControlsProduct&)> edit;
    // In the order a host hears them, "+id" for a gesture begin and "-id" for its end. Nested
    // gestures show as "+release +autoRelease -autoRelease -release".
    const char* gestures;
    // Can be 0 although a gesture is expected: typing the present value opens and closes a gesture
    // but leaves nothing to undo.
    int undoSteps;
    float expected;    // real units
    float start = NAN; // set by automation before the edit, when given
};

// The caller owns the knob. Used as a temporary, as in gainKnob (p)->keyPressed (...), it lives to
// the end of that statement, which is enough for a single call; the drags keep it in a variable.
std::unique_ptr<Knob> gainKnob (ControlsProduct& p)
{
    auto knob = std::make_unique<Knob> (p.param ("gain"), &p.undoManager(), "Gain", Knob::Style::unipolar);
    knob->setSize (70, 110);
    return knob;
}

// Automation without a gesture, so that a reset has something to do and no undo step is left.
void automate (ControlsProduct& p, const char* id, float real)
{
    // The host call takes 0..1, so the real value is converted first: 12 dB on the -12..30 range
    // goes in as 24 / 42 = 0.571.
    auto& param = p.param (id);
    param.setValueNotifyingHost (param.convertTo0to1 (real));
}

/** Runs the action of the menu item with the given text, as a pick in the open menu would. */
void pick (velto::onyx::GlassDropdown& dropdown, const juce::String& text)
{
    // The iterator does not enter submenus, so only top-level items are found. An item without an
    // action is skipped, because calling an empty std::function throws. A text that matches
    // nothing does nothing, which the gesture check of the row would then show.
    auto menu = dropdown.createMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text && it.getItem().action)
            it.getItem().action();
}

void withStyleDropdown (ControlsProduct& p, const juce::String& choice)
{
    // The attachment is declared after the dropdown it refers to and so goes first. Both must
    // outlive the pick, since the item's action runs during that call.
    velto::onyx::GlassDropdown dropdown;
    velto::onyx::ChoiceAttachment attachment (dropdown, dynamic_cast<juce::AudioParameterChoice&> (p.param ("style")),
                                              &p.undoManager(), {});
    pick (dropdown, choice);
}

const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };
const juce::ModifierKeys alt { juce::ModifierKeys::altModifier };

// Each row runs on a fresh processor: set the start value, record, edit, compare gestures, undo
// steps and value, then undo everything and compare with the state before the edit.
TEST (ControlEdits, EachEditIsOneGestureAndOneUndoStep)
{
    // The expected values follow from the 42 dB range. Key Up moves 2 % of it, 0.02 * 42 = 0.84
    // dB. Reset and Alt-click start from 12 dB, because at the default of 0 dB they would have
    // nothing to change.
    const EditCase cases[] = {
        // Gain: -12..30 dB at 0 dB (normalised 2/7); 220 px of travel cover the range.
        { "knob drag", "gain",
          [] (ControlsProduct& p) {
              // The first move, 4 px up, only gets past the dead zone, and travel counts from
              // there: 46 to -64 is 110 px, half of 220, so the gain rises by 42 / 2 = 21 dB. The
              // stop at 20 shows that several moves stay in one gesture.
              auto k = gainKnob (p);
              dragThrough (*k, { 35, 50 }, { { 35, 46 }, { 35, 20 }, { 35, -64 } });
          },
          "+gain -gain", 1, 21.0f },
        { "knob Shift drag", "gain",
          [] (ControlsProduct& p) {
              // The same 110 px at a tenth of the speed count as 11 px: 11 / 220 * 42 = 2.1 dB.
              auto k = gainKnob (p);
              dragThrough (*k, { 35, 50 }, { { 35, 46 }, { 35, -64 } }, shift);
          },
          "+gain -gain", 1, 2.1f },
        { "knob key Up", "gain",
          [] (ControlsProduct& p) { gainKnob (p)->keyPressed (juce::KeyPress (juce::KeyPress::upKey)); }, "+gain -gain",
          1, 0.84f },
        { "knob wheel notch", "gain", [] (ControlsProduct& p) { wheel (*gainKnob (p), 0.234375f); }, "+gain -gain", 1,
          1.0f },
        { "knob typed value", "gain", [] (ControlsProduct& p) { gainKnob (p)->applyTypedText ("6"); }, "+gain -gain", 1,
          6.0f },
        { "knob menu reset", "gain", [] (ControlsProduct& p) { gainKnob (p)->handleMenuResult (1); }, "+gain -gain", 1,
          0.0f, 12.0f },
        { "knob menu paste", "gain",
          [] (ControlsProduct& p) {
              // This replaces whatever the clipboard held. The pasted text carries its unit, so
              // parsing has to cope with "dB".
              juce::SystemClipboard::copyTextToClipboard ("-3.5 dB");
              gainKnob (p)->handleMenuResult (4);
          },
          "+gain -gain", 1, -3.5f },
        { "knob Alt-click", "gain",
          [] (ControlsProduct& p) {
              click (*gainKnob (p), { 35, 50 }, alt);
          },
          "+gain -gain", 1, 0.0f, 12.0f },
        { "knob press without drag", "gain",
          [] (ControlsProduct& p) {
              // The same click as above without Alt: a gesture may begin only once a drag does, so
              // the host sees nothing.
              click (*gainKnob (p), { 35, 50 });
          },
          "", 0, 0.0f },
        { "knob key at the end of the range", "gain",
          [] (ControlsProduct& p) { gainKnob (p)->keyPressed (juce::KeyPress (juce::KeyPress::homeKey)); },
          "+gain -gain", 1, -12.0f },
        { "knob typed value equal to the present one", "gain",
          [] (ControlsProduct& p) { gainKnob (p)->applyTypedText ("0"); }, "+gain -gain", 0, 0.0f },
        { "knob key Home at the end of the range", "gain",
          [] (ControlsProduct& p) { gainKnob (p)->keyPressed (juce::KeyPress (juce::KeyPress::homeKey)); },
          "+gain -gain", 0, -12.0f, -12.0f },
        { "chip click", "delta",
          [] (ControlsProduct& p) {
              velto::ToggleChip chip ("Delta", &p.param ("delta"), &p.undoManager());
              chip.setSize (80, 24);
              click (chip, { 40, 12 });
          },
          "+delta -delta", 1, 1.0f },
        { "dropdown pick", "style", [] (ControlsProduct& p) { withStyleDropdown (p, "Loud"); }, "+style -style", 1,
          2.0f },
        { "dropdown pick of the ticked item", "style",
          [] (ControlsProduct& p) { withStyleDropdown (p, "Transparent"); }, "", 0, 0.0f },
        { "dropdown key Down", "style",
          [] (ControlsProduct& p) {
              velto::onyx::GlassDropdown dropdown;
              velto::onyx::ChoiceAttachment attachment (
                  dropdown, dynamic_cast<juce::AudioParameterChoice&> (p.param ("style")), &p.undoManager(), {});
              dropdown.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
          },
          "+style -style", 1, 1.0f },
        { "switch click", "delta",
          [] (ControlsProduct& p) {
              // A click near the left edge is expected to take the parameter from 0 to 1.
              velto::onyx::SegmentSwitch segments ({ "OFF", "ON" }, "Delta");
              segments.setSize (60, 22);
              velto::onyx::SwitchAttachment attachment (segments, p.param ("delta"), &p.undoManager());
              click (segments, { 10, 11 });
          },
          "+delta -delta", 1, 1.0f },
        { "release dragged to its minimum", "release",
          [] (ControlsProduct& p) {
              Knob k (p.param ("release"), &p.undoManager(), "Release", Knob::Style::unipolar);
              k.setSize (70, 110);
              velto::AutoReleaseLink link (k, p.param ("release"),
                                           dynamic_cast<juce::AudioParameterBool&> (p.param ("autoRelease")),
                                           &p.undoManager());
              // From 54 to 400 is 346 px down, more than the 220 px of the whole range, so the
              // release reaches its minimum from any start value. Auto is then switched on inside
              // the still open release gesture, which keeps both changes in one undo step.
              dragThrough (k, { 35, 50 }, { { 35, 54 }, { 35, 200 }, { 35, 400 } });
              EXPECT_EQ (k.displayText(), "Auto");
          },
          "+release +autoRelease -autoRelease -release", 1, 1.0f },
        { "release Home at its minimum with Auto off", "release",
          [] (ControlsProduct& p) {
              // The release already sits at its minimum and cannot move, so the one undo step
              // comes from switching Auto on. The plain gain knob in the same position leaves
              // none.
              Knob k (p.param ("release"), &p.undoManager(), "Release", Knob::Style::unipolar);
              velto::AutoReleaseLink link (k, p.param ("release"),
                                           dynamic_cast<juce::AudioParameterBool&> (p.param ("autoRelease")),
                                           &p.undoManager());
              k.keyPressed (juce::KeyPress (juce::KeyPress::homeKey));
              EXPECT_EQ (p.realValue ("autoRelease"), 1.0f);
          },
          "+release +autoRelease -autoRelease -release", 1, 1.0f, 1.0f },
    };

    // The clipboard needs a display (tools/test.sh runs the tests under xvfb-run).
    juce::SystemClipboard::copyTextToClipboard ("1");
    // Reading the probe text back tells whether a clipboard works at all. Rows that need it are
    // recognised by "paste" in their name, so a new clipboard row must have that word too.
    const bool clipboard = juce::SystemClipboard::getTextFromClipboard() == "1";

    for (const auto& c : cases)
    {
        if (! clipboard && juce::String (c.name).contains ("paste"))
        {
            std::cout << "[ NOTE ] " << c.name << " left out: no clipboard without a display\n";
            continue;
        }
        SCOPED_TRACE (c.name);
        ScopedThemeReset theme;
        ControlsProduct processor;
        // NaN marks "no start given", as every ordinary number, 0 included, could be a real start
        // value. NaN never compares equal, hence isnan.
        if (! std::isnan (c.start))
            automate (processor, c.id, c.start);
        ASSERT_FALSE (processor.undoManager().canUndo());
        const auto before = processor.realValue (c.id);
        // Taken for every row, not just the release ones, so an edit that touched Auto and failed
        // to undo it would show anywhere.
        const auto autoBefore = processor.realValue ("autoRelease");
        // Attached after the automation, so it hears the edit alone.
        GestureRecorder recorder (processor);

        c.edit (processor);

        EXPECT_EQ (recorder.joined(), juce::String (c.gestures));
        EXPECT_EQ (processor.undoManager().getUndoDescriptions().size(), c.undoSteps);
        EXPECT_NEAR (processor.realValue (c.id), c.expected, 0.02f);

        // undo() returns false once no step is left, which ends the loop; all its work is in the
        // condition.
        while (processor.undoManager().undo())
        {
        }
        EXPECT_NEAR (processor.realValue (c.id), before, 0.02f);
        EXPECT_EQ (processor.realValue ("autoRelease"), autoBefore);
    }
}
} // namespace
