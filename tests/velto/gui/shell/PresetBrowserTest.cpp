// The preset browser: its layout, the keyboard and click tables, the actions menu, and the menu
// acting only on the preset it was opened for.

#include "ShellFixture.h"

#include "velto/gui/shell/PresetBrowser.h"

namespace
{
using namespace velto;
using namespace velto::test;

struct Browser : ShellTest
{
    // The base class empties the folders first, then the nine user presets are written before the
    // processor and browser are built, because no rescan is asked for here.
    void SetUp() override
    {
        ShellTest::SetUp();
        presetFolder().createDirectory();
        for (const char* name : { "Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel", "India" })
            presetFolder()
                .getChildFile (juce::String (name) + ".veltopreset")
                .replaceWithText (presetText ({ { "gain", 1.0 } }));

        processor = std::make_unique<ShellProduct>();
        browser = std::make_unique<PresetBrowser> (*processor, anchor);
        // The numbers in the Layout test follow from this size.
        browser->setSize (400, 430);
        // Closing is only counted; the browser itself stays, so a test can go on using it after a
        // close.
        browser->onClose = [this] { ++closed; };
    }

    void TearDown() override
    {
        // The browser refers to the processor, so it goes first. The base class deletes the preset
        // files once neither is left.
        browser.reset();
        processor.reset();
        ShellTest::TearDown();
    }

    // The caption of the highlighted entry, or "-" for none.
    juce::String highlightedName() const
    {
        // The highlight is an index into the manager's entries, not a row number, since the rows
        // include headers as well.
        const int e = browser->getHighlighted();
        return e < 0 ? juce::String ("-") : processor->presetManager().entries()[(size_t) e].name;
    }

    // The search box reports its text change asynchronously.
    void query (const juce::String& text)
    {
        browser->setQuery (text);
        pumpMessages (10);
    }

    // The key goes straight to the search box, so the tests need neither keyboard focus nor a
    // window.
    void press (int keyCode) { browser->getSearchBox().keyPressed (juce::KeyPress (keyCode)); }

    juce::Component anchor;
    std::unique_ptr<ShellProduct> processor;
    std::unique_ptr<PresetBrowser> browser;
    int closed = 0;
};

TEST_F (Browser, Layout)
{
    EXPECT_EQ (browser->getSearchBox().getBounds(), juce::Rectangle<int> (10, 10, 380, 32));
    // From top to bottom: a margin of 10, the search box to 42, a gap of 8, the list from 50 to
    // 384, a gap of 8, the keys from 392 to 420 and a margin of 10 make 430.
    EXPECT_EQ (browser->getList().getBounds(), juce::Rectangle<int> (10, 50, 380, 334));

    const char* labels[] = { "Default", "Init", "Revert", "Save...", "More..." };
    // Five keys share 380 pixels with four gaps of 6: 356 / 5 gives 71 whole pixels, so each
    // starts 77 after the one before, and the last ends at 389, one pixel short of the margin.
    const int xs[] = { 10, 87, 164, 241, 318 };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (browser->getKey (i).getBounds(), juce::Rectangle<int> (xs[i], 392, 71, 28)) << i;
        EXPECT_EQ (browser->getKey (i).label, labels[i]);
    }
}

TEST_F (Browser, KeyboardTable)
{
    struct Case
    {
        const char* query;
        juce::String start; // entry name to highlight first; "-" for none
        std::vector<int> keys;
        const char* expected;
    };

    using K = juce::KeyPress;
    // Preset rows in order: Mix (Warm, Slow), Factory (Gentle), User (Alpha ... India).
    const Case cases[] = {
        { "", "Warm", { K::downKey }, "Slow" },
        { "", "Warm", { K::upKey }, "Warm" },
        { "", "Warm", { K::pageDownKey }, "Foxtrot" },
        { "", "India", { K::downKey }, "India" },
        { "", "Warm", { K::downKey, K::downKey }, "Gentle" },
        { "", "Charlie", { K::pageUpKey }, "Warm" },
        { "", "Gentle", { K::pageUpKey }, "Warm" },
        { "", "Hotel", { K::pageDownKey }, "India" },
        { "ch", "Charlie", { K::upKey, K::downKey, K::downKey }, "Echo" },
        { "zzz", "-", { K::downKey, K::upKey, K::pageDownKey }, "-" },
    };

    // The browser is shared by the cases, so each one sets its own query and start before its
    // keys. The expected names show that the highlight stops at both ends and passes over headers:
    // two steps down from Warm reach Gentle, past the Factory header.
    for (const auto& c : cases)
    {
        query (c.query);
        if (c.start != "-")
        {
            // Walk down from the top until the start entry is highlighted.
            press (K::pageUpKey);
            // A page is eight presets, as Warm to Foxtrot in the table shows. India is eleven
            // below Warm, so one press would not reach the top from there.
            press (K::pageUpKey);
            // The limit exceeds the twelve presets, so a start entry that is not found ends in the
            // failed assertion below and not in an endless loop.
            for (int i = 0; i < 20 && highlightedName() != c.start; ++i)
                press (K::downKey);
            ASSERT_EQ (highlightedName(), c.start);
        }

        for (int key : c.keys)
            press (key);

        EXPECT_EQ (highlightedName(), c.expected) << c.query << " from " << c.start;
    }
}

