// The limiter's editor: what createEditor returns, the body's layout at the design size, the
// plate's controls, bindings, help and hit area, the dither switch's two parameters, the
// settings menu's loudness line and finish items, and the preset browser over the factory list.

#include "tamrick/editor/TamrickEditor.h"
#include "support/MessagePump.h"
#include "tamrick/TamrickProcessor.h"
#include "velto/gui/shell/PresetBrowser.h"
#include "velto/gui/support/ControlFixture.h"
#include "velto/gui/support/ThemeReset.h"

#include <gtest/gtest.h>

namespace tamrick::test
{
namespace
{
    using velto::test::GestureRecorder;

    // The fixture gives a test its own processor at default values, and tests hold the editor as a
    // local. The editor is therefore destroyed at the end of the test body, before the processor
    // whose parameters it shows; keep that order when adding tests.
    class EditorTest : public testing::Test
    {
    protected:
        // Declared before the processor, so it is constructed first and destroyed last: the theme
        // is reset after the processor has gone.
        velto::test::ScopedThemeReset theme;
        TamrickProcessor processor;

        // Ownership of the raw pointer from createEditor passes to the caller. If the cast fails,
        // EXPECT_NE records the failure without stopping, and the returned pointer is empty.
        std::unique_ptr<TamrickEditor> open()
        {
            auto* editor = dynamic_cast<TamrickEditor*> (processor.createEditor());
            EXPECT_NE (editor, nullptr);
            return std::unique_ptr<TamrickEditor> (editor);
        }

        // Gives the value in the parameter's own units, not 0 to 1: a choice such as dither reads
        // as its index, a switch as 0 or 1.
        float real (const char* id) { return processor.apvts().getRawParameterValue (id)->load(); }

        // Takes a value in the parameter's own units and converts it to the 0 to 1 form that
        // setValueNotifyingHost expects. No gesture is opened around the change.
        void set (const char* id, float value)
        {
            auto& p = *processor.apvts().getParameter (id);
            p.setValueNotifyingHost (p.convertTo0to1 (value));
        }
    };

    /** Runs the action of the menu item with the given text (also in submenus); false when absent. */
    bool pick (const juce::PopupMenu& menu, const juce::String& text)
    {
        // Items that match the text but carry no action are passed over and the search goes on.
        // The action runs synchronously, so callers can check its effect on the next line.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == text && it.getItem().action)
            {
                it.getItem().action();
                return true;
            }
        return false;
    }

    // The pointer refers to an item stored in the menu itself, so it is valid only while that menu
    // lives. Callers keep the menu in a named variable rather than passing a temporary.
    const juce::PopupMenu::Item* find (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == text)
                return &it.getItem();
        return nullptr;
    }
} // namespace

TEST_F (EditorTest, CreateEditorLocksOnyxAndLaysOutTheDesignSize)
{
    auto editor = open();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (velto::Theme::lockedSkin(), velto::Skin::onyx);
    EXPECT_EQ (velto::Theme::get().skin, velto::Skin::onyx);
    EXPECT_EQ (editor->getWidth(), 820);
    EXPECT_EQ (editor->getHeight(), 600);

    // Body (0, 52, 820, 516): screen and plate 732 wide, the strip in the last 88 px.
    EXPECT_EQ (editor->getScreen().getBounds(), juce::Rectangle<int> (0, 52, 732, 516));
    EXPECT_EQ (editor->getPlate().getBounds(), juce::Rectangle<int> (0, 52, 732, 516));
    // The last column runs from x = 732 to 820. The strip keeps 6 px free at its left and right
    // (738 to 814) and 10 px at the top and bottom of the body (62 to 558, within 52 to 568).
    EXPECT_EQ (editor->getOutputStrip().getBounds(), juce::Rectangle<int> (738, 62, 76, 496));

    // The plate's core hides the screen below it.
    auto& plate = editor->getPlate();
    // In the plate component's own coordinates: centred across, (732 - 536) / 2 = 98, and ending
    // at y = 492, 24 px above the lower edge.
    EXPECT_EQ (plate.getPlateBounds(), juce::Rectangle<int> (98, 359, 536, 133));
    juce::Array<juce::Rectangle<int>> core;
    for (auto r : plate.opaqueArea())
        core.add (r);
    // Screen and plate share the same bounds, so the plate's rectangles serve as the screen's
    // occluders without conversion. The comparison is also sensitive to the order of the
    // rectangles.
    EXPECT_EQ (editor->getScreen().occluders, core);

    EXPECT_TRUE (
        editor->getOutputStrip().getProperties()["veltoHelp"].toString().startsWith ("Output: bars = sample peak"));
}

