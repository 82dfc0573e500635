/*
 * Checks a switch that picks one of four ranges, 6, 12, 24 and 48 dB, by keys, direct steps and a
 * menu, and that paints the current number. The switch reads its value through getRange and writes
 * it through setRange, while the test owns the value and counts the writes. A key or step starts
 * from the table entry nearest the value read and writes the entry it lands on. Other tests leave
 * the hooks unset or run a menu action after its switch is destroyed, and then nothing may change.
 */
#include "velto/gui/controls/onyx/GrRangeSwitch.h"
#include "velto/gui/support/ImageCompare.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using velto::onyx::GrRangeSwitch;
using velto::test::differingPixels;

/** A switch wired to a range held by the test. */
struct Wired
{
    // Both hooks capture this, so a Wired has to stay at the address where it was built.
    explicit Wired (float initial) : range (initial)
    {
        control.getRange = [this] { return range; };
        control.setRange = [this] (float r) {
            range = r;
            ++sets;
        };
    }

    float range;
    int sets = 0;
    // Declared last so that it is destroyed first: the range and counter its hooks refer to
    // outlive it.
    GrRangeSwitch control;
};

// Up and right move one entry on, down and left one back. Values outside the table start from its
// nearest end: 100 counts as 48 and steps down to 24, 0 counts as 6 and steps up to 12.
TEST (GrRangeSwitch, ArrowKeysStepThroughTheTableAndWrap)
{
    const struct
    {
        float range;
        int key;
        float expected;
    } cases[] = {
        { 18, juce::KeyPress::upKey, 24 }, // 18 shows 12: the tie goes to the lower entry
        { 48, juce::KeyPress::upKey, 6 },   { 6, juce::KeyPress::downKey, 48 },   { 12, juce::KeyPress::rightKey, 24 },
        { 12, juce::KeyPress::leftKey, 6 }, { 100, juce::KeyPress::downKey, 24 }, { 0, juce::KeyPress::rightKey, 12 },
    };

    for (const auto& c : cases)
    {
        Wired wired (c.range);
        EXPECT_TRUE (wired.control.keyPressed (juce::KeyPress (c.key)));
        EXPECT_FLOAT_EQ (wired.range, c.expected) << c.range;
        EXPECT_EQ (wired.sets, 1);
    }

    Wired wired (12);
    // Keys the switch has no use for must be reported as unhandled and must not write, not even
    // the unchanged value.
    EXPECT_FALSE (wired.control.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (wired.control.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (wired.sets, 0);
}

// The result is the start index plus delta, modulo 4 and never negative. From 12 (index 1), -5
// gives -4, which wraps to index 0, or 6 dB. C++'s % keeps the sign of the dividend, so a bare
// remainder would give a negative index for cases such as 6 with -1. The int limits are included
// because 1 + INT_MAX overflows if delta is added before it is reduced: INT_MAX leaves 3, and 1 +
// 3 wraps to index 0.
TEST (GrRangeSwitch, StepsOfAnySizeWrapAroundTheTable)
{
    const struct
    {
        float range;
        int delta;
        float expected;
    } cases[] = {
        { 6, -1, 48 },
        { 6, -5, 48 },
        { 12, -5, 6 },
        { 6, -6, 24 },
        { 48, -9, 24 },
        { 24, -4, 24 },
        { 48, 5, 6 },
        { 6, 11, 48 },
        { 12, 0, 12 },
        { 24, -1000001, 12 },
        { 12, std::numeric_limits<int>::min(), 12 },
        { 12, std::numeric_limits<int>::max(), 6 },
    };

    for (const auto& c : cases)
    {
        Wired wired (c.range);
        wired.control.step (c.delta);
        EXPECT_FLOAT_EQ (wired.range, c.expected) << c.range << " " << c.delta;
        // Holds for the steps that end where they began too, such as a delta of 0 or -4: the hook
        // is still called once.
        EXPECT_EQ (wired.sets, 1);
    }
}

TEST (GrRangeSwitch, WithoutHooksShowsTwelveAndKeysChangeNothing)
{
    GrRangeSwitch control;
    EXPECT_EQ (control.currentIndex(), 1);
    // The key still counts as handled although there is no hook to write to, so it does not travel
    // on to a parent component.
    EXPECT_TRUE (control.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (control.currentIndex(), 1);

    auto handler = control.createAccessibilityHandler();
    ASSERT_NE (handler->getValueInterface(), nullptr);
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "12 dB");
    // With no setRange there is nothing an assistive client could change, yet the press action is
    // still offered.
    EXPECT_TRUE (handler->getValueInterface()->isReadOnly());
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::comboBox);
    EXPECT_TRUE (handler->getActions().contains (juce::AccessibilityActionType::press));
}

TEST (GrRangeSwitch, ConstructionSetsTitleHelpAndFocus)
{
    GrRangeSwitch control;
    EXPECT_EQ (control.getTitle(), "Gain reduction range");
    EXPECT_TRUE (control.getProperties()["veltoHelp"].toString().startsWith ("GR range: how many dB"));
    // The accessible description and the help property must carry the same text, so a change to
    // one has to reach the other.
    EXPECT_EQ (control.getDescription(), control.getProperties()["veltoHelp"].toString());
    EXPECT_TRUE (control.getWantsKeyboardFocus());
    EXPECT_FALSE (control.getMouseClickGrabsKeyboardFocus());
}

TEST (GrRangeSwitch, MenuListsTheRangesAndTicksTheCurrentOne)
{
    Wired wired (24);
    const auto menu = wired.control.createMenu();

    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator i (menu); i.next();)
        items.push_back (i.getItem());

    // An assertion rather than an expectation, since the indexing below needs all five items: one
    // header and four ranges.
    ASSERT_EQ (items.size(), 5u);
    EXPECT_TRUE (items[0].isSectionHeader);
    EXPECT_EQ (items[0].text, "GR range");
    const char* texts[] = { "6 dB", "12 dB", "24 dB", "48 dB" };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (items[i + 1].text, texts[i]);
        EXPECT_TRUE (items[i + 1].isEnabled);
        // The header shifts the entries by one, so 24 dB, index 2 in the table, is the ticked
        // items[3].
        EXPECT_EQ (items[i + 1].isTicked, i == 2);
    }

    items[4].action();
    EXPECT_FLOAT_EQ (wired.range, 48);
}

