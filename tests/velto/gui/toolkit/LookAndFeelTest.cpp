/*
 * Checks the look-and-feel's colours, fonts, sizes and drawing under the three skins. The fixture
 * applies a skin to the process-wide theme and refreshes the look-and-feel; a test then compares
 * what the look-and-feel returns with the theme's roles, or lets it paint into a RecordingCanvas
 * and reads back the glyphs and fills. Fills are indexed in painting order, so reordering the
 * layers of a drawing routine breaks these tests even if the picture looks alike.
 */
#include "velto/gui/toolkit/LookAndFeel.h"
#include "../support/RecordingContext.h"
#include "../support/ThemeReset.h"
#include "velto/gui/toolkit/Draw.h"
#include "velto/gui/toolkit/Theme.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using velto::Skin;
using velto::Theme;
using velto::test::RecordingCanvas;
using Role = juce::Colour Theme::*;

// The three colours differ from one another, so a role that takes the wrong accent member fails
// the comparison.
const velto::Accent accent { juce::Colour (0xFF10A0F0), juce::Colour (0xFF20B0E0), juce::Colour (0xFF3060D0), {} };

// Measures a line of text independently of the look-and-feel: lays it out at the origin, takes the
// box around the whole run including its spaces, and rounds up to full pixels.
int ceilWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (font, text, 0, 0);
    return (int) std::ceil (arrangement.getBoundingBox (0, -1, true).getWidth());
}

class LookAndFeelTest : public ::testing::Test
{
protected:
    // Declared before lookAndFeel, and so built first and destroyed last: the look-and-feel is
    // constructed on the start-state theme, and the theme is put back after it has gone.
    velto::test::ScopedThemeReset reset;

    // Switches the skin with the shared accent. The refresh has to follow the apply, because
    // findColour returns stored colours, which would otherwise still be those of the previous
    // theme.
    void useSkin (Skin skin)
    {
        Theme::apply (skin, accent);
        lookAndFeel.refreshColours();
    }

    velto::LookAndFeel lookAndFeel;
};
} // namespace