TEST_F (Browser, ReturnLoadsTheHighlightAndCloses)
{
    // The query alone puts the highlight on the hit; no arrow key is needed before Return.
    query ("golf");
    press (juce::KeyPress::returnKey);
    EXPECT_EQ (processor->presetManager().getCurrentName(), "Golf");
    EXPECT_EQ (closed, 1);

    query ("nothing like it");
    EXPECT_EQ (browser->getHighlighted(), -1);
    // With nothing highlighted, Return loads nothing, so Golf stays current, but it still closes.
    press (juce::KeyPress::returnKey);
    EXPECT_EQ (processor->presetManager().getCurrentName(), "Golf");
    EXPECT_EQ (closed, 2);

    press (juce::KeyPress::escapeKey);
    EXPECT_EQ (closed, 3);
}

TEST_F (Browser, ClickZonesOfARow)
{
    auto& presets = processor->presetManager();
    query ("bravo");
    ASSERT_EQ (browser->getRows().size(), 2u); // a header and the hit
    const int entry = browser->getRows()[1].entryIndex;
    // The star zone is measured from the right edge of the row, so the width of the visible row is
    // used, not that of the list.
    const int w = browser->getList().getVisibleRowWidth();

    struct Case
    {
        int row, x;
        bool favourite;
        const char* current;
    };

    // The cases build on each other: the second sets the favourite, the third clears it, and the
    // name loaded by the fourth is still current in the fifth. The zone is the last 30 pixels, so
    // w - 30 is its first and w - 31 is just outside.
    const Case cases[] = {
        { 0, 40, false, "Default" },    // a header does nothing
        { 1, w - 30, true, "Default" }, // the star zone toggles the favourite
        { 1, w - 1, false, "Default" }, // and again
        { 1, w - 31, false, "Bravo" },  // anywhere else loads
        { 5, 40, false, "Bravo" },      // past the end
    };

    for (const auto& c : cases)
    {
        browser->listBoxItemClicked (c.row, mouseEvent (browser->getList(), { (float) c.x, 10.0f }));
        EXPECT_EQ (presets.isFavourite (entry), c.favourite) << c.row << "," << c.x;
        EXPECT_EQ (presets.getCurrentName(), c.current) << c.row << "," << c.x;
    }

    // Unlike Return, loading by a click leaves the browser open.
    EXPECT_EQ (closed, 0);
}

TEST_F (Browser, ActionsMenuItems)
{
    auto& presets = processor->presetManager();

    // No current preset: only the items 4 to 6 (5 only with a user Default).
    EXPECT_EQ (menuLines (browser->buildActionsMenu (browser->captureTarget())).joinIntoString ("|"),
               "Use current settings as Default|Show presets folder");

    // A factory preset can be a favourite but gets no Rename or Delete item. The Default saved
    // next is what brings in the Reset item.
    ASSERT_TRUE (presets.load (0)); // Warm, a factory preset
    ASSERT_TRUE (presets.saveCurrentAsDefault());
    EXPECT_EQ (
        menuLines (browser->buildActionsMenu (browser->captureTarget())).joinIntoString ("|"),
        "Add \"Warm\" to favourites|---|Use current settings as Default|Reset Default to Init|Show presets folder");

    // The target is captured anew for each menu, so the items follow the preset loaded just
    // before.
    ASSERT_TRUE (presets.load (presets.indexOfFile (presetFolder().getChildFile ("Echo.veltopreset"))));
    presets.setFavourite (presets.currentIndex(), true);
    EXPECT_EQ (menuLines (browser->buildActionsMenu (browser->captureTarget())).joinIntoString ("|"),
               "Remove \"Echo\" from favourites|Rename \"Echo\"...|Delete \"Echo\" (to Recycle Bin)|---|"
               "Use current settings as Default|Reset Default to Init|Show presets folder");
}