TEST_F (EditorTest, PlateLayoutBindingsAndHelp)
{
    auto editor = open();
    auto& plate = editor->getPlate();
    // Positions in the table count from the plate's top left corner, while the controls report
    // theirs in the component around it. The style box at (5, 72) is thus expected at (98 + 5, 359
    // + 72) = (103, 431).
    const auto at = [&plate] (int x, int y) {
        return juce::Point<int> (plate.getPlateBounds().getX() + x, plate.getPlateBounds().getY() + y);
    };

    struct Row
    {
        juce::Component& control;
        juce::Point<int> position;
        juce::Point<int> size;
        const char* help; // start of the help text
    };
    // The knobs' x offsets grow by 70 and 71 px in turn (104, 174, 245, 315, 386), so they can't
    // be replaced by one whole-number pitch.
    const Row rows[] = {
        { plate.styleBox, at (5, 72), { 93, 24 }, "Style Transparent:" },
        { plate.gainKnob, at (104, 15), { 64, 106 }, "Gain: drives" },
        { plate.ceilingKnob, at (174, 15), { 64, 106 }, "Ceiling: the output" },
        { plate.releaseKnob, at (245, 15), { 64, 106 }, "Release: how fast" },
        { plate.lookaheadKnob, at (315, 15), { 64, 106 }, "Lookahead: longer" },
        { plate.linkKnob, at (386, 15), { 64, 106 }, "Link: 100 %" },
        { plate.truePeakBox, at (473, 35), { 46, 24 }, "True Peak 4x:" },
        { plate.ditherSwitch, at (458, 91), { 75, 20 }, "Dither: only for the final bounce" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.help);
        EXPECT_EQ (r.control.getPosition(), r.position);
        EXPECT_EQ (r.control.getWidth(), r.size.x);
        EXPECT_EQ (r.control.getHeight(), r.size.y);
        EXPECT_TRUE (r.control.getProperties()["veltoHelp"].toString().startsWith (r.help));
    }

    // Compares addresses: the knob has to hold the processor's own parameter object, not merely
    // one with the same value.
    EXPECT_EQ (&plate.gainKnob.getParameter(), processor.apvts().getParameter ("gain"));
    EXPECT_EQ (&plate.linkKnob.getParameter(), processor.apvts().getParameter ("link"));
    EXPECT_EQ (plate.styleBox.getText(), "Transparent");
    EXPECT_EQ (plate.truePeakBox.getText(), "4x");

    // Lookahead steps by tenths of a millisecond on the wheel.
    EXPECT_NEAR (plate.lookaheadKnob.wheelRule (1.5f, 1, false), 1.6f, 1e-4f);

    // The release knob at its lowest position reads Auto.
    set ("release", 1.0f);
    // Read right after the change without pumping messages, so the knob has to follow its
    // parameter within the same call.
    EXPECT_EQ (plate.releaseKnob.displayText(), "Auto");

    // Clicks outside the plate reach the screen below.
    EXPECT_FALSE (plate.hitTest (50, 50));
    // The left and top edges belong to the plate, the right edge does not: x = 98 hits, x = 98 +
    // 536 = 634 is already outside.
    EXPECT_TRUE (plate.hitTest (98, 359));
    EXPECT_FALSE (plate.hitTest (98 + 536, 359));
    // Asked of the parent, whose coordinates place the body at y = 52, so (50, 102) is the same
    // spot as (50, 50) in the plate above.
    auto* under = editor->getScreen().getParentComponent()->getComponentAt (juce::Point<int> (50, 102));
    EXPECT_EQ (under, &editor->getScreen());
}