// Compares JUCE's colour ids with the theme roles they stand for, first by table and then for the
// ids whose colour is derived from the accent.
TEST_F (LookAndFeelTest, ColourIdsFollowTheInterfaceTheme)
{
    struct Entry
    {
        int id;
        Role instrumentRole, otherRole; // the role under instrument, and under dark and onyx
    };

    // The two columns differ just for the tooltip's background and text: instrument shows tooltips
    // inverted, with the text colour as background and the raised colour as text.
    const Entry entries[] = {
        { juce::PopupMenu::backgroundColourId, &Theme::raised, &Theme::raised },
        { juce::PopupMenu::textColourId, &Theme::text, &Theme::text },
        { juce::PopupMenu::highlightedTextColourId, &Theme::text, &Theme::text },
        { juce::TextEditor::backgroundColourId, &Theme::base, &Theme::base },
        { juce::TextEditor::textColourId, &Theme::text, &Theme::text },
        { juce::TextEditor::outlineColourId, &Theme::outline, &Theme::outline },
        { juce::AlertWindow::backgroundColourId, &Theme::raised, &Theme::raised },
        { juce::AlertWindow::textColourId, &Theme::text, &Theme::text },
        { juce::AlertWindow::outlineColourId, &Theme::outline, &Theme::outline },
        { juce::TextButton::buttonColourId, &Theme::control, &Theme::control },
        { juce::TextButton::textColourOffId, &Theme::text, &Theme::text },
        { juce::TextButton::textColourOnId, &Theme::text, &Theme::text },
        { juce::ScrollBar::thumbColourId, &Theme::outline, &Theme::outline },
        { juce::TooltipWindow::backgroundColourId, &Theme::text, &Theme::raised },
        { juce::TooltipWindow::textColourId, &Theme::raised, &Theme::text },
        { juce::TooltipWindow::outlineColourId, &Theme::outline, &Theme::outline },
        { juce::ResizableWindow::backgroundColourId, &Theme::window, &Theme::window },
    };

    for (auto skin : { Skin::instrument, Skin::dark, Skin::onyx })
    {
        SCOPED_TRACE ((int) skin);
        useSkin (skin);
        // A reference to the process-wide theme, so it shows the skin applied just above.
        const auto& t = Theme::get();
        const bool instrument = skin == Skin::instrument;

        for (const auto& e : entries)
            EXPECT_EQ (lookAndFeel.findColour (e.id), t.*(instrument ? e.instrumentRole : e.otherRole))
                << juce::String::toHexString (e.id);

        EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::focusedOutlineColourId), t.focusAccent());
        EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::highlightColourId), t.focusAccent().withAlpha (0.35f));
        // The caret is the one id here that takes the plain text colour under instrument and the
        // accent elsewhere.
        EXPECT_EQ (lookAndFeel.findColour (juce::CaretComponent::caretColourId),
                   instrument ? t.text : t.accent.primary);

        // Under instrument two translucent layers are merged into one colour, the text tint on top
        // of the accent. Their joint alpha is 1 - 0.8 * 0.96, about 0.23.
        const auto highlight = lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId);
        if (instrument)
            EXPECT_EQ (highlight, t.focusAccent().withAlpha (0.2f).overlaidWith (t.text.withAlpha (0.04f)));
        else
            EXPECT_EQ (highlight, t.accent.primary.withAlpha (0.16f));
    }

    // Under instrument the focus accent is the product's ink; under onyx the fixed lilac.
    useSkin (Skin::instrument);
    // The loop above takes its expected colour from focusAccent() itself; these two checks pin the
    // actual values, so a wrong focusAccent() cannot pass by agreeing with itself.
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::focusedOutlineColourId), accent.ink);
    useSkin (Skin::onyx);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0xFFD8CCFF));
}

