// The header bar: its layout, undo and redo after a knob drag, the A/B chips, the settings menu
// and the preset field's name fitting (the prompts are HeaderPromptsTest).

#include "ShellFixture.h"

#include "velto/gui/onyx/PainterHelpers.h"
#include "velto/gui/shell/PresetBrowser.h"

#include "support/ThreadCpuTime.h"

#include <iostream>

namespace
{
using namespace velto;
using namespace velto::test;

using Header = ShellTest;

/** A preset name of any length, made of words. */
juce::String nameOfLength (int length)
{
    const juce::String words ("Streaming Safe master, bright and wide ");
    // The 39-character phrase is repeated once more than the whole-number quotient and then cut: a
    // length of 100 gives 100 / 39 + 1 = 3 copies, 117 characters, cut to 100. The extra copy
    // makes up for the remainder lost in the division, and a length of 0 gives an empty name.
    return juce::String::repeatedString (words, length / words.length() + 1).substring (0, length);
}

TEST_F (Header, LayoutAt820UnderOnyx)
{
    ShellProduct p;
    ShellEditor e (p);
    auto& h = e.getHeader();

    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { &h.settingsButton, { 778, 8, 30, 34 } }, { &h.copyButton, { 738, 8, 28, 34 } },
        { &h.bChip, { 704, 11, 30, 28 } },         { &h.aChip, { 670, 11, 30, 28 } },
        { &h.redoButton, { 626, 8, 28, 34 } },     { &h.undoButton, { 596, 8, 28, 34 } },
        { &h.prevButton, { 245, 8, 28, 34 } },     { h.presetField.get(), { 277, 8, 238, 34 } },
        { &h.nextButton, { 519, 8, 28, 34 } },     { &h.saveButton, { 547, 8, 28, 34 } },
    };

    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getTitle();

    EXPECT_EQ (h.clusterBounds(), juce::Rectangle<int> (245, 8, 330, 34));

    // The instrument skin's narrower header: the cluster moves left of undo instead of under it.
    Theme::lockedSkin() = Skin::instrument;
    e.applySkin (Skin::instrument);
    ASSERT_EQ (h.getWidth(), 768);
    EXPECT_EQ (h.undoButton.getBounds(), juce::Rectangle<int> (524, 8, 28, 34));
    // Centred in 768 px, the 330 px cluster would span 219 to 549 and run under the undo button at
    // 524. It ends at 508 instead, 16 px short of that button, and keeps its width.
    EXPECT_EQ (h.clusterBounds(), juce::Rectangle<int> (178, 8, 330, 34));
    for (auto* c : std::initializer_list<juce::Component*> { &h.undoButton, &h.redoButton, &h.aChip })
        EXPECT_FALSE (c->getBounds().intersects (h.clusterBounds())) << c->getTitle();

    // Narrower than the brand area: every right-hand control gets width 0.
    h.setSize (250, 52);
    for (auto* c : std::initializer_list<juce::Component*> { &h.settingsButton, &h.copyButton, &h.bChip, &h.aChip,
                                                             &h.redoButton, &h.undoButton })
        EXPECT_EQ (c->getWidth(), 0) << c->getTitle();
}