// The switch shows one index for two parameters: 0 is off, 1 is 24-bit, 2 is 16-bit, and 3 is
// 16-bit with noise shaping on. When a choice changes both parameters, the noiseShaping gesture
// lies inside the dither gesture; when shaping keeps its value, it gets no gesture at all.
TEST_F (EditorTest, DitherSwitchDrivesTwoParametersAsOneUndoStep)
{
    struct Case
    {
        const char* name;
        int ditherBefore;
        bool shapingBefore;
        int shownBefore;
        int segment;
        int ditherAfter;
        bool shapingAfter;
        const char* gestures;
        int undoSteps;
    };

    const Case cases[] = {
        { "NS from OFF", 0, false, 0, 3, 2, true, "+dither +noiseShaping -noiseShaping -dither", 1 },
        { "16 from NS", 2, true, 3, 2, 2, false, "+dither +noiseShaping -noiseShaping -dither", 1 },
        // Noise shaping left on beside 24-bit shows 24; choosing 16 sets 16-bit and turns it off.
        { "16 from 24 with shaping on", 1, true, 1, 2, 2, false, "+dither +noiseShaping -noiseShaping -dither", 1 },
        { "24 from OFF", 0, false, 0, 1, 1, false, "+dither -dither", 1 },
        { "OFF from 16", 2, false, 2, 0, 0, false, "+dither -dither", 1 },
        // The segment already shown: nothing at all.
        { "NS again", 2, true, 3, 3, 2, true, "", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set ("dither", (float) c.ditherBefore);
        set ("noiseShaping", c.shapingBefore ? 1.0f : 0.0f);
        // The starting values are set before the editor and the recorder exist and the history is
        // then emptied, so the gestures and undo steps counted below come from the click alone.
        processor.undoManager().clearUndoHistory();

        auto editor = open();
        auto& dither = editor->getPlate().ditherSwitch;
        EXPECT_EQ (dither.getIndex(), c.shownBefore);

        GestureRecorder recorder (processor);
        // Aims at the middle of one of four equal segments. At a width of 75 px, segment 3 is
        // clicked at x = 3.5 x 75 / 4 = 65.6.
        velto::test::click (dither, { (c.segment + 0.5f) * dither.getWidth() / 4.0f, 10.0f });

        EXPECT_EQ ((int) real ("dither"), c.ditherAfter);
        EXPECT_EQ (real ("noiseShaping") >= 0.5f, c.shapingAfter);
        // Index 3 needs both 16-bit and shaping; in other states the index equals the dither
        // value. The last check after undo relies on the same rule: 24-bit with shaping on shows
        // 1, not 3.
        EXPECT_EQ (dither.getIndex(), c.ditherAfter == 2 && c.shapingAfter ? 3 : c.ditherAfter);
        EXPECT_EQ (recorder.joined(), juce::String (c.gestures));
        EXPECT_EQ (processor.undoManager().getUndoDescriptions().size(), c.undoSteps);

        // One undo brings both back, and the switch shows it.
        if (c.undoSteps == 1)
        {
            processor.undoManager().undo();
            EXPECT_EQ ((int) real ("dither"), c.ditherBefore);
            EXPECT_EQ (real ("noiseShaping") >= 0.5f, c.shapingBefore);
            EXPECT_EQ (dither.getIndex(), c.shownBefore);
        }
    }
}

// The key is consumed even though the index can't go below 0, and it makes an empty gesture. This
// differs from clicking the segment already shown, which opens none.
TEST_F (EditorTest, LeftOnOffStillOpensAndClosesOneDitherGesture)
{
    auto editor = open();
    auto& dither = editor->getPlate().ditherSwitch;
    GestureRecorder recorder (processor);
    EXPECT_TRUE (dither.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_EQ (recorder.joined(), "+dither -dither");
    EXPECT_EQ (real ("dither"), 0.0f);
}

TEST_F (EditorTest, SettingsMenuSwitchesTheLoudnessLineAndTheFinish)
{
    auto editor = open();
    auto& screen = editor->getScreen();

    for (bool expected : { false, true })
    {
        // Rebuilt on each pass because an item's tick is fixed when the menu is built. It shows
        // the state before the choice, hence the opposite of the expected result: ticked on the
        // first pass, then the line goes off.
        const auto menu = editor->getHeader().buildSettingsMenu();
        const auto* item = find (menu, "Short-term loudness line");
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (item->isTicked, ! expected);
        EXPECT_TRUE (pick (menu, "Short-term loudness line"));
        EXPECT_EQ (screen.isLoudnessLineShown(), expected);
        EXPECT_EQ ((bool) processor.apvts().state.getProperty ("loudnessLine"), expected);
    }

    EXPECT_EQ (editor->getFinish(), velto::onyx::Finish::purple);
    EXPECT_TRUE (pick (editor->getHeader().buildSettingsMenu(), "Black"));
    EXPECT_EQ (editor->getFinish(), velto::onyx::Finish::black);
    EXPECT_EQ (editor->getPlate().getFinish(), velto::onyx::Finish::black);

    // An action run after the editor has gone does nothing.
    const auto menu = editor->getHeader().buildSettingsMenu();
    editor.reset();
    // The item is still found and its action still runs, so pick returns true. The property was
    // left true by the loop above; had the action toggled it, the next check would read false.
    EXPECT_TRUE (pick (menu, "Short-term loudness line"));
    EXPECT_TRUE ((bool) processor.apvts().state.getProperty ("loudnessLine"));
}

TEST_F (EditorTest, OutputStripHoldsTheTruePeakAndAClickResetsIt)
{
    auto editor = open();
    auto& strip = editor->getOutputStrip();
    processor.loudnessMeter.truePeakMax.store (-1.2f);
    // The strip takes the meter's maximum over on a frame, so the stored value has to be in place
    // before this call.
    strip.onFrame (1.0);
    EXPECT_EQ (strip.getHeldDb(), -1.2f);

    velto::test::click (strip, { 30.0f, 200.0f });
    // The click is checked by the request flag alone, since no audio is processed here that could
    // act on it.
    EXPECT_TRUE (processor.loudnessMeter.truePeakResetRequested.load());
}

TEST_F (EditorTest, TheCeilingLabelAndHandleStayClearOfThePlateOverTheWholeRange)
{
    auto editor = open();
    auto& screen = editor->getScreen();
    const auto& core = screen.occluders;
    ASSERT_FALSE (core.isEmpty());
    // The opaque area may consist of several rectangles, so the highest top edge among them counts
    // as the plate's top.
    int plateTop = screen.getHeight();
    for (const auto& r : core)
        plateTop = std::min (plateTop, r.getY());

    const auto& range = processor.apvts().getParameter ("ceiling")->getNormalisableRange();
    int moved = 0;
    // Half-dB steps over the parameter's whole range; the small tolerance keeps the upper end in
    // the loop.
    for (float db = range.start; db <= range.end + 1.0e-3f; db += 0.5f)
    {
        SCOPED_TRACE (db);
        set ("ceiling", db);
        ASSERT_NEAR (screen.getCeilingDb(), db, 1.0e-3f);

        // The label with its text, and the handle with its ring.
        const auto label = screen.ceilingLabelArea();
        // The area is widened to 148 px to cover the text drawn in it, so a text reaching under
        // the plate is caught as well.
        const auto text = label.withWidth (148.0f);
        const auto handle = juce::Rectangle<float> (16.0f, 16.0f).withCentre (screen.handleCentre());
        for (const auto& r : core)
        {
            EXPECT_FALSE (text.intersects (r.toFloat())) << text.toString() << " under " << r.toString();
            EXPECT_FALSE (handle.intersects (r.toFloat())) << handle.toString() << " under " << r.toString();
        }
        EXPECT_TRUE (screen.getLocalBounds().toFloat().contains (text));
        EXPECT_TRUE (screen.getLocalBounds().toFloat().contains (handle));

        // Above its line where the plate leaves room, else just above the plate's edge.
        const auto natural = screen.yForDb (db) - 27.0f;
        // The natural place counts only if 4 px remain between the label and the plate. At -30 dB
        // the line lies at y = 420 and the label would start at 393, below the plate's upper bound
        // of 359, so it has to move up.
        if (natural + label.getHeight() + 4.0f <= (float) plateTop)
            EXPECT_EQ (label.getY(), natural);
        else
        {
            EXPECT_NEAR (label.getBottom(), (float) plateTop - 4.0f, 1.0e-3f);
            ++moved;
        }
    }
    // Proves that the second branch was reached; without it the test would also pass if the plate
    // never got in the label's way.
    EXPECT_GT (moved, 0);
}

TEST_F (EditorTest, ChoosingAFinishStoresItWithoutAnUndoStep)
{
    auto editor = open();
    auto& undo = processor.undoManager();

    // One edit in the history, and a gesture's transaction still open when the finish is chosen.
    velto::test::dragThrough (editor->getPlate().gainKnob, { 32, 50 }, { { 32, 46 }, { 32, 20 } });
    // copyState writes pending parameter values into the state tree, and the pumped messages let
    // deferred work finish, so the drag is in the history before the steps are counted.
    processor.apvts().copyState();
    velto::test::pumpMessages (30);
    const float dragged = real ("gain");
    ASSERT_TRUE (undo.canUndo());
    // From here a change made through the undo manager would start a new step. That makes a finish
    // stored with undo visible twice: as one more description and as an action in the current
    // transaction.
    undo.beginNewTransaction();
    const auto steps = undo.getUndoDescriptions().size();

    for (const auto& [item, finish] :
         { std::pair ("Black", velto::onyx::Finish::black), std::pair ("Purple", velto::onyx::Finish::purple) })
    {
        EXPECT_TRUE (pick (editor->getHeader().buildSettingsMenu(), item));
        EXPECT_EQ (editor->getFinish(), finish);
        EXPECT_EQ (undo.getUndoDescriptions().size(), steps) << item;
        EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), 0) << item;
    }

    // Undo takes back the edit, never the finish.
    EXPECT_TRUE (pick (editor->getHeader().buildSettingsMenu(), "Black"));
    undo.undo();
    EXPECT_NEAR (real ("gain"), 0.0f, 1e-4f);
    EXPECT_NE (dragged, 0.0f);
    EXPECT_EQ (editor->getFinish(), velto::onyx::Finish::black);
    // With the gain back at its start, a finish that counted as part of the preset would be the
    // remaining difference.
    EXPECT_FALSE (processor.presetManager().isModified());
}

