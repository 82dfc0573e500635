/*
 * Checks which typeface, style, height and tracking the Theme font functions and the toolkit
 * helpers give under each skin. A table covers the roles; the other tests look at the typefaces
 * behind them, namely how tabular digits are placed, how the face follows the skin, and how long a
 * loaded face is shared. Since the functions read the skin last applied, Theme::apply has to run
 * before a font or face is requested. The shutdown test clears the face cache in the middle of its
 * run and then has it rebuilt.
 */
#include "../support/ThemeReset.h"
#include "velto/gui/toolkit/Fonts.h"
#include "velto/gui/toolkit/TabularTypeface.h"
#include "velto/gui/toolkit/Theme.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using velto::Skin;
using velto::Theme;
using namespace velto; // Weight values

// Selects the digit check made for a role: equal widths for tabular, a narrower 1 for
// proportional, and no check for any.
enum class Digits
{
    tabular,
    proportional,
    any // the face's own digits are already fixed-width
};

struct RoleCase
{
    Skin skin;
    const char* role;
    // A function and not a ready font, because the table is built before the loop applies the
    // row's skin; a font made at that point would belong to whatever skin was active then.
    std::function<juce::Font()> make;
    const char* family;
    const char* style;
    // The height of the resulting font, after minimum sizes and the scale of the face, not the
    // size passed to the role.
    float height;
    // A fraction of the font height, as JUCE defines extra kerning, so it stays the same at all
    // sizes.
    float kerning;
    Digits digits;
};

float width (const juce::Font& font, const char* text)
{
    return font.getStringWidthFloat (text);
}

// Applies no skin itself; the tests do so, since most of them go through several skins or need a
// particular one.
class ThemeFontsTest : public ::testing::Test
{
protected:
    velto::test::ScopedThemeReset reset;
};
} // namespace