TEST_F (Header, KnobDragThenUndoAndRedoButtons)
{
    ShellProduct p;
    ShellEditor e (p);
    auto& h = e.getHeader();

    // Counts the clicks that reach each button's action.
    int undos = 0, redos = 0;
    // The init-capture copies the installed action before the assignment replaces it, so the
    // wrapper counts the click and then runs the header's own undo. A bare counter would leave the
    // click without effect on the parameters.
    h.undoButton.onClick = [&undos, undo = h.undoButton.onClick] {
        ++undos;
        undo();
    };
    h.redoButton.onClick = [&redos, redo = h.redoButton.onClick] {
        ++redos;
        redo();
    };
    const auto looks = [&h] { return std::pair (h.undoButton.hasEnabledLook(), h.redoButton.hasEnabledLook()); };
    const auto press = [] (IconButton& button) {
        click (button, { 14, 17 });
        pumpMessages (30);
    };

    // Nothing to undo or redo: both buttons look disabled and ignore clicks.
    EXPECT_EQ (looks(), std::pair (false, false));
    press (h.undoButton);
    press (h.redoButton);
    EXPECT_EQ (undos + redos, 0);

    // The pointer goes up 114 px, from y = 50 to y = -64, and leaves the knob through its top
    // edge. The three moves are one gesture, which the single undo click below must take back
    // whole.
    dragThrough (e.knob, { 35, 50 }, { { 35, 46 }, { 35, 20 }, { 35, -64 } });
    // Called for its side effect, as the returned copy is dropped: copyState() writes pending
    // parameter values into the state tree, where the undo manager sees them, without waiting for
    // JUCE's timer to do so.
    p.apvts().copyState();
    pumpMessages (30);
    const float dragged = p.realValue ("gain");
    ASSERT_GT (dragged, 5.0f);
    EXPECT_EQ (looks(), std::pair (true, false));

    press (h.undoButton);
    EXPECT_EQ (undos, 1);
    EXPECT_NEAR (p.realValue ("gain"), 0.0f, 1e-4);
    EXPECT_EQ (looks(), std::pair (false, true));

    press (h.redoButton);
    EXPECT_EQ (redos, 1);
    EXPECT_NEAR (p.realValue ("gain"), dragged, 1e-4);
    EXPECT_EQ (looks(), std::pair (true, false));

    // With nothing left to redo the click does not reach the action.
    press (h.redoButton);
    EXPECT_EQ (redos, 1);
    EXPECT_NEAR (p.realValue ("gain"), dragged, 1e-4);
}

TEST_F (Header, ABChipsSwitchSlots)
{
    ShellProduct p;
    ShellEditor e (p);
    auto& h = e.getHeader();
    EXPECT_TRUE (h.aChip.isOn());

    click (h.bChip, { 15, 14 });
    EXPECT_EQ (p.abCompare().active(), 1);
    EXPECT_TRUE (h.bChip.isOn());
    EXPECT_FALSE (h.aChip.isOn());

    click (h.bChip, { 15, 14 }); // B again stays on B
    EXPECT_EQ (p.abCompare().active(), 1);
    EXPECT_TRUE (h.bChip.isOn());
}

TEST_F (Header, SettingsMenuItemsAndTicks)
{
    ShellProduct p;
    ShellEditor e (p);
    auto& h = e.getHeader();
    h.extendSettingsMenu = [] (juce::PopupMenu& m) { m.addItem ("Product item", [] {}); };

    // 1.24 is no menu entry but lies 0.01 from 125%, near enough for that entry to carry the tick.
    // The 1.28 tried further down is 0.03 away and leaves it unticked, so the tolerance lies
    // between these two.
    p.setUiScale (1.24f);
    const juce::StringArray expected { "# Limiter  v1.0.12",
                                       "Interface size",
                                       "Interface size > 75%",
                                       "Interface size > 100%",
                                       "Interface size > 125% [x]",
                                       "Interface size > 150%",
                                       "Interface size > 175%",
                                       "Interface size > 200%",
                                       "Product item",
                                       "Load Default preset" };
    EXPECT_EQ (menuLines (h.buildSettingsMenu()).joinIntoString ("\n"), expected.joinIntoString ("\n"));

    p.setUiScale (1.28f);
    EXPECT_FALSE (menuLines (h.buildSettingsMenu()).contains ("Interface size > 125% [x]"));

    ASSERT_TRUE (runMenuItem (h.buildSettingsMenu(), "150%"));
    // 150% of the editor's 820 by 600 px: 820 * 1.5 = 1230 and 600 * 1.5 = 900.
    EXPECT_EQ (e.getWidth(), 1230);
    EXPECT_EQ (e.getHeight(), 900);

    // Moves gain off its default first, since the 0 checked after the menu item has run would
    // otherwise hold without a load.
    p.apvts().getParameter ("gain")->setValueNotifyingHost (0.9f);
    ASSERT_TRUE (runMenuItem (h.buildSettingsMenu(), "Load Default preset"));
    EXPECT_NEAR (p.realValue ("gain"), 0.0f, 1e-4);
    EXPECT_EQ (p.presetManager().getCurrentName(), "Default");
}