TEST_F (Browser, MenuActsOnThePresetItWasOpenedFor)
{
    auto& presets = processor->presetManager();
    const auto echo = presetFolder().getChildFile ("Echo.veltopreset");
    ASSERT_TRUE (presets.load (presets.indexOfFile (echo)));
    const auto target = browser->captureTarget();

    // Another instance adds a preset that sorts first while the menu is open.
    presetFolder().getChildFile ("Aaron.veltopreset").replaceWithText (presetText ({ { "gain", 2.0 } }));
    // Aaron pushes the user presets down by one, so Echo's old index now belongs to Delta. A
    // target kept as a bare index would delete Delta, which is why that file is checked too.
    presets.rescan();
    browser->runAction (3, target);
    EXPECT_FALSE (echo.exists());
    EXPECT_TRUE (presetFolder().getChildFile ("Aaron.veltopreset").exists());
    EXPECT_TRUE (presetFolder().getChildFile ("Delta.veltopreset").exists());

    // The preset is gone by the time the result arrives: nothing else is deleted.
    ASSERT_TRUE (presets.load (presets.indexOfFile (presetFolder().getChildFile ("Delta.veltopreset"))));
    const auto gone = browser->captureTarget();
    presetFolder().getChildFile ("Delta.veltopreset").deleteFile();
    presets.rescan();
    // Counted after Delta was removed by hand, so any further deletion by the two actions would
    // show.
    const auto before = presetFolder().findChildFiles (juce::File::findFiles, false).size();
    browser->runAction (3, gone);
    browser->runAction (1, gone);
    EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFiles, false).size(), before);
}

TEST_F (Browser, DefaultIsLoadedOnlyWhenItWasSaved)
{
    auto& presets = processor->presetManager();
    juce::StringArray messages;
    browser->onMessage = [&messages] (const juce::String& title, const juce::String&) { messages.add (title); };

    // A folder with something in it where the Default file would go makes the save fail.
    presets.getUserDefaultFile().getChildFile ("in the way").create();
    // This takes the normalised value from 0 to 1, so the real one is read back for the later
    // comparisons.
    processor->apvts().getParameter ("gain")->setValueNotifyingHost (0.8f);
    const float unsaved = processor->realValue ("gain");
    // Loading Gentle sets its own gain, so the edit is made again to leave Gentle current but
    // changed.
    presets.load (1);
    processor->apvts().getParameter ("gain")->setValueNotifyingHost (0.8f);

    browser->runAction (4, browser->captureTarget());
    // Loading the Default after a failed save would lose the edit. Instead the gain and the preset
    // name stay, and one message is shown.
    EXPECT_EQ (processor->realValue ("gain"), unsaved);
    EXPECT_EQ (presets.getCurrentName(), "Gentle");
    EXPECT_EQ (messages.size(), 1);

    presets.getUserDefaultFile().deleteRecursively();
    // With the obstacle gone the same action saves and then loads: the gain is the same, but it
    // now belongs to an unmodified Default, and no second message comes.
    browser->runAction (4, browser->captureTarget());
    EXPECT_EQ (processor->realValue ("gain"), unsaved);
    EXPECT_EQ (presets.getCurrentName(), "Default");
    EXPECT_FALSE (presets.isModified());
    EXPECT_EQ (messages.size(), 1);
}

TEST_F (Browser, RevertKeyFollowsTheEditedStateOnRebuild)
{
    // Key 2 is Revert, by the order in the Layout test.
    auto& revert = browser->getKey (2);
    EXPECT_FALSE (revert.enabled);

    processor->apvts().getParameter ("mix")->setValueNotifyingHost (0.2f);
    EXPECT_FALSE (revert.enabled); // not until the next rebuild
    // Changing the query rebuilds the browser, and this is when the key picks up the edited state.
    query ("a");
    EXPECT_TRUE (revert.enabled);

    click (revert, { 10, 10 });
    EXPECT_FALSE (processor->presetManager().isModified());
}

TEST_F (Browser, ClicksElsewhereInTheWindowClose)
{
    juce::Component window, elsewhere;
    window.addAndMakeVisible (anchor);
    window.addAndMakeVisible (*browser);
    window.addAndMakeVisible (elsewhere);

    // The events are handed to the browser directly, as if it had heard them from the other
    // component. The anchor and the browser's own children do not count as elsewhere.
    browser->mouseDown (mouseEvent (anchor, {}));
    browser->mouseDown (mouseEvent (browser->getList(), {}));
    EXPECT_EQ (closed, 0);

    // This component shares no parent with the browser, so a click on it belongs to another
    // window.
    juce::Component otherWindow;
    browser->mouseDown (mouseEvent (otherWindow, {}));
    EXPECT_EQ (closed, 0);

    browser->mouseDown (mouseEvent (elsewhere, {}));
    EXPECT_EQ (closed, 1);
}
} // namespace
