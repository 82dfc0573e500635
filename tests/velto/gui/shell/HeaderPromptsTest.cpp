// The header's save and rename prompts: typed names, names the browser keeps for itself, saving
// over and renaming onto another user preset, a file that has gone, and a current name far
// longer than any preset name.

#include "ShellFixture.h"

#include "support/Deadline.h"
#include "velto/gui/shell/PresetBrowser.h"
#include "velto/storage/PresetFolder.h"

namespace
{
using namespace velto;
using namespace velto::test;

using Header = ShellTest;

// Fills the prompt's text field, if it has one, and closes the prompt with a result: 1 confirms, 0
// cancels. The outcome is handled while the message loop runs, so what getPrompt() gives
// afterwards is a follow-up question or message, or null. A failed ASSERT leaves this helper but
// not the test that called it.
void typeAndConfirm (HeaderBar& header, const juce::String& text, int result = 1)
{
    auto* prompt = header.getPrompt();
    ASSERT_NE (prompt, nullptr);
    if (auto* field = prompt->getTextEditor ("text"))
        field->setText (text, false);
    prompt->exitModalState (result);
    pumpMessages (30);
}

// Reads the folder itself rather than the manager's list, so the tests see what is really on disk.
// Directory order is not defined; sorting, case-sensitively, lets them compare against one joined
// string.
juce::StringArray userPresetNames()
{
    juce::StringArray names;
    for (const auto& f : ShellTest::presetFolder().findChildFiles (juce::File::findFiles, false))
        names.add (f.getFileNameWithoutExtension());
    names.sort (false);
    return names;
}

/** An editor for the prompt tests; JUCE builds its alert windows only where there is a display. */
struct Prompts : ShellTest
{
    // GTEST_SKIP() returns from this method, so without a display the base setup is not run here
    // and product and editor stay null.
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
        // The editor was built on a reference to the product and has to go first. After a skipped
        // SetUp() both are null and the resets do nothing.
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

    // Outer spaces are trimmed, and the slash, colon and question mark are dropped, not replaced:
    // "Loud/Quiet:Mix?" becomes "LoudQuietMix". A blank name saves nothing and raises no message,
    // and result 0 discards even a good name.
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
            EXPECT_EQ (p.presetManager().getCurrentName(), c.savedAs);
        }
    }
}

TEST_F (Prompts, SavingOverAnotherUserPresetAsksFirst)
{
    auto& p = *product;
    auto& h = editor->getHeader();
    auto& presets = p.presetManager();

    ASSERT_TRUE (presets.saveUserPreset ("Keeper", {}));
    const auto keeper = presetFolder().getChildFile ("Keeper.veltopreset");
    const auto original = keeper.loadFileAsString();
    // Makes Init current in place of Keeper, as saving over the current preset asks nothing. The
    // gain changed next makes the state differ from the file, which lets the text comparisons
    // below tell a write from none.
    presets.loadInit();
    p.apvts().getParameter ("gain")->setValueNotifyingHost (0.9f);

    // Cancel at the question: the other preset stays as it was.
    h.showSaveDialog();
    // The padded name still meets the existing file, since it is trimmed before the comparison.
    // getPrompt() then returns the question that has taken the name prompt's place.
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
    p.apvts().getParameter ("gain")->setValueNotifyingHost (0.1f);
    h.showSaveDialog();
    typeAndConfirm (h, "Keeper");
    EXPECT_EQ (h.getPrompt(), nullptr);
    // No question came up, and an unmodified state shows that the new gain was saved rather than
    // silently dropped.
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
        // The manager refuses the name by itself too, so a caller that goes past the prompt cannot
        // create such a preset. The rename by index at the end of this test is held to the same
        // rule.
        EXPECT_FALSE (p.presetManager().saveUserPreset (name, {})) << name;
    }

    ASSERT_TRUE (p.presetManager().saveUserPreset ("Mine", {}));
    const auto mine = presetFolder().getChildFile ("Mine.veltopreset");
    h.renameFile (mine, "default");
    ASSERT_NE (h.getPrompt(), nullptr);
    h.getPrompt()->exitModalState (1);
    pumpMessages (30);
    EXPECT_EQ (userPresetNames().joinIntoString ("|"), "Mine");
    EXPECT_FALSE (p.presetManager().renameUserPreset (p.presetManager().indexOfFile (mine), "Init"));
}