TEST_F (Header, SkinMenuWithoutALock)
{
    Theme::lockedSkin().reset();
    ShellProduct p;
    ShellEditor e (p);
    auto& h = e.getHeader();
    // Cleared again after the product and editor are built, so that a lock set while building them
    // does not reach the menu.
    Theme::lockedSkin().reset();

    auto lines = menuLines (h.buildSettingsMenu());
    EXPECT_TRUE (lines.contains ("Skin > Instrument (light) [x]"));
    EXPECT_TRUE (lines.contains ("Skin > Studio (dark)"));

    ASSERT_TRUE (runMenuItem (h.buildSettingsMenu(), "Studio (dark)"));
    EXPECT_EQ (Theme::get().skin, Skin::dark);
    lines = menuLines (h.buildSettingsMenu());
    EXPECT_TRUE (lines.contains ("Skin > Studio (dark) [x]"));
    // The dark skin gives the header the editor's full width. The instrument skin insets it by 26
    // px on both sides and 14 px from the top, hence 820 - 2 * 26 = 768 after switching back.
    EXPECT_EQ (h.getBounds(), juce::Rectangle<int> (0, 0, 820, 52));
    ASSERT_TRUE (runMenuItem (h.buildSettingsMenu(), "Instrument (light)"));
    EXPECT_EQ (h.getBounds(), juce::Rectangle<int> (26, 14, 768, 52));
}

TEST_F (Header, EditedMarkFollowsHostChangesWithin250ms)
{
    ShellProduct p;
    ShellEditor e (p);
    auto& h = e.getHeader();
    EXPECT_FALSE (h.presetField->edited);

    // The value arrives as a host would send it, past the header's own controls, so the header has
    // to notice it for itself. The 300 ms of message loop leave 50 ms beyond the promised 250.
    p.apvts().getParameter ("mix")->setValueNotifyingHost (0.3f);
    pumpMessages (300);
    EXPECT_TRUE (h.presetField->edited);
}

TEST_F (Header, PresetFieldTogglesTheBrowserAtItsPlace)
{
    ShellProduct p;
    ShellEditor e (p);
    auto& h = e.getHeader();

    h.presetField->mouseDown (mouseEvent (*h.presetField, { 10, 10 }));
    ASSERT_NE (h.getBrowser(), nullptr);
    // 400 px wide from x = 210, the browser is centred on 410, the middle of the button cluster
    // rather than of the field alone. As a child of the editor's content it can hang below the 52
    // px header without being clipped by it.
    EXPECT_EQ (h.getBrowser()->getBounds(), juce::Rectangle<int> (210, 48, 400, 430));
    EXPECT_EQ (h.getBrowser()->getParentComponent(), &e.getContent());

    h.presetField->mouseDown (mouseEvent (*h.presetField, { 10, 10 }));
    EXPECT_EQ (h.getBrowser(), nullptr);
}

TEST_F (Header, OnyxLogoIsDrawnAtFullStrength)
{
    ShellProduct p;
    ShellEditor e (p);
    auto& h = e.getHeader();
    const auto image = h.createComponentSnapshot (h.getLocalBounds(), true, 2.0f);

    // The logo's light strokes in the first 46 px of the brand area, not a faint trace of them.
    float brightest = 0.0f;
    for (int y = 16; y < 84; ++y)
        for (int x = 24; x < 116; ++x)
            brightest = juce::jmax (brightest, image.getPixelAt (x, y).getBrightness());

    EXPECT_GT (brightest, 0.8f);
}

TEST_F (Header, DisplayNameAndNameFitting)
{
    EXPECT_EQ (HeaderBar::displayName ("Tamrick"), "Limiter");
    EXPECT_EQ (HeaderBar::displayName ("tamrick"), "tamrick");
    EXPECT_EQ (HeaderBar::displayName ("Other"), "Other");

    const auto font = Theme::font (14.0f, Medium);
    const juce::String longName ("A preset name of forty characters, long.");
    ASSERT_EQ (longName.length(), 40);
    const auto cut = HeaderBar::PresetField::fitName (longName, font, 150.0f);
    EXPECT_TRUE (cut.endsWith ("...")) << cut;
    EXPECT_LT (cut.length(), 40);
    // One character survives however small the room: "W..." is wider than 2 px and is returned
    // even so.
    EXPECT_EQ (HeaderBar::PresetField::fitName ("W", font, 2.0f), "W...");
    EXPECT_EQ (HeaderBar::PresetField::fitName ("Warm", font, 200.0f), "Warm");
}

