// The header bar: its layout, undo and redo after a knob drag, the A/B chips, the save and rename
// prompts with typed names, the settings menu and the preset field's name fitting.

#include "ShellFixture.h"

#include "velto/gui/shell/PresetBrowser.h"

namespace
{
using namespace velto;
using namespace velto::test;

using Header = ShellTest;

void typeAndConfirm (HeaderBar& header, const juce::String& text, int result = 1)
{
    auto* prompt = header.getPrompt();
    ASSERT_NE (prompt, nullptr);
    if (auto* field = prompt->getTextEditor ("text"))
        field->setText (text, false);
    prompt->exitModalState (result);
    pumpMessages (30);
}

juce::StringArray userPresetNames()
{
    juce::StringArray names;
    for (const auto& f : ShellTest::presetFolder().findChildFiles (juce::File::findFiles, false))
        names.add (f.getFileNameWithoutExtension());
    names.sort (false);
    return names;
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
    EXPECT_FALSE (h.undoButton.isEnabled() && p.undoManager.canUndo());

    dragThrough (e.knob, { 35, 50 }, { { 35, 46 }, { 35, 20 }, { 35, -64 } });
    p.apvts.copyState();
    pumpMessages (30);
    const float dragged = p.realValue ("gain");
    ASSERT_GT (dragged, 5.0f);
    ASSERT_TRUE (p.undoManager.canUndo());

    click (h.undoButton, { 14, 17 });
    pumpMessages (30);
    EXPECT_NEAR (p.realValue ("gain"), 0.0f, 1e-4);
    EXPECT_TRUE (p.undoManager.canRedo());

    click (h.redoButton, { 14, 17 });
    pumpMessages (30);
    EXPECT_NEAR (p.realValue ("gain"), dragged, 1e-4);

    // With nothing left to redo the button looks disabled and ignores clicks.
    click (h.redoButton, { 14, 17 });
    pumpMessages (30);
    EXPECT_NEAR (p.realValue ("gain"), dragged, 1e-4);
}

TEST_F (Header, ABChipsSwitchSlots)
{
    ShellProduct p;
    ShellEditor e (p);
    auto& h = e.getHeader();
    EXPECT_TRUE (h.aChip.isOn());

    click (h.bChip, { 15, 14 });
    EXPECT_EQ (p.abCompare.active.load(), 1);
    EXPECT_TRUE (h.bChip.isOn());
    EXPECT_FALSE (h.aChip.isOn());

    click (h.bChip, { 15, 14 }); // B again stays on B
    EXPECT_EQ (p.abCompare.active.load(), 1);
    EXPECT_TRUE (h.bChip.isOn());
}

/** An editor for the prompt tests; JUCE builds its alert windows only where there is a display. */
struct Prompts : ShellTest
{
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "the prompts need a display (tools/test.sh runs the tests under xvfb-run)";

        ShellTest::SetUp();
        product = std::make_unique<ShellProduct>();
        editor = std::make_unique<ShellEditor> (*product);
    }

    void TearDown() override
    {
        editor.reset();
        product.reset();
        ShellTest::TearDown();
    }

    std::unique_ptr<ShellProduct> product;
    std::unique_ptr<ShellEditor> editor;
};

TEST_F (Header, SavePromptWithTypedNames)
{
    if (! hasDisplay())
        GTEST_SKIP() << "the prompts need a display (tools/test.sh runs the tests under xvfb-run)";

    struct Case
    {
        const char* typed;
        int result;
        const char* savedAs; // empty: nothing saved
    };

    const Case cases[] = {
        { "  Bright Master  ", 1, "Bright Master" },
        { "Loud/Quiet:Mix?", 1, "LoudQuietMix" },
        { "   ", 1, "" },
        { "", 1, "" },
        { "Cancelled", 0, "" },
    };

    for (const auto& c : cases)
    {
        clean();
        ShellProduct p;
        ShellEditor e (p);
        auto& h = e.getHeader();

        h.showSaveDialog();
        ASSERT_NE (h.getPrompt(), nullptr);
        EXPECT_EQ (h.getPrompt()->getName(), "Save preset");
        EXPECT_EQ (h.getPrompt()->getTextEditor ("text")->getText(), "Default");
        typeAndConfirm (h, c.typed, c.result);

        EXPECT_EQ (h.getPrompt(), nullptr) << c.typed;
        EXPECT_EQ (userPresetNames().joinIntoString ("|"), c.savedAs) << c.typed;
        if (*c.savedAs != 0)
        {
            EXPECT_EQ (p.presetManager.getCurrentName(), c.savedAs);
        }
    }
}

TEST_F (Prompts, SavingOverAnotherUserPresetAsksFirst)
{
    auto& p = *product;
    auto& h = editor->getHeader();
    auto& presets = p.presetManager;

    ASSERT_TRUE (presets.saveUserPreset ("Keeper", {}));
    const auto keeper = presetFolder().getChildFile ("Keeper.veltopreset");
    const auto original = keeper.loadFileAsString();
    presets.loadInit();
    p.apvts.getParameter ("gain")->setValueNotifyingHost (0.9f);

    // Cancel at the question: the other preset stays as it was.
    h.showSaveDialog();
    typeAndConfirm (h, " Keeper ");
    ASSERT_NE (h.getPrompt(), nullptr);
    EXPECT_EQ (h.getPrompt()->getName(), "Replace preset");
    EXPECT_TRUE (h.getPromptMessage().contains ("\"Keeper\""));
    h.getPrompt()->exitModalState (0);
    pumpMessages (30);
    EXPECT_EQ (keeper.loadFileAsString(), original);
    EXPECT_EQ (presets.getCurrentName(), "Init");

    // Replace at the question: written and current.
    h.showSaveDialog();
    typeAndConfirm (h, "Keeper");
    h.getPrompt()->exitModalState (1);
    pumpMessages (30);
    EXPECT_NE (keeper.loadFileAsString(), original);
    EXPECT_EQ (presets.getCurrentName(), "Keeper");

    // Saving the current user preset again needs no question.
    p.apvts.getParameter ("gain")->setValueNotifyingHost (0.1f);
    h.showSaveDialog();
    typeAndConfirm (h, "Keeper");
    EXPECT_EQ (h.getPrompt(), nullptr);
    EXPECT_FALSE (presets.isModified());
}