namespace
{
// WCAG 2 contrast ratio of two opaque colours, from their relative luminances.
double contrast (juce::Colour a, juce::Colour b)
{
    // Weights the linear channels by how bright the eye sees them. Alpha is not looked at, so
    // translucent colours have to be laid over their background first.
    const auto luminance = [] (juce::Colour c) {
        const auto linear = [] (juce::uint8 v) {
            const auto s = v / 255.0;
            // Undoes the sRGB curve, which is a straight line near black and a power curve above
            // it. The value 128 becomes about 0.216, not 0.5.
            return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    };
    const auto la = luminance (a), lb = luminance (b);
    // Sorting the two luminances makes the argument order irrelevant. The result runs from 1 for
    // equal colours to 1.05 / 0.05 = 21 for black on white.
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}
} // namespace

TEST_F (LookAndFeelTest, SelectedTextStandsOutFromItsHighlight)
{
    // The selection is the highlight laid over the editor's background; JUCE halves its alpha
    // while the editor has no focus. Accents from the products' kinds: saturated, pale, dark.
    const velto::Accent accents[] = {
        accent,
        { juce::Colour (0xFFFF5C5C), juce::Colour (0xFFD61F69), juce::Colour (0xFFE8423F), {} },
        { juce::Colours::white, juce::Colours::white, juce::Colours::white, {} },
        { juce::Colour (0xFF202020), juce::Colour (0xFF101010), juce::Colours::black, {} },
    };

    for (const auto& a : accents)
        for (auto skin : { Skin::instrument, Skin::dark, Skin::onyx })
        {
            // Applied directly instead of through useSkin, which would bring back the fixture's
            // own accent.
            Theme::apply (skin, a);
            lookAndFeel.refreshColours();
            const auto background = lookAndFeel.findColour (juce::TextEditor::backgroundColourId);
            const auto highlight = lookAndFeel.findColour (juce::TextEditor::highlightColourId);
            const auto selectedText = lookAndFeel.findColour (juce::TextEditor::highlightedTextColourId);

            // The factors for an editor with and without focus. A highlight alpha of 0.35 drops to
            // about 0.175 at one half, so the text has to be readable on both a strong and a weak
            // tint.
            for (const float focus : { 1.0f, 0.5f })
            {
                // Blending onto the editor's background gives the colour that is actually seen,
                // which is what contrast needs.
                const auto selection = background.overlaidWith (highlight.withMultipliedAlpha (focus));
                // 4.5 is the WCAG AA minimum for text of normal size.
                EXPECT_GE (contrast (selectedText, selection), 4.5)
                    << (int) skin << " " << a.primary.toDisplayString (true) << " focus " << focus;
            }
        }
}

// A font that names no face gets the theme's face for the current skin, with its bold flag
// choosing the weight.
TEST_F (LookAndFeelTest, DefaultFontsSpeakTheThemeFaces)
{
    struct Case
    {
        Skin skin;
        bool bold;
        const char* family;
        const char* style;
    };

    // Onyx answers with Medium for plain and bold alike, while the Geist skins switch to SemiBold.
    const Case cases[] = {
        { Skin::dark, false, "Geist", "Regular" },          { Skin::dark, true, "Geist", "SemiBold" },
        { Skin::instrument, true, "Geist", "SemiBold" },    { Skin::onyx, false, "Roboto Condensed", "Medium" },
        { Skin::onyx, true, "Roboto Condensed", "Medium" },
    };

    for (const auto& c : cases)
    {
        useSkin (c.skin);
        // Built from a height and style flags alone, so it carries JUCE's default face name, which
        // the look-and-feel replaces.
        juce::Font font (14.0f, c.bold ? juce::Font::bold : juce::Font::plain);
        const auto face = lookAndFeel.getTypefaceForFont (font);
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), c.family);
        EXPECT_EQ (face->getStyle(), c.style);
    }

    // A font that names its own face is left to JUCE.
    useSkin (Skin::onyx);
    const auto face =
        lookAndFeel.getTypefaceForFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, 0));
    ASSERT_NE (face, nullptr);
    // The monospaced face depends on the machine, so the test can just rule out the theme's face.
    EXPECT_NE (face->getName(), "Roboto Condensed");
}

// Pins the fonts handed to JUCE's stock widgets and the size asked for by popup menu items.
TEST_F (LookAndFeelTest, FontsAndSizesOfJuceWidgets)
{
    useSkin (Skin::dark);
    juce::TextButton button;
    EXPECT_EQ (lookAndFeel.getTextButtonFont (button, 40), Theme::font (13, velto::Medium));
    EXPECT_EQ (lookAndFeel.getAlertWindowTitleFont(), Theme::font (16, velto::SemiBold));
    EXPECT_EQ (lookAndFeel.getAlertWindowMessageFont(), Theme::font (14, velto::Regular));
    EXPECT_EQ (lookAndFeel.getAlertWindowFont(), Theme::font (13.5f, velto::Regular));
    EXPECT_EQ (lookAndFeel.getPopupMenuFont(), Theme::font (13, velto::Regular));
    EXPECT_EQ (lookAndFeel.getPopupMenuBorderSize(), 6);

    int w = 0, h = 0;
    // A separator has a fixed size: neither the text nor the standard height of 99 passed in has
    // an effect.
    lookAndFeel.getIdealPopupMenuItemSize ("Whatever", true, 99, w, h);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 9);

    for (auto skin : { Skin::dark, Skin::onyx })
    {
        useSkin (skin);
        lookAndFeel.getIdealPopupMenuItemSize ("Load factory preset", false, 99, w, h);
        // Measured in SemiBold although getPopupMenuFont is Regular, because ticked items are
        // drawn in SemiBold and have to fit too. The other 56 px are room around the text.
        EXPECT_EQ (w, ceilWidth (Theme::font (13, velto::SemiBold), "Load factory preset") + 56);
        EXPECT_EQ (h, 30);
    }
}

