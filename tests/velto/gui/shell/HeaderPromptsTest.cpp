// The header's save and rename prompts: typed names, names the browser keeps for itself, saving
// over and renaming onto another user preset, and a file that has gone.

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
    presets.loadInit();
    p.apvts().getParameter ("gain")->setValueNotifyingHost (0.9f);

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
    p.apvts().getParameter ("gain")->setValueNotifyingHost (0.1f);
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

TEST_F (Prompts, RenamingOntoAnotherPresetSaysWhyAndChangesNothing)
{
    auto& p = *product;
    auto& h = editor->getHeader();
    auto& presets = p.presetManager();

    ASSERT_TRUE (presets.saveUserPreset ("Beta", {}));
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
} // namespace