TEST_F (Header, NameFittingMeasuresOnlyWhatTheRoomCanShow)
{
    const auto font = Theme::font (14.0f, Medium);
    const auto width = [&font] (const juce::String& t) { return onyx::detail::textWidth (font, t); };

    // The field's rule as stated: drop one character at a time from the end while it is too wide.
    const auto byDropping = [&width] (const juce::String& name, float room) {
        // The whole name is tested with its width rounded up, the shortened one with the exact
        // width of the text and its dots. The loop stops at one character, and spaces left at the
        // cut go before the dots are joined, so a cut after "Safe " gives "Safe...".
        if (std::ceil (width (name)) <= room)
            return name;
        auto cut = name;
        while (cut.length() >= 2 && width (cut + "...") > room)
            cut = cut.dropLastCharacters (1);
        return cut.trimEnd() + "...";
    };

    // At -4 even the empty name does not fit and becomes "...". At 2 a longer name comes down to
    // one character and the dots. Lengths up to 120 run just past three copies of the 39-character
    // phrase, so cuts fall at varied places in it.
    for (int length = 0; length <= 120; ++length)
        for (const float room : { -4.0f, 2.0f, 60.0f, 190.0f })
            EXPECT_EQ (HeaderBar::PresetField::fitName (nameOfLength (length), font, room),
                       byDropping (nameOfLength (length), room))
                << length << " in " << room;

    // What is measured does not grow with the name, even for characters without width.
    int atHundred = 0;
    for (const int length : { 100, 1000, 10000, 100000 })
    {
        int measured = 0, measuredWithoutWidth = 0;
        const auto shown = HeaderBar::PresetField::fitName (nameOfLength (length), 190.0f, [&] (const juce::String& t) {
            measured += t.length();
            return width (t);
        });
        // With a width of 0 for everything the room does not fill up, and width cannot stop the
        // measuring. The limit of 16 * 1024 = 16,384 characters fails if the 100,000-character
        // name is measured whole even once.
        HeaderBar::PresetField::fitName (nameOfLength (length), 190.0f, [&] (const juce::String& t) {
            measuredWithoutWidth += t.length();
            return 0.0f;
        });

        // The length 100 must stay first in the list: it sets the limit that the longer names are
        // held to, and until it has run the limit is 0.
        atHundred = length == 100 ? measured : atHundred;
        EXPECT_LE (measured, atHundred) << length;
        EXPECT_LE (measuredWithoutWidth, 16 * 1024) << length;
        EXPECT_LE (width (shown), 190.0f) << length;
    }
}

TEST_F (Header, ALongPresetNamePaintsWellUnderAFrame)
{
    ShellProduct p;
    ShellEditor e (p);
    auto& header = e.getHeader();

    // The thread's CPU time of a hundred paints at twice the size (tens of milliseconds), the best
    // of three taken in turns, for names from one character to 100,000: other work on the machine
    // counts in none.
    const int lengths[] = { 1, 100, 5000, 100000 };
    double best[] = { 1.0e9, 1.0e9, 1.0e9, 1.0e9 };

    for (int run = 0; run < 3; ++run)
        for (size_t i = 0; i < std::size (lengths); ++i)
        {
            // A host state may bring any name.
            p.apvts().state.setProperty ("presetName", nameOfLength (lengths[i]), nullptr);
            header.refresh();
            ASSERT_EQ (header.presetField->text.length(), lengths[i]);

            best[i] = juce::jmin (best[i],
                                  velto::test::threadCpuMilliseconds ([&] {
                                      for (int paint = 0; paint < 100; ++paint)
                                          header.createComponentSnapshot (header.getLocalBounds(), true, 2.0f);
                                  }) / 100.0);
        }

    for (size_t i = 1; i < std::size (lengths); ++i)
    {
        std::cout << lengths[i] << " characters: " << best[i] << " ms a paint, one character " << best[0] << " ms\n";
        // Two limits apply. The ratio catches a cost that grows with the name, whatever the
        // machine's speed; the 16 ms keep within a frame at 60 Hz (1000 / 60 = 16.7). With one
        // character at 6 ms the ratio would allow 18, so the second limit is then the stricter.
        EXPECT_LT (best[i], 3.0 * best[0]) << lengths[i] << " characters";
        EXPECT_LT (best[i], 16.0) << lengths[i] << " characters";
    }
}
} // namespace