TEST_F (ThemeFontsTest, RolesPickFaceHeightAndKerningPerSkin)
{
    const auto instrument = Skin::instrument, dark = Skin::dark, onyx = Skin::onyx;
    const char* rc = "Roboto Condensed";

    // Heights are an adjusted size times a factor. Dark label(9) counts as 11 and gives 11 x 1.12
    // = 12.32; dark numeric(12) counts as 13 and gives 13 x 1.08 = 14.04, the same as numeric(13),
    // while 12.5 counts as 13.5 and gives 14.58. Roboto Condensed uses 1.355, so onyx numeric(12)
    // is 13 x 1.355 = 17.615. The geist helper does not scale, and its weight 9 ends up as
    // ExtraBold. A changed minimum or factor therefore shows up in several rows.
    const RoleCase cases[] = {
        // Body text: Inter under onyx (never below 12.5, ExtraBold gives Bold), Geist at 1.12 x otherwise.
        { onyx, "font(10, Regular)", [] { return Theme::font (10, Regular); }, "Inter", "Regular", 12.5f, 0,
          Digits::any },
        { onyx, "font(14, ExtraBold)", [] { return Theme::font (14, ExtraBold); }, "Inter", "Bold", 14, 0,
          Digits::any },
        { onyx, "font(13, Medium)", [] { return Theme::font (13, Medium); }, "Inter", "Medium", 13, 0, Digits::any },
        { dark, "font(10, Regular)", [] { return Theme::font (10, Regular); }, "Geist", "Regular", 11.2f, 0,
          Digits::proportional },
        { instrument, "font(13, ExtraBold)", [] { return Theme::font (13, ExtraBold); }, "Geist", "ExtraBold", 14.56f,
          0, Digits::proportional },
        // Condensed.
        { onyx, "condensed(10, Bold)", [] { return Theme::condensed (10, Bold); }, rc, "Medium", 13.55f, 0.02f,
          Digits::any },
        { onyx, "condensed(10, ExtraBold)", [] { return Theme::condensed (10, ExtraBold); }, rc, "Bold", 13.55f, 0.02f,
          Digits::any },
        { dark, "condensed(10, Bold)", [] { return Theme::condensed (10, Bold); }, "Geist", "Bold", 11.2f, 0,
          Digits::proportional },
        // Figures: the adjusted size makes 12 and 13 equal and 12.5 larger than both.
        { dark, "numeric(10)", [] { return Theme::numeric (10, Regular); }, "Geist", "Regular Tabular", 11.88f, 0,
          Digits::tabular },
        { dark, "numeric(12)", [] { return Theme::numeric (12, Bold); }, "Geist", "Bold Tabular", 14.04f, 0,
          Digits::tabular },
        { dark, "numeric(13)", [] { return Theme::numeric (13, Bold); }, "Geist", "Bold Tabular", 14.04f, 0,
          Digits::tabular },
        { dark, "numeric(12.5)", [] { return Theme::numeric (12.5f, Medium); }, "Geist", "Medium Tabular", 14.58f, 0,
          Digits::tabular },
        { dark, "numeric(8)", [] { return Theme::numeric (8, Medium); }, "Geist", "Medium Tabular", 11.88f, 0,
          Digits::tabular },
        { onyx, "numeric(12)", [] { return Theme::numeric (12, Bold); }, rc, "Medium Tabular", 17.615f, 0.02f,
          Digits::tabular },
        // Labels.
        { onyx, "label(11)", [] { return Theme::label (11); }, rc, "Medium", 16.26f, 0.02f, Digits::any },
        { dark, "label(9)", [] { return Theme::label (9); }, "Geist", "Medium", 12.32f, 0.01f, Digits::proportional },
        { instrument, "label(14)", [] { return Theme::label (14); }, "Geist", "Medium", 15.68f, 0.01f,
          Digits::proportional },
        // Display: the CSS weight picks the face; heavy Geist is tracked tighter.
        { onyx, "display(30, 700)", [] { return Theme::display (30, 700); }, rc, "Medium", 40.65f, 0.02f, Digits::any },
        { onyx, "display(30, 750)", [] { return Theme::display (30, 750); }, rc, "Bold", 40.65f, 0.02f, Digits::any },
        { dark, "display(30, 649)", [] { return Theme::display (30, 649); }, "Geist", "SemiBold", 33.6f, -0.005f,
          Digits::proportional },
        { dark, "display(30, 650)", [] { return Theme::display (30, 650); }, "Geist", "Bold", 33.6f, -0.025f,
          Digits::proportional },
        { dark, "display(30, 449)", [] { return Theme::display (30, 449); }, "Geist", "Regular", 33.6f, -0.005f,
          Digits::proportional },
        { instrument, "display(20, 800)", [] { return Theme::display (20, 800); }, "Geist", "ExtraBold", 22.4f, -0.025f,
          Digits::proportional },
        // Fixed-width figures.
        { dark, "mono(10, false)", [] { return Theme::mono (10, false); }, "Geist", "Regular Tabular", 11.88f, 0,
          Digits::tabular },
        { dark, "mono(14, true)", [] { return Theme::mono (14, true); }, "Geist", "SemiBold Tabular", 15.12f, 0,
          Digits::tabular },
        { onyx, "mono(10, true)", [] { return Theme::mono (10, true); }, rc, "Medium Tabular", 14.905f, 0.02f,
          Digits::tabular },
        // Screen captions: tabular Geist under instrument only.
        { instrument, "screenLabel(9)", [] { return Theme::screenLabel (9); }, "Geist", "Medium Tabular", 11.88f, 0,
          Digits::tabular },
        { dark, "screenLabel(9)", [] { return Theme::screenLabel (9); }, "Geist", "Medium", 12.32f, 0.01f,
          Digits::proportional },
        { onyx, "screenLabel(9)", [] { return Theme::screenLabel (9); }, rc, "Medium", 14.905f, 0.02f, Digits::any },
        // Pixel captions.
        { dark, "pixel(9)", [] { return Theme::pixel (9); }, "Geist", "Medium", 11.88f, 0, Digits::proportional },
        { onyx, "pixel(9)", [] { return Theme::pixel (9); }, rc, "Medium", 14.905f, 0.02f, Digits::any },
        // The hand in every skin.
        { onyx, "hand(31, true)", [] { return Theme::hand (31, true); }, "Sedgwick Ave Display", "Regular", 31, 0,
          Digits::any },
        { instrument, "hand(20, false)", [] { return Theme::hand (20, false); }, "Sedgwick Ave", "Regular", 20, 0,
          Digits::any },
        // The toolkit helpers.
        { dark, "plateFont(10, Bold, false)", [] { return plateFont (10, Bold, false); }, rc, "Medium", 13.55f, 0.02f,
          Digits::any },
        { dark, "geist(12, ExtraBold, true)", [] { return geist (12, ExtraBold, true); }, "Geist", "ExtraBold Tabular",
          12, 0, Digits::tabular },
        { dark, "geist(12, 9, false)", [] { return geist (12, 9, false); }, "Geist", "ExtraBold", 12, 0,
          Digits::proportional },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.role) + " under skin " + juce::String ((int) c.skin));
        // Must come before make(), which reads the skin applied here.
        Theme::apply (c.skin, {});
        const auto font = c.make();

        EXPECT_EQ (font.getTypefaceName(), c.family);
        EXPECT_EQ (font.getTypefaceStyle(), c.style);
        EXPECT_NEAR (font.getHeight(), c.height, 1.0e-3f);
        EXPECT_NEAR (font.getExtraKerningFactor(), c.kerning, 1.0e-6f);

        // The face really is the embedded one, not a system fallback of a similar name.
        auto face = font.getTypefacePtr();
        // Asserted, not expected, because the next line dereferences the pointer.
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), c.family);

        // In a proportional face the 1 is narrower than the 0, so four of each tell the two kinds
        // apart: equal widths mean fixed cells.
        if (c.digits == Digits::tabular)
        {
            EXPECT_FLOAT_EQ (width (font, "1111"), width (font, "0000"));
        }
        else if (c.digits == Digits::proportional)
        {
            EXPECT_LT (width (font, "1111"), width (font, "0000"));
        }
    }
}