TEST_F (Prompts, RenamePromptRenamesTheFileItWasOpenedFor)
{
    auto& p = *product;
    auto& h = editor->getHeader();
    auto& presets = p.presetManager();

    ASSERT_TRUE (presets.saveUserPreset ("Alpha", {}));
    ASSERT_TRUE (presets.saveUserPreset ("Beta", {}));
    const int alpha = presets.indexOfFile (presetFolder().getChildFile ("Alpha.veltopreset"));
    ASSERT_TRUE (presets.load (alpha));

    h.showPresetBrowser ({});
    ASSERT_NE (h.getBrowser(), nullptr);
    // The target is taken while Alpha is current, and action 2 opens the rename prompt for it,
    // with Alpha's name already in the field.
    const auto target = h.getBrowser()->captureTarget();
    h.getBrowser()->runAction (2, target);
    ASSERT_NE (h.getPrompt(), nullptr);
    EXPECT_EQ (h.getPrompt()->getName(), "Rename preset");
    EXPECT_EQ (h.getPrompt()->getTextEditor ("text")->getText(), "Alpha");

    // Meanwhile another instance adds a preset that sorts first: the index moves on.
    presetFolder().getChildFile ("Aardvark.veltopreset").replaceWithText (presetText ({ { "gain", 1.0 } }));
    presets.rescan();

    // The order is now Aardvark, Alpha, Beta, so Alpha's old place in the list belongs to
    // Aardvark. Had the prompt kept the index, Aardvark would be renamed and the folder would read
    // Alpha, Beta, Gamma. It has to hold on to the file instead.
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

TEST_F (Prompts, RenamingOntoAnotherPresetSaysWhyAndChangesNothing)
{
    auto& p = *product;
    auto& h = editor->getHeader();
    auto& presets = p.presetManager();

    ASSERT_TRUE (presets.saveUserPreset ("Beta", {}));
    // Makes the two files differ, so that Beta overwritten by Alpha would show in its text. Alpha
    // is saved last and is thus the current preset, the one the browser's target refers to.
    p.apvts().getParameter ("gain")->setValueNotifyingHost (0.9f);
    ASSERT_TRUE (presets.saveUserPreset ("Alpha", {}));
    const auto alpha = presetFolder().getChildFile ("Alpha.veltopreset");
    const auto beta = presetFolder().getChildFile ("Beta.veltopreset");
    const auto betaText = beta.loadFileAsString();

    // Through the browser's rename prompt, with a typed name and one that becomes that name.
    for (const char* typed : { "Beta", " Beta ", "Be/ta" })
    {
        h.showPresetBrowser ({});
        ASSERT_NE (h.getBrowser(), nullptr);
        h.getBrowser()->runAction (2, h.getBrowser()->captureTarget());
        pumpMessages (10);
        typeAndConfirm (h, typed);

        ASSERT_NE (h.getPrompt(), nullptr) << typed;
        EXPECT_EQ (h.getPrompt()->getName(), "Rename preset");
        // The message quotes the name as it would be stored: "Be/ta" loses its slash and collides
        // with Beta as well.
        EXPECT_TRUE (h.getPromptMessage().contains ("\"Beta\" already exists")) << h.getPromptMessage();
        h.getPrompt()->exitModalState (1);
        pumpMessages (30);

        EXPECT_EQ (userPresetNames().joinIntoString ("|"), "Alpha|Beta") << typed;
        EXPECT_EQ (beta.loadFileAsString(), betaText) << typed;
        EXPECT_EQ (presets.getCurrentName(), "Alpha") << typed;
    }

    // Its own name renames nothing and needs no word.
    h.renameFile (alpha, "Alpha");
    EXPECT_EQ (h.getPrompt(), nullptr);
    EXPECT_EQ (userPresetNames().joinIntoString ("|"), "Alpha|Beta");

    // A free name still renames.
    h.renameFile (alpha, "Gamma");
    EXPECT_EQ (h.getPrompt(), nullptr);
    EXPECT_EQ (userPresetNames().joinIntoString ("|"), "Beta|Gamma");
    EXPECT_EQ (presets.getCurrentName(), "Gamma");
}

/** 100,000 characters of words and spaces, as a host state may name the current preset. */
juce::String wordsAndSpaces (int length)
{
    const char* const words[] = { "warm",   "glue",  "for",    "the",   "late", "evening", "mix",      "bus",
                                  "second", "verse", "master", "tape",  "air",  "on",      "drums",    "bright",
                                  "and",    "wide",  "vocal",  "final", "cut",  "loud",    "streaming" };
    juce::Random random (1234);
    std::string text;

    while ((int) text.size() < length)
        text.append (words[random.nextInt ((int) std::size (words))]).append (" ");

    // The loop can overshoot within its last word, and this cuts the text to the exact length, so
    // it may end in the middle of a word or with a space. The words are plain ASCII, so bytes and
    // characters count alike.
    text.resize ((size_t) length);
    return juce::String (text);
}

/** The editor in a real window, with a current name that came in with a host state. */
struct PromptsOnScreen : Prompts
{
    void SetUp() override
    {
        Prompts::SetUp();
        // A skip in the base SetUp() returns from that method alone, and this one goes on. Without
        // the check the null editor would be used below.
        if (IsSkipped())
            return;

        // The window gives the editor a peer, through which click() and press() send their events,
        // and lets the prompt's text field take the keyboard focus.
        editor->addToDesktop (0);
        editor->setVisible (true);
        pumpMessages (100);
    }

    void TearDown() override
    {
        // The window goes before the base class destroys the editor. The null check covers a
        // skipped test, for which TearDown() still runs.
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();
        Prompts::TearDown();
    }

    // Takes the product's own saved state, changes the one attribute and restores it. The name
    // thereby goes past the trimming and the length limit that a typed name meets.
    void restoreNamed (const juce::String& name)
    {
        juce::MemoryBlock block;
        product->getStateInformation (block);
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        ASSERT_NE (xml, nullptr);
        xml->setAttribute ("presetName", name);
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        product->setStateInformation (block.getData(), (int) block.getSize());
        pumpMessages (30);
    }

    // Hides the free click() used in other tests and goes through the window's peer, so JUCE
    // itself finds the component at that point and applies focus and modality. The second event is
    // the release: no button held, same spot, 10 ms later.
    void click (juce::Component& target)
    {
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = editor->getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        const auto time = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 1.0f, 0.0f, time + 10);
        pumpMessages (30);
    }

    void press (const juce::KeyPress& key)
    {
        editor->getPeer()->handleKeyPress (key);
        pumpMessages (10);
    }

    void type (const juce::String& text)
    {
        for (auto c : text)
            press (juce::KeyPress ((int) c, {}, c));
    }
};

