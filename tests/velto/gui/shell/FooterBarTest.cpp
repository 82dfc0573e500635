// The footer: the row of items from the right, the help text found up the parent chain, which
// text the help line shows for its width, and the panel that shows a help too long for it.

#include "ShellFixture.h"

#include "../support/RecordingContext.h"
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

namespace
{
using namespace velto;
using namespace velto::test;

// Three lines or more even at the footer's smallest size: too long for its two.
const char* const longHelp =
    "Release: how fast gain reduction recovers after a peak. Shorter settings sound louder but may distort the "
    "low end; longer ones keep the mix calm and open. All the way down, the release follows the programme by "
    "itself: quick after short peaks, slower under sustained limiting, scaled by the Style like the knob";

// Two lines at the wrapped size.
const char* const twoLineHelp =
    "Lookahead: longer = smoother, shorter = punchier (adds latency; changed while playing, the sound dips out)";

using HelpPanelPlacement = ShellTest;

TEST_F (HelpPanelPlacement, OnlyATextTooLongForTwoLinesRaisesThePanel)
{
    ShellProduct p;
    ShellEditor e (p);
    auto& footer = e.footer;
    const auto& panel = footer.getHelpPanel();

    struct Case
    {
        const char* help;
        bool panel;
    };

    for (const auto c : { Case { "Gain: drives the signal into the limiter", false }, Case { twoLineHelp, false },
                          Case { longHelp, true } })
    {
        SCOPED_TRACE (c.help);
        e.knob.getProperties().set (FooterBar::helpProperty, c.help);
        footer.mouseEnter (mouseEvent (e.knob, { 5, 5 }));
        EXPECT_EQ (footer.needsPanel (c.help), c.panel);
        EXPECT_EQ (panel.isVisible(), c.panel);
        EXPECT_EQ (panel.getText(), c.panel ? c.help : "");

        // Still there while the pointer moves on the control, gone when it leaves.
        footer.mouseMove (mouseEvent (e.knob, { 30, 60 }));
        EXPECT_EQ (panel.isVisible(), c.panel);
        footer.mouseExit (mouseEvent (e.knob, { 30, 60 }));
        EXPECT_FALSE (panel.isVisible());
    }

    // From the long help straight onto a control with a short one: exit, then enter.
    juce::Component other;
    other.getProperties().set (FooterBar::helpProperty, "Mix: dry to wet");
    e.getContent().addAndMakeVisible (other);
    other.setBounds (600, 100, 50, 50);
    footer.mouseEnter (mouseEvent (e.knob, { 5, 5 }));
    EXPECT_TRUE (panel.isVisible());
    footer.mouseExit (mouseEvent (e.knob, { 5, 5 }));
    footer.mouseEnter (mouseEvent (other, { 5, 5 }));
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (footer.getHelp(), "Mix: dry to wet");
    e.getContent().removeChildComponent (&other);
}

TEST_F (HelpPanelPlacement, RisesFromTheFooterElseAboveOrBesideTheControl)
{
    ShellProduct p;
    ShellEditor e (p);
    auto& footer = e.footer;
    const auto& panel = footer.getHelpPanel();
    e.knob.getProperties().set (FooterBar::helpProperty, longHelp);

    // The help line (14, 2, 486, 30) of the footer at y 568; the text keeps its left edge.
    const int footerTop = footer.getY(), left = footer.textArea().getX() - HelpPanel::paddingX;
    const int width = footer.textArea().getWidth() + 2 * HelpPanel::paddingX;
    const int height = HelpPanel::heightFor (longHelp, footer.textArea().getWidth());
    ASSERT_EQ (footerTop, 568);
    ASSERT_GT (height, 3 * 12);

    struct Case
    {
        const char* where;
        juce::Rectangle<int> knob;
        juce::Point<int> panelAt;
        bool clear; // of the knob
    };

    const Case cases[] = {
        { "high in the body", { 20, 72, 70, 110 }, { left, footerTop - height }, true },
        { "right of the help line", { 600, 440, 70, 110 }, { left, footerTop - height }, true },
        { "low, above the help line", { 300, 450, 70, 110 }, { left, 450 - 6 - height }, true },
        { "tall, no room above, room on its right", { 250, 40, 50, 520 }, { 300 + 6, footerTop - height }, true },
        // No place inside the editor is clear of it: the panel rises from the footer anyway.
        { "tall, no room above or beside", { 300, 40, 70, 520 }, { left, footerTop - height }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        e.knob.setBounds (c.knob);
        footer.mouseEnter (mouseEvent (e.knob, { 5, 5 }));
        ASSERT_TRUE (panel.isVisible());
        EXPECT_EQ (panel.getParentComponent(), &e.getContent());
        EXPECT_EQ (panel.getWidth(), width);
        EXPECT_EQ (panel.getHeight(), height);
        EXPECT_TRUE (e.getContent().getLocalBounds().contains (panel.getBounds())) << panel.getBounds().toString();
        EXPECT_LE (panel.getBottom(), footerTop);
        EXPECT_EQ (panel.getPosition(), c.panelAt);
        EXPECT_EQ (panel.getBounds().intersects (c.knob), ! c.clear) << panel.getBounds().toString();
        footer.mouseExit (mouseEvent (e.knob, { 5, 5 }));
    }
}

TEST_F (HelpPanelPlacement, AHelpTallerThanTheEditorTakesItsWholeWidthAndStaysInside)
{
    ShellProduct p;
    ShellEditor e (p);
    auto& footer = e.footer;
    auto& panel = footer.getHelpPanel();

    // About 9,000 characters of words: more lines than the editor holds even at its full width.
    const auto endless = juce::String::repeatedString (juce::String (longHelp) + ". ", 30);
    e.knob.getProperties().set (FooterBar::helpProperty, endless);
    footer.mouseEnter (mouseEvent (e.knob, { 5, 5 }));
    ASSERT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (4, 4, 812, footer.getY() - 4));

    RecordingCanvas canvas (panel.getWidth(), panel.getHeight());
    panel.paint (canvas.g);
    ASSERT_FALSE (canvas.context.glyphs.empty());
    for (const auto& glyph : canvas.context.glyphs)
    {
        EXPECT_GE (glyph.font.getHeight(), FooterBar::wrappedSize);
        EXPECT_LE (glyph.y + glyph.font.getDescent(), (float) panel.getHeight());
    }
    footer.mouseExit (mouseEvent (e.knob, { 5, 5 }));
}

TEST_F (HelpPanelPlacement, PanelIsDrawnInFrontAndLetsThePointerThrough)
{
    ShellProduct p;
    ShellEditor e (p);
    auto& content = e.getContent();
    auto& footer = e.footer;
    auto& panel = footer.getHelpPanel();

    // A display filling the body, added after the footer, as a product's screen is.
    struct Display : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF204060)); }
    } display;
    content.addAndMakeVisible (display);
    display.setBounds (e.body);

    e.knob.getProperties().set (FooterBar::helpProperty, longHelp);
    footer.mouseEnter (mouseEvent (e.knob, { 5, 5 }));
    ASSERT_TRUE (panel.isVisible());

    // The pointer over the panel reaches the display below it.
    EXPECT_EQ (content.getComponentAt (panel.getBounds().getCentre()), &display);

    // What the editor shows there is the panel, and the panel draws the whole text.
    const auto shot = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    const auto own = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    const auto at = e.getLocalArea (&panel, panel.getLocalBounds());
    ASSERT_EQ (at.getWidth(), own.getWidth());
    int different = 0;
    for (int y = 0; y < own.getHeight(); ++y)
        for (int x = 0; x < own.getWidth(); ++x)
            different += shot.getPixelAt (at.getX() + x, at.getY() + y) != own.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (different, 0);

    RecordingCanvas canvas (panel.getWidth(), panel.getHeight());
    panel.paint (canvas.g);
    EXPECT_EQ (canvas.context.glyphText(), juce::String (longHelp).removeCharacters (" "));

    footer.mouseExit (mouseEvent (e.knob, { 5, 5 }));
    content.removeChildComponent (&display);
}
} // namespace
