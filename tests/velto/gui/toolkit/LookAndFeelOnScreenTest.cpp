// JUCE's own windows drawn through the look-and-feel on a real display (run under xvfb-run by
// tools/test.sh; skipped where there is no display).

#include "../support/ThemeReset.h"
#include "velto/gui/toolkit/LookAndFeel.h"
#include "velto/gui/toolkit/Theme.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

juce::Component* findMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isShowing() && c->getName() == "menu")
            return c;
    return nullptr;
}

class LookAndFeelOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "needs a display (tools/test.sh runs the tests under xvfb-run)";
        velto::Theme::apply (velto::Skin::onyx, {});
        lookAndFeel = std::make_unique<velto::LookAndFeel>();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        velto::test::pumpMessages (50);
    }

    velto::test::ScopedThemeReset reset;
    std::unique_ptr<velto::LookAndFeel> lookAndFeel;
};
} // namespace

TEST_F (LookAndFeelOnScreen, TooltipWindowTakesItsBoundsFromTheLookAndFeel)
{
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const juce::String tip ("Output ceiling in dBTP");

    juce::TooltipWindow window (nullptr, 0);
    window.setLookAndFeel (lookAndFeel.get());

    for (auto pointer : { area.getCentre(), area.getTopLeft() + juce::Point<int> (40, 40),
                          area.getBottomRight() - juce::Point<int> (40, 40) })
    {
        // Checked before the message loop runs: the window's own timer may hide a tip that no
        // mouse is over, and on a loaded machine it can fire during the pump.
        window.displayTip (pointer, tip);
        EXPECT_TRUE (window.isOnDesktop());
        velto::test::pumpMessages (20);

        EXPECT_EQ (window.getBounds(), lookAndFeel->getTooltipBounds (tip, pointer, area));
        EXPECT_FALSE (window.getBounds().contains (pointer));

        const auto image = window.createComponentSnapshot (window.getLocalBounds());
        EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, 1).getAlpha(), 255);
    }

    window.hideTip();
    window.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelOnScreen, PopupMenuUsesTheItemSizes)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (lookAndFeel.get());
    menu.addSectionHeader ("Skin");
    menu.addItem (1, "Instrument", true, true);
    menu.addItem (2, "Dark");
    menu.addSeparator();
    menu.addItem (3, "A rather longer entry", false);

    // The window is built and placed at once; no message loop is run while it is checked, since
    // with no window manager nothing has focus and the menu would dismiss itself.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 200, 200, 1, 1 }));

    auto* window = findMenuWindow();
    ASSERT_NE (window, nullptr);

    int itemWidth = 0, itemHeight = 0;
    lookAndFeel->getIdealPopupMenuItemSize ("A rather longer entry", false, -1, itemWidth, itemHeight);
    EXPECT_GE (window->getWidth(), itemWidth);
    // Border 6 on both sides around: a header, two 30 px items, a 9 px separator and a 30 px item.
    EXPECT_GE (window->getHeight(), 3 * itemHeight + 9 + 2 * 6);

    const auto image = window->createComponentSnapshot (window->getLocalBounds());
    EXPECT_EQ (image.getPixelAt (window->getWidth() / 2, window->getHeight() / 2).getAlpha(), 255);

    juce::PopupMenu::dismissAllActiveMenus();
    velto::test::pumpMessages (50);
    EXPECT_EQ (findMenuWindow(), nullptr);
}