// A name from a host state can be any length, but none the prompts start with or take is longer
// than a preset name can be: opening, typing, pasting and closing stay quick. Words and spaces,
// as a run of one letter does not make the text field slow.
TEST_F (PromptsOnScreen, CurrentNameOfAnyLengthOpensTypesAndCloses)
{
    auto& presets = product->presetManager();
    auto& h = editor->getHeader();
    ASSERT_TRUE (presets.saveUserPreset ("Alpha", {}));
    const int alpha = presets.indexOfFile (presetFolder().getChildFile ("Alpha.veltopreset"));
    ASSERT_GE (alpha, 0);

    const auto name = wordsAndSpaces (100000);
    const auto cut = PresetFolder::shortenedName (name);
    ASSERT_TRUE (name.startsWith (cut));
    // The cut need not use the full length: a result up to 11 characters short of the longest name
    // passes, as it must not end with a space.
    ASSERT_GT (cut.length(), PresetFolder::maxNameLength - 12);
    ASSERT_LE (cut.length(), PresetFolder::maxNameLength);
    EXPECT_EQ (cut, cut.trim());

    struct Case
    {
        const char* what;
        bool rename;
        bool escape; // else the Cancel button
    };

    const Case cases[] = {
        { "save, Escape", false, true },
        { "save, Cancel", false, false },
        { "rename, Escape", true, true },
        { "rename, Cancel", true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        restoreNamed (name);
        ASSERT_TRUE (presets.getCurrentName() == name);
        // Lives to the end of this round, so opening, typing, pasting and closing share one limit.
        // It starts after the restore, which is not what is being timed.
        const ScopedDeadline deadline (30.0, c.what);

        if (c.rename)
        {
            h.showPresetBrowser ({});
            ASSERT_NE (h.getBrowser(), nullptr);
            // Calls the browser's rename hook directly with Alpha's index. The field is still
            // expected to start with the shortened current name, as in the save cases.
            h.getBrowser()->onRename (alpha);
        }
        else
        {
            click (h.saveButton);
        }

        pumpMessages (100);
        auto* prompt = h.getPrompt();
        ASSERT_NE (prompt, nullptr);
        EXPECT_EQ (prompt->getName(), c.rename ? "Rename preset" : "Save preset");
        auto* field = prompt->getTextEditor ("text");
        ASSERT_NE (field, nullptr);
        // Compared whole but reported by length: a failure would print the name.
        EXPECT_TRUE (field->getText() == cut) << field->getText().length() << " characters";
        // Keys sent through the peer go to the focused component; without the focus the typing
        // below would miss the field.
        ASSERT_TRUE (field->hasKeyboardFocus (false));

        // Typing replaces the selected name; a paste or more typing stops at the longest name.
        type ("Tape air");
        EXPECT_EQ (field->getText(), "Tape air");
        juce::SystemClipboard::copyTextToClipboard (name);
        press (juce::KeyPress ('v', juce::ModifierKeys::ctrlModifier, 0));
        // "Tape air" is 8 characters, so the paste has room for maxNameLength - 8 and the rest of
        // the 100,000 is cut off. The field is then full, and the five characters of " more"
        // change nothing.
        EXPECT_TRUE (field->getText() == "Tape air" + name.substring (0, PresetFolder::maxNameLength - 8))
            << field->getText().length() << " characters";
        type (" more");
        EXPECT_EQ (field->getText().length(), PresetFolder::maxNameLength);

        if (c.escape)
        {
            press (juce::KeyPress (juce::KeyPress::escapeKey));
        }
        else
        {
            juce::Component* cancel = nullptr;
            for (auto* child : prompt->getChildren())
                if (auto* button = dynamic_cast<juce::Button*> (child);
                    button != nullptr && button->getButtonText() == "Cancel")
                    cancel = button;
            ASSERT_NE (cancel, nullptr);
            click (*cancel);
        }

        pumpMessages (30);
        EXPECT_EQ (h.getPrompt(), nullptr);
        EXPECT_EQ (userPresetNames().joinIntoString ("|"), "Alpha");
        // Closing without confirming must leave the restored name whole: the shortening applies to
        // what the prompt shows, not to the current name.
        EXPECT_TRUE (presets.getCurrentName() == name);

        // The call that opens the browser serves here to close one left open by a rename case, so
        // that the next case starts without it.
        if (h.getBrowser() != nullptr)
            h.showPresetBrowser ({});
        pumpMessages (30);
    }
}
} // namespace