TEST_F (Prompts, BrowserNamesAreRefusedWithAMessage)
{
    auto& p = *product;
    auto& h = editor->getHeader();

    for (const char* name : { "Default", "init", " DEFAULT ", "INIT" })
    {
        h.showSaveDialog();
        typeAndConfirm (h, name);
        ASSERT_NE (h.getPrompt(), nullptr) << name;
        EXPECT_TRUE (h.getPromptMessage().contains ("\"Default\" and \"Init\"")) << name;
        h.getPrompt()->exitModalState (1);
        pumpMessages (30);
        EXPECT_TRUE (userPresetNames().isEmpty()) << name;
        EXPECT_FALSE (p.presetManager.saveUserPreset (name, {})) << name;
    }

    ASSERT_TRUE (p.presetManager.saveUserPreset ("Mine", {}));
    const auto mine = presetFolder().getChildFile ("Mine.veltopreset");
    h.renameFile (mine, "default");
    ASSERT_NE (h.getPrompt(), nullptr);
    h.getPrompt()->exitModalState (1);
    pumpMessages (30);
    EXPECT_EQ (userPresetNames().joinIntoString ("|"), "Mine");
    EXPECT_FALSE (p.presetManager.renameUserPreset (p.presetManager.indexOfFile (mine), "Init"));
}

TEST_F (Prompts, RenamePromptRenamesTheFileItWasOpenedFor)
{
    auto& p = *product;
    auto& h = editor->getHeader();
    auto& presets = p.presetManager;

    ASSERT_TRUE (presets.saveUserPreset ("Alpha", {}));
    ASSERT_TRUE (presets.saveUserPreset ("Beta", {}));
    const int alpha = presets.indexOfFile (presetFolder().getChildFile ("Alpha.veltopreset"));
    ASSERT_TRUE (presets.load (alpha));

    h.showPresetBrowser ({});
    ASSERT_NE (h.getBrowser(), nullptr);
    const auto target = h.getBrowser()->captureTarget();
    h.getBrowser()->runAction (2, target);
    ASSERT_NE (h.getPrompt(), nullptr);
    EXPECT_EQ (h.getPrompt()->getName(), "Rename preset");
    EXPECT_EQ (h.getPrompt()->getTextEditor ("text")->getText(), "Alpha");

    // Meanwhile another instance adds a preset that sorts first: the index moves on.
    presetFolder().getChildFile ("Aardvark.veltopreset").replaceWithText (presetText ({ { "gain", 1.0 } }));
    presets.rescan();

    typeAndConfirm (h, "  Gamma ");
    EXPECT_EQ (userPresetNames().joinIntoString ("|"), "Aardvark|Beta|Gamma");

    // A file that has gone by the time of the confirmation is reported, not replaced by another.
    h.renameFile (presetFolder().getChildFile ("Gone.veltopreset"), "Delta");
    ASSERT_NE (h.getPrompt(), nullptr);
    EXPECT_TRUE (h.getPromptMessage().contains ("no longer"));
    h.getPrompt()->exitModalState (1);
    pumpMessages (30);
    EXPECT_EQ (userPresetNames().joinIntoString ("|"), "Aardvark|Beta|Gamma");
}

TEST_F (Header, SettingsMenuItemsAndTicks)
{
    ShellProduct p;
    ShellEditor e (p);
    auto& h = e.getHeader();
    h.extendSettingsMenu = [] (juce::PopupMenu& m) { m.addItem ("Product item", [] {}); };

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
    EXPECT_EQ (e.getWidth(), 1230);
    EXPECT_EQ (e.getHeight(), 900);

    p.apvts.getParameter ("gain")->setValueNotifyingHost (0.9f);
    ASSERT_TRUE (runMenuItem (h.buildSettingsMenu(), "Load Default preset"));
    EXPECT_NEAR (p.realValue ("gain"), 0.0f, 1e-4);
    EXPECT_EQ (p.presetManager.getCurrentName(), "Default");
}

TEST_F (Header, SkinMenuWithoutALock)
{
    Theme::lockedSkin().reset();
    ShellProduct p;
    ShellEditor e (p);
    auto& h = e.getHeader();
    Theme::lockedSkin().reset();

    auto lines = menuLines (h.buildSettingsMenu());
    EXPECT_TRUE (lines.contains ("Skin > Instrument (light) [x]"));
    EXPECT_TRUE (lines.contains ("Skin > Studio (dark)"));

    ASSERT_TRUE (runMenuItem (h.buildSettingsMenu(), "Studio (dark)"));
    EXPECT_EQ (Theme::get().skin, Skin::dark);
    lines = menuLines (h.buildSettingsMenu());
    EXPECT_TRUE (lines.contains ("Skin > Studio (dark) [x]"));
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

    p.apvts.getParameter ("mix")->setValueNotifyingHost (0.3f);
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
    EXPECT_EQ (HeaderBar::PresetField::fitName ("W", font, 2.0f), "W...");
    EXPECT_EQ (HeaderBar::PresetField::fitName ("Warm", font, 200.0f), "Warm");
}
} // namespace