TEST_F (EditorTest, PresetBrowserOpensWithItsFirstHeaderInView)
{
    auto editor = open();
    auto& presets = processor.presetManager();
    auto& header = editor->getHeader();
    const auto rows = presets.browse ({});
    ASSERT_EQ (rows.size(), 13u);

    // Rows 1, 3 and 6 fit below the "mastering" header; the last row needs the list scrolled.
    for (const int row : { 1, 3, 6, 12 })
    {
        // The row is a position in the list with headers included; loading and highlighting go by
        // the entry index stored in that row.
        SCOPED_TRACE (row);
        ASSERT_FALSE (rows[(size_t) row].isHeader);
        ASSERT_TRUE (presets.load (rows[(size_t) row].entryIndex));

        header.showPresetBrowser ({});
        auto* browser = header.getBrowser();
        ASSERT_NE (browser, nullptr);
        EXPECT_EQ (browser->getHighlighted(), rows[(size_t) row].entryIndex);

        auto& list = browser->getList();
        const auto shown = list.getRowPosition (row, true);
        EXPECT_TRUE (list.getLocalBounds().contains (shown)) << shown.toString();
        // Looks at the row under the list's first pixel. Up to row 6 the list stays unscrolled
        // with header 0 on top; for row 12 it moves by a single row, just enough to show the last
        // one.
        EXPECT_EQ (list.getRowContainingPosition (10, 1), row < 12 ? 0 : 1);

        header.showPresetBrowser ({}); // a second click closes it
        // Must hold before the next pass, since showPresetBrowser toggles: with a browser still
        // open, the next call would close it.
        ASSERT_EQ (header.getBrowser(), nullptr);
    }
}
} // namespace tamrick::test
