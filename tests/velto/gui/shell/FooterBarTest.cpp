// The footer: the row of items from the right, the help text found up the parent chain, and which
// text the help line shows for its width.

#include "ShellFixture.h"

#include "velto/gui/onyx/PainterHelpers.h"

namespace
{
using namespace velto;
using namespace velto::test;

using Footer = ShellTest;

struct Item : juce::Component
{
};

TEST_F (Footer, RowIsRightAlignedAndShrinksToTheRoomLeft)
{
    juce::Component host;
    FooterBar footer (host);
    Item a, b, c;
    footer.setSize (300, 32);
    footer.addItem (a, 120);
    footer.addItem (b, 200);
    footer.addItem (c, 50);

    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (172, 6, 120, 22));
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (8, 6, 156, 22)); // only the room left
    EXPECT_EQ (c.getWidth(), 0);
}

TEST_F (Footer, HelpComesFromTheComponentOrItsNearestAncestor)
{
    juce::Component host, control, inner, plain;
    FooterBar footer (host);
    host.addAndMakeVisible (control);
    control.addAndMakeVisible (inner);
    host.addAndMakeVisible (plain);
    control.getProperties().set (FooterBar::helpProperty, "Ceiling: the output's true-peak limit");

    struct Case
    {
        juce::Component* under;
        const char* help;
    };

    for (auto c : { Case { &control, "Ceiling: the output's true-peak limit" },
                    Case { &inner, "Ceiling: the output's true-peak limit" }, Case { &plain, "" }, Case { &host, "" } })
    {
        footer.mouseEnter (mouseEvent (*c.under, { 1, 1 }));
        EXPECT_EQ (footer.getHelp(), c.help);
        footer.mouseMove (mouseEvent (*c.under, { 2, 2 }));
        EXPECT_EQ (footer.getHelp(), c.help);
        footer.mouseExit (mouseEvent (*c.under, { 2, 2 }));
        EXPECT_EQ (footer.getHelp(), "");
    }
}

TEST_F (Footer, HelpLineTextForItsWidth)
{
    // Paints the footer and records the font height of the drawn text, or 0 when none is drawn.
    struct Case
    {
        int areaWidth;
        const char* help;
        bool drawn;
    };

    const auto font = Theme::font (12.0f, Regular);
    const int longHint = (int) std::ceil (onyx::detail::textWidth (font, FooterBar::defaultHint));

    const Case cases[] = {
        { 89, "", false }, { 90, "", true }, { longHint + 5, "", true }, { 89, "Help", false }, { 90, "Help", true }
    };

    for (const auto& c : cases)
    {
        juce::Component host;
        FooterBar footer (host);
        footer.setSize (c.areaWidth + 28, 32);
        ASSERT_EQ (footer.textArea().getWidth(), c.areaWidth);

        if (*c.help != 0)
        {
            juce::Component helped;
            helped.getProperties().set (FooterBar::helpProperty, c.help);
            footer.mouseEnter (mouseEvent (helped, {}));
        }

        juce::Image image (juce::Image::ARGB, footer.getWidth(), footer.getHeight(), true);
        {
            juce::Graphics g (image);
            footer.paint (g);
        }

        // Any pixel of the text area unlike the background means text was drawn.
        const auto background = image.getPixelAt (3, 16);
        bool any = false;
        for (int y = 4; y < 28 && ! any; ++y)
            for (int x = 14; x < 14 + c.areaWidth && ! any; ++x)
                any = image.getPixelAt (x, y) != background;

        EXPECT_EQ (any, c.drawn) << c.areaWidth << " " << c.help;
    }
}
} // namespace