// Compares the plain and tabular faces glyph by glyph to show that digits are moved within a
// common cell and not stretched.
TEST_F (ThemeFontsTest, TabularFacesCentreEachDigitInOneCell)
{
    Theme::apply (Skin::dark, {});
    const auto plain = geist (100, Regular, false).getTypefacePtr();
    const auto tabular = geist (100, Regular, true).getTypefacePtr();
    // If both requests returned the same face, the comparisons below would compare it with itself
    // and prove little.
    ASSERT_NE (plain, tabular);

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    // JUCE returns one more offset than there are glyphs, so the advance of digit i is offsets[i +
    // 1] - offsets[i], valid up to i = 9. The widest digit's advance sets the cell.
    plain->getGlyphPositions ("0123456789", glyphs, offsets);
    float cell = 0;
    for (int i = 0; i < 10; ++i)
        cell = std::max (cell, offsets[i + 1] - offsets[i]);

    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE (i);
        const auto advance = offsets[i + 1] - offsets[i];
        juce::Path plainOutline, tabularOutline;
        ASSERT_TRUE (plain->getOutlineForGlyph (glyphs[i], plainOutline));
        // The glyph numbers come from the plain face and are used on the tabular one, so both must
        // number their glyphs alike.
        ASSERT_TRUE (tabular->getOutlineForGlyph (glyphs[i], tabularOutline));

        const auto a = plainOutline.getBounds();
        const auto b = tabularOutline.getBounds();
        // Half of the spare width goes on the left: in a cell of 0.6 a digit with an advance of
        // 0.4 moves right by 0.1. The outline's width and top must stay as they were.
        EXPECT_NEAR (b.getX() - a.getX(), (cell - advance) / 2, 1.0e-5f);
        EXPECT_NEAR (b.getWidth(), a.getWidth(), 1.0e-5f);
        EXPECT_NEAR (b.getY(), a.getY(), 1.0e-6f);
    }

    // Letters and punctuation keep their advances; digits take the cell.
    EXPECT_NEAR (tabular->getStringWidth ("12:30"), 4 * cell + plain->getStringWidth (":"), 1.0e-5f);
    EXPECT_NEAR (tabular->getStringWidth ("Gain"), plain->getStringWidth ("Gain"), 1.0e-6f);
    // Equal ascent and descent let tabular and plain text share a baseline and line height.
    EXPECT_FLOAT_EQ (tabular->getAscent(), plain->getAscent());
    EXPECT_FLOAT_EQ (tabular->getDescent(), plain->getDescent());
}

TEST_F (ThemeFontsTest, TypefaceFollowsTheSkin)
{
    struct Case
    {
        Skin skin;
        Weight weight;
        const char* family;
        const char* style;
    };

    // Under onyx this gives Roboto Condensed, although Theme::font uses Inter there. That family
    // is used in two styles only: Regular and Bold both map to Medium, and ExtraBold maps to Bold.
    const Case cases[] = {
        { Skin::dark, Regular, "Geist", "Regular" },         { Skin::dark, ExtraBold, "Geist", "ExtraBold" },
        { Skin::instrument, SemiBold, "Geist", "SemiBold" }, { Skin::onyx, Regular, "Roboto Condensed", "Medium" },
        { Skin::onyx, Bold, "Roboto Condensed", "Medium" },  { Skin::onyx, ExtraBold, "Roboto Condensed", "Bold" },
    };

    for (const auto& c : cases)
    {
        Theme::apply (c.skin, {});
        const auto face = Theme::typeface (c.weight);
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), c.family);
        EXPECT_EQ (face->getStyle(), c.style);
    }
}

// Compares pointers, not names: two equal faces loaded separately would have the same name and
// still fail.
TEST_F (ThemeFontsTest, FacesAreParsedOnceAndReleasedAtShutdown)
{
    Theme::apply (Skin::dark, {});
    // Held in a counted pointer until the end of the test. This keeps the face alive through the
    // shutdown and is the one reference expected to remain after it.
    auto first = Theme::typeface (Medium);
    EXPECT_EQ (Theme::font (20, Medium).getTypefacePtr(), first);
    EXPECT_EQ (Theme::typeface (Medium), first);

    // What JUCE does when the last plug-in instance goes: the cache lets its faces go, so only
    // this test still holds the face.
    EXPECT_GT (first->getReferenceCount(), 1);
    // Deletes all registered DeletedAtShutdown objects in the process, not just the font cache, so
    // whatever else registered one has to cope with its being gone.
    juce::DeletedAtShutdown::deleteAll();
    // Exactly 1 means nothing else kept the face. A Font stored in a variable further up would add
    // a reference and break this.
    EXPECT_EQ (first->getReferenceCount(), 1);

    // A later request builds a new cache.
    auto second = Theme::typeface (Medium);
    ASSERT_NE (second, nullptr);
    // The comparison is reliable because first is still alive, so the new face cannot have been
    // given its address.
    EXPECT_NE (second, first);
    EXPECT_EQ (Theme::typeface (Medium), second);
}