// The tip goes to the side of the pointer that faces the parent's middle, separately for x and y,
// and is then moved back inside the parent.
TEST_F (LookAndFeelTest, TooltipsGoAwayFromThePointerTowardsTheMiddle)
{
    useSkin (Skin::dark);
    const auto font = Theme::font (12.5f, velto::Regular);
    const juce::String tip ("Ceiling");
    // The box is the text plus 24 px wide and the font height plus 14 px high. To the left of the
    // pointer it therefore starts at x - 12 - (t + 24) = x - t - 36, and above it at y - 6 - (fh +
    // 14) = y - fh - 20.
    const auto t = ceilWidth (font, tip);
    const auto fh = (int) std::ceil (font.getHeight());
    const juce::String longTip = juce::String::repeatedString ("Output ceiling in dBTP ", 8);
    // 336 is the 360 px limit less the 24 px of padding. The text has to be wider than that, or
    // the cases for long text would not reach the limit.
    ASSERT_GT (ceilWidth (font, longTip), 336);

    struct Case
    {
        const char* name;
        juce::String text;
        juce::Point<int> pointer;
        juce::Rectangle<int> parent;
        juce::Rectangle<int> expected;
    };

    const juce::Rectangle<int> screen (0, 0, 1000, 800);
    // A pointer exactly at the middle goes right and below. In the narrow parent the pointer at 31
    // is past the middle at 30, so the 60 px box would start at 31 - 12 - 60 = -41 and is moved to
    // 0. The offset parents show that the middle is taken from the parent's position as well as
    // its size: 1500 is the centre of 1000 to 2000.
    const Case cases[] = {
        { "at the centre: right and below", tip, { 500, 400 }, screen, { 524, 406, t + 24, fh + 14 } },
        { "upper left", tip, { 100, 100 }, screen, { 124, 106, t + 24, fh + 14 } },
        { "lower right: left and above, ending 12 px left and 6 px above",
          tip,
          { 900, 700 },
          screen,
          { 900 - t - 36, 700 - fh - 20, t + 24, fh + 14 } },
        { "upper right", tip, { 900, 100 }, screen, { 900 - t - 36, 106, t + 24, fh + 14 } },
        { "clamped at the top of a low parent", tip, { 5, 25 }, { 0, 0, 400, 30 }, { 29, 0, t + 24, fh + 14 } },
        { "clamped at the left of a narrow parent", longTip, { 31, 100 }, { 0, 0, 60, 800 }, { 0, 106, 60, fh + 14 } },
        { "long text is limited to 360", longTip, { 100, 100 }, screen, { 124, 106, 360, fh + 14 } },
        { "parent narrower than the box", longTip, { 50, 20 }, { 10, 10, 200, 100 }, { 10, 26, 200, fh + 14 } },
        { "offset parent, lower right",
          tip,
          { 1600, 1300 },
          { 1000, 800, 1000, 800 },
          { 1600 - t - 36, 1300 - fh - 20, t + 24, fh + 14 } },
        { "offset parent, at its centre",
          tip,
          { 1500, 1200 },
          { 1000, 800, 1000, 800 },
          { 1524, 1206, t + 24, fh + 14 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lookAndFeel.getTooltipBounds (c.text, c.pointer, c.parent), c.expected) << c.name;
}

// Forty repeats are far too long for a 360 px box, so the text must be shrunk or cut to stay
// within the 12 px margins.
TEST_F (LookAndFeelTest, TooltipTextIsFittedIntoItsBox)
{
    for (auto skin : { Skin::instrument, Skin::onyx })
    {
        useSkin (skin);
        RecordingCanvas canvas (400, 40);
        lookAndFeel.drawTooltip (canvas.g, juce::String::repeatedString ("Output ceiling ", 40), 360, 30);

        const auto& glyphs = canvas.context.glyphs;
        ASSERT_FALSE (glyphs.empty());
        EXPECT_GE (glyphs.front().x, 12.0f - 0.5f);
        for (const auto& g : glyphs)
        {
            // 348 is 360 less the right margin, with half a pixel of tolerance. The recorded x is
            // where a glyph starts, not where it ends.
            EXPECT_LE (g.x, 348.5f);
            EXPECT_EQ (g.colour, lookAndFeel.findColour (juce::TooltipWindow::textColourId));
        }

        ASSERT_FALSE (canvas.context.fills.empty());
        // The background has to be the first fill, since anything painted before it would be
        // covered.
        EXPECT_EQ (canvas.context.fills.front().colour,
                   lookAndFeel.findColour (juce::TooltipWindow::backgroundColourId));
    }
}

// Draws single menu items in their various states and checks the number of fills, the text and its
// colour.
TEST_F (LookAndFeelTest, PopupMenuItems)
{
    struct Case
    {
        const char* name;
        Skin skin;
        juce::Rectangle<int> area;
        bool separator, active, highlighted, ticked, subMenu;
        const char* shortcut;
        int expectedFills; // highlight, dot, arrow, separator line
        juce::String expectedText;
        Role textRole;
    };

    // Text is recorded as glyphs and does not count as a fill, which is why a plain item expects
    // 0. An inactive item loses its highlight but keeps its tick, and the arrow of a sub-menu
    // takes the place of the shortcut text.
    const Case cases[] = {
        { "plain", Skin::dark, { 0, 0, 200, 30 }, false, true, false, false, false, "", 0, "Rename", &Theme::text },
        { "highlighted",
          Skin::dark,
          { 0, 0, 200, 30 },
          false,
          true,
          true,
          false,
          false,
          "",
          1,
          "Rename",
          &Theme::text },
        { "highlighted but inactive: no fill",
          Skin::onyx,
          { 0, 0, 200, 30 },
          false,
          false,
          true,
          false,
          false,
          "",
          0,
          "Rename",
          &Theme::textFaint },
        { "ticked and inactive: dot and faint text",
          Skin::instrument,
          { 0, 0, 200, 30 },
          false,
          false,
          false,
          true,
          false,
          "",
          1,
          "Rename",
          &Theme::textFaint },
        { "sub-menu and shortcut: only the arrow",
          Skin::dark,
          { 0, 0, 200, 30 },
          false,
          true,
          false,
          false,
          true,
          "Ctrl+Q",
          1,
          "Rename",
          &Theme::text },
        { "shortcut",
          Skin::dark,
          { 0, 0, 200, 30 },
          false,
          true,
          false,
          false,
          false,
          "Ctrl+Q",
          0,
          "RenameCtrl+Q",
          &Theme::text },
        { "20 px wide: no text area",
          Skin::dark,
          { 0, 0, 20, 30 },
          false,
          true,
          false,
          false,
          false,
          "",
          0,
          "",
          &Theme::text },
        { "separator", Skin::dark, { 0, 10, 120, 9 }, true, true, false, false, false, "", 1, "", &Theme::hairline },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        useSkin (c.skin);
        RecordingCanvas canvas (300, 60);
        // The two null pointers are the icon and the custom text colour, so the item has to take
        // its colour from the theme.
        lookAndFeel.drawPopupMenuItem (canvas.g, c.area, c.separator, c.active, c.highlighted, c.ticked, c.subMenu,
                                       "Rename", c.shortcut, nullptr, nullptr);

        EXPECT_EQ ((int) canvas.context.fills.size(), c.expectedFills);
        EXPECT_EQ (canvas.context.glyphText(), c.expectedText);
        // The item's text in its colour, a shortcut in the faint one.
        const auto& glyphs = canvas.context.glyphs;
        // "Rename" has six letters, so glyphs 0 to 5 belong to the item and those from 6 on to the
        // shortcut.
        for (size_t i = 0; i < glyphs.size(); ++i)
            EXPECT_EQ (glyphs[i].colour, i < 6 ? Theme::get().*c.textRole : Theme::get().textFaint);
    }

    // A separator of odd height 9 puts its line 4 px down, 8 px in from both sides.
    useSkin (Skin::dark);
    RecordingCanvas canvas (300, 60);
    lookAndFeel.drawPopupMenuItem (canvas.g, { 0, 10, 120, 9 }, true, true, false, false, false, {}, {}, nullptr,
                                   nullptr);
    ASSERT_EQ (canvas.context.fills.size(), 1u);
    // The line starts at y = 10 + 4 = 14 and is 120 - 2 * 8 = 104 px wide.
    EXPECT_EQ (canvas.context.fills[0].bounds, juce::Rectangle<float> (8, 14, 104, 1));

    // A ticked item uses the semi-bold font and a gradient dot under dark.
    RecordingCanvas ticked (300, 60);
    lookAndFeel.drawPopupMenuItem (ticked.g, { 0, 0, 200, 30 }, false, true, false, true, false, "Rename", {}, nullptr,
                                   nullptr);
    ASSERT_EQ (ticked.context.fills.size(), 1u);
    EXPECT_TRUE (ticked.context.fills[0].isGradient);
    // The tick column covers x from 14 to 26, so a 6 px dot centred in it starts at 14 + 3 = 17,
    // and at 15 - 3 = 12 in the 30 px height.
    EXPECT_EQ (ticked.context.fills[0].bounds, juce::Rectangle<float> (17, 12, 6, 6));
    ASSERT_FALSE (ticked.context.glyphs.empty());
    EXPECT_EQ (ticked.context.glyphs.front().font, Theme::font (13, velto::SemiBold));
    EXPECT_NEAR (ticked.context.glyphs.front().x, 26.0f, 0.5f); // after the 12 px tick column
}

// Pressing moves the face down by up to 3 px while the side's lower edge stays where it is, so the
// key appears to sink.
TEST_F (LookAndFeelTest, RaisedKeySinksOverItsSide)
{
    const juce::Rectangle<float> r (10, 10, 40, 14);
    const juce::Colour face (0xFFECECE7);

    for (float press : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (press);
        RecordingCanvas canvas;
        velto::draw::raised (canvas.g, r, 4, face, press);

        const auto& fills = canvas.context.fills;
        ASSERT_EQ (fills.size(), 5u); // shadow, side, face, top highlight, outline
        // Half pressed, the face lies at 11.5 and ends at 25.5, which leaves 1.5 px of the side
        // visible above its bottom at 27.
        const auto faceY = 10 + 3 * press;
        EXPECT_NEAR (fills[2].bounds.getY(), faceY, 1.0e-4f);
        EXPECT_NEAR (fills[2].bounds.getHeight(), 14, 1.0e-4f);
        EXPECT_EQ (fills[2].colour, face);
        EXPECT_EQ (fills[1].colour, face.darker (0.32f));
        // The side always reaches 3 px below the key; fully pressed the face covers it.
        EXPECT_NEAR (fills[1].bounds.getBottom(), 27, 1.0e-4f);
        EXPECT_NEAR (fills[2].bounds.getBottom(), faceY + 14, 1.0e-4f);
        // The highlight is inset by the corner radius of 4 on both sides, 40 - 8 = 32 px wide, and
        // moves down with the face.
        EXPECT_EQ (fills[3].bounds, juce::Rectangle<float> (14, faceY + 1, 32, 1));
        // A juce::Colour stores alpha in 8 bits, so the expected value goes through withAlpha to
        // get the same rounding; a literal 0.55 would not match exactly.
        EXPECT_FLOAT_EQ (fills[3].colour.getFloatAlpha(), juce::Colours::white.withAlpha (0.55f).getFloatAlpha());
    }
}

// The button is painted as a raised key under instrument and flat under the other skins. Red is
// passed as the button's own colour throughout, and the expected faces come from the theme
// instead.
TEST_F (LookAndFeelTest, TextButtonsPerSkin)
{
    juce::TextButton button ("OK");
    button.setSize (60, 20);

    // Under instrument a 20 px button is a 14 px key with a 3 px side.
    useSkin (Skin::instrument);
    RecordingCanvas key;
    lookAndFeel.drawButtonBackground (key.g, button, juce::Colours::red, false, false);
    ASSERT_EQ (key.context.fills.size(), 5u);
    // A 1.5 px margin leaves 57 x 17, and the 3 px side takes its share of the height, so the face
    // is 14 px high. The side then ends at 1.5 + 14 + 3 = 18.5.
    EXPECT_EQ (key.context.fills[2].bounds, juce::Rectangle<float> (1.5f, 1.5f, 57, 14));
    EXPECT_EQ (key.context.fills[2].colour, Theme::get().control);
    EXPECT_NEAR (key.context.fills[1].bounds.getBottom(), 18.5f, 1.0e-4f);

    // Pressed and hovered: the hover face, 2.1 px down.
    RecordingCanvas pressed;
    lookAndFeel.drawButtonBackground (pressed.g, button, juce::Colours::red, true, true);
    ASSERT_EQ (pressed.context.fills.size(), 5u);
    // 2.1 px is 0.7 of the full 3 px travel, so a held button does not sink completely and part of
    // its side stays visible.
    EXPECT_NEAR (pressed.context.fills[2].bounds.getY(), 1.5f + 2.1f, 1.0e-4f);
    EXPECT_EQ (pressed.context.fills[2].colour, Theme::get().controlHover);

    // Dark and onyx: a flat face and an outline, whatever colour the button asks for.
    for (auto skin : { Skin::dark, Skin::onyx })
    {
        useSkin (skin);
        struct Case
        {
            bool highlighted, down;
            Role face;
        };
        // The third case sets both flags: being held down wins over being hovered.
        for (const auto& c : { Case { false, false, &Theme::control }, Case { true, false, &Theme::controlHover },
                               Case { true, true, &Theme::raised } })
        {
            RecordingCanvas flat;
            lookAndFeel.drawButtonBackground (flat.g, button, juce::Colours::red, c.highlighted, c.down);
            ASSERT_EQ (flat.context.fills.size(), 2u);
            EXPECT_EQ (flat.context.fills[0].colour, Theme::get().*c.face);
            EXPECT_EQ (flat.context.fills[1].colour, Theme::get().outline);
        }
    }
}

// The resize corner is marked by three dots, and stays blank under instrument even with the mouse
// over it.
TEST_F (LookAndFeelTest, CornerResizerDotsOutsideInstrument)
{
    useSkin (Skin::instrument);
    RecordingCanvas hidden;
    lookAndFeel.drawCornerResizer (hidden.g, 20, 20, true, false);
    EXPECT_TRUE (hidden.context.fills.empty());

    useSkin (Skin::onyx);
    for (bool over : { false, true })
    {
        RecordingCanvas canvas;
        lookAndFeel.drawCornerResizer (canvas.g, 20, 20, over, false);
        ASSERT_EQ (canvas.context.fills.size(), 3u);
        // The dots form an L whose corner is 6 px in from the right and bottom edges, with the
        // other two 5 px to the left and above. The order is the painting order.
        const juce::Point<float> centres[] = { { 14, 14 }, { 9, 14 }, { 14, 9 } };
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_NEAR (canvas.context.fills[i].bounds.getCentreX(), centres[i].x, 1.0e-3f);
            EXPECT_NEAR (canvas.context.fills[i].bounds.getCentreY(), centres[i].y, 1.0e-3f);
            EXPECT_NEAR (canvas.context.fills[i].bounds.getWidth(), 2.4f, 1.0e-3f);
            // Hovering changes just the strength of the dots, from 0.45 to 0.9, and leaves their
            // place and 2.4 px size alone.
            EXPECT_EQ (canvas.context.fills[i].colour, Theme::get().textDim.withAlpha (over ? 0.9f : 0.45f));
        }
    }
}
