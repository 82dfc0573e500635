/*
 * Covers how a finish is read from the onyxFinish property of a ValueTree, shown as ticks in a
 * popup menu and written back when an item is chosen. The menu is never opened: colourItems digs
 * out the submenu's items, and the tests inspect them or call their actions directly.
 */
#include "velto/gui/onyx/Finish.h"

#include <gtest/gtest.h>

namespace
{
using namespace velto::onyx;

/** The items of the "Colour" submenu that addFinishMenu appends. */
std::vector<juce::PopupMenu::Item> colourItems (const juce::PopupMenu& menu)
{
    // Holds copies of the items, actions included. Without a matching submenu it stays empty, so
    // the tick test asserts the size before indexing.
    std::vector<juce::PopupMenu::Item> items;
    juce::PopupMenu::MenuItemIterator top (menu);
    while (top.next())
        if (top.getItem().text == "Colour" && top.getItem().subMenu != nullptr)
        {
            juce::PopupMenu::MenuItemIterator sub (*top.getItem().subMenu);
            while (sub.next())
                items.push_back (sub.getItem());
        }
    return items;
}

TEST (Finish, ReadsTheStoredProperty)
{
    // A missing property means purple, and so does 1, as a number or as text. Other values give
    // black, among them the unknown number 2 and the unreadable text "x".
    const struct
    {
        juce::var stored;
        Finish expected;
    } cases[] = { { {}, Finish::purple }, { 1, Finish::purple },   { 0, Finish::black },
                  { 2, Finish::black },   { "1", Finish::purple }, { "x", Finish::black } };

    for (const auto& c : cases)
    {
        juce::ValueTree state ("STATE");
        // A void entry stands for a property that was never set, which differs from storing an
        // empty value.
        if (! c.stored.isVoid())
            state.setProperty ("onyxFinish", c.stored, nullptr);
        EXPECT_EQ (finishOf (state), c.expected) << c.stored.toString();
    }
}

TEST (Finish, MenuTicksTheCurrentFinish)
{
    juce::ValueTree state ("STATE");
    // The rounds share one state, so the -1 round, which stores nothing, has to come first.
    for (auto [stored, ticked] : { std::pair { -1, "Purple" }, { 0, "Black" }, { 1, "Purple" } })
    {
        if (stored >= 0)
            state.setProperty ("onyxFinish", stored, nullptr);
        juce::PopupMenu menu;
        addFinishMenu (menu, state, {});
        const auto items = colourItems (menu);
        ASSERT_EQ (items.size(), 2u);
        EXPECT_EQ (items[0].text, "Purple");
        EXPECT_EQ (items[1].text, "Black");
        for (const auto& item : items)
        {
            EXPECT_TRUE (item.isEnabled);
            EXPECT_EQ (item.isTicked, item.text == ticked);
        }
    }
}

// That a chosen finish never enters the undo history is checked where an undo manager is in
// reach: on the limiter's editor (EditorTest.ChoosingAFinishStoresItWithoutAnUndoStep).
TEST (Finish, ChoosingAFinishStoresItAndCallsBack)
{
    juce::ValueTree state ("STATE");

    int calls = 0;
    juce::PopupMenu menu;
    addFinishMenu (menu, state, [&calls] { ++calls; });
    auto items = colourItems (menu);

    // Index 1 is Black, stored as the integer 0; Purple is stored as 1. The type is checked as
    // well, since a bool or a text would also convert to 0.
    items[1].action();
    EXPECT_TRUE (state.getProperty ("onyxFinish").isInt());
    EXPECT_EQ ((int) state.getProperty ("onyxFinish"), 0);
    EXPECT_EQ (calls, 1);

    items[0].action();
    EXPECT_EQ ((int) state.getProperty ("onyxFinish"), 1);
    EXPECT_EQ (calls, 2);

    // An empty callback is skipped.
    juce::PopupMenu quiet;
    addFinishMenu (quiet, state, {});
    colourItems (quiet)[1].action();
    EXPECT_EQ (finishOf (state), Finish::black);

    // The state holds black from the quiet menu, so reading 1 afterwards proves a real change.
    setFinish (state, Finish::purple);
    EXPECT_EQ ((int) state.getProperty ("onyxFinish"), 1);
}
} // namespace