TEST (GrRangeSwitch, MenuPickAfterTheSwitchIsGoneDoesNothing)
{
    // These live outside the inner block, so a hook that did run after the switch is gone would
    // change them and be noticed.
    float range = 12;
    int sets = 0;
    std::function<void()> pick;
    {
        GrRangeSwitch control;
        control.getRange = [&range] { return range; };
        control.setRange = [&] (float r) {
            range = r;
            ++sets;
        };
        juce::PopupMenu::MenuItemIterator items (control.createMenu());
        // Keep the action of "48 dB" beyond the switch's lifetime.
        const auto menu = control.createMenu();
        for (juce::PopupMenu::MenuItemIterator i (menu); i.next();)
            if (i.getItem().text == "48 dB")
                pick = i.getItem().action;
    }
    // Makes sure the loop found the "48 dB" entry; calling an empty std::function would throw
    // instead of testing anything.
    ASSERT_TRUE (pick != nullptr);
    pick();
    EXPECT_EQ (sets, 0);
    EXPECT_FLOAT_EQ (range, 12);
}

TEST (GrRangeSwitch, PaintsTheCurrentRange)
{
    const auto paint = [] (float range) {
        Wired wired (range);
        wired.control.setBounds (0, 0, 38, 22);
        return wired.control.createComponentSnapshot (wired.control.getLocalBounds());
    };
    // The columns of the number's box (28 px at the left) that hold bright (text) pixels.
    const auto textColumns = [] (const juce::Image& image) {
        // Counts columns with at least one bright pixel, which grows with the width of the number.
        // Rows 3 to 18 leave out the top and bottom edges of the 22 px high control.
        int columns = 0;
        for (int x = 0; x < 28; ++x)
        {
            bool lit = false;
            for (int y = 3; y < 19; ++y)
                lit = lit || image.getPixelAt (x, y).getBrightness() > 0.5f;
            columns += lit ? 1 : 0;
        }
        return columns;
    };

    const float ranges[] = { 6, 12, 24, 48 };
    std::vector<juce::Image> shown;
    for (auto range : ranges)
        shown.push_back (paint (range));

    // Each range shows its own number: one digit for 6, two for the others.
    for (size_t i = 0; i < shown.size(); ++i)
    {
        EXPECT_EQ (shown[i].getWidth(), 38);
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_GT (differingPixels (shown[i], shown[j]), 10) << ranges[i] << " and " << ranges[j] << " look alike";
    }
    EXPECT_GT (textColumns (shown[0]), 2);
    // The margin of 2 columns keeps a small difference in glyph width from passing as a second
    // digit.
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_GT (textColumns (shown[i]), textColumns (shown[0]) + 2) << ranges[i];

    // A range between the entries shows the nearest one.
    EXPECT_EQ (differingPixels (paint (13), shown[1]), 0);
}
} // namespace
