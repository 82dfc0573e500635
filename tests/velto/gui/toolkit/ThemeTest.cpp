/*
 * Checks the colours, accents and skins that Theme::apply sets on two shared themes, the interface
 * one from get() and the screen one from screen(). Tests start from a reset state, apply one or
 * more skins and compare the results with literal colours or with a copy taken earlier. Further
 * tests cover the order in which a lock, an override and a request decide the skin, the derived
 * accents, and the band colours. As the themes, the lock and the override are shared by the whole
 * process, what one case sets lasts until it is replaced or reset.
 */
#include "velto/gui/toolkit/Theme.h"
#include "../support/ThemeReset.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using velto::Accent;
using velto::Skin;
using velto::Theme;
using Role = juce::Colour Theme::*;

// Pointers to members let one loop read the same role from either theme. Failure messages print an
// index into this list, counted from 0, so role #11 is text. The comparison of rebuilt themes
// covers just the roles listed here, so a new one has to be added to be checked.
const Role allRoles[] = { &Theme::base,    &Theme::window,    &Theme::header,       &Theme::panel,
                          &Theme::raised,  &Theme::control,   &Theme::controlHover, &Theme::hairline,
                          &Theme::outline, &Theme::grid,      &Theme::gridStrong,   &Theme::text,
                          &Theme::textDim, &Theme::textFaint, &Theme::textDisabled, &Theme::danger,
                          &Theme::warning, &Theme::good,      &Theme::backdrop,     &Theme::highlight };

// The accent passed to apply in most tests. Its four colours differ from each other and from the
// default, so a swapped or stale field shows up.
const Accent productAccent { juce::Colour (0xFF10A0F0), juce::Colour (0xFF20B0E0), juce::Colour (0xFF3060D0),
                             juce::Colour (0xFF405060) };
// What both themes hold before a skin has been applied.
const Accent defaultAccent { juce::Colour (0xFFFF9A3C), juce::Colour (0xFFFF3D6E), juce::Colour (0xFFFFBF1A),
                             juce::Colour (0xFFE4B09A) };
// Onyx replaces the accent passed to apply with fixed ones, and the interface and the screen get
// different sets.
const Accent onyxInterfaceAccent { juce::Colour (0xFFD8CCFF), juce::Colour (0xFF9EC0FF), juce::Colour (0xFFD8CCFF),
                                   juce::Colour (0xFF1B1834) };
const Accent onyxScreenAccent { juce::Colour (0xFFEDEAF2), juce::Colour (0xFFC9C4DC), juce::Colour (0xFFD8CCFF),
                                juce::Colour (0xFF1B1834) };
// Under instrument the screen mixes both sources: primary and secondary are one fixed dark colour,
// the second at alpha 0xCC, or 80 percent, while ink and soft come from the product. It reads
// productAccent and so has to be defined after it.
const Accent instrumentScreenAccent { juce::Colour (0xFF1C2218), juce::Colour (0xCC1C2218), productAccent.ink,
                                      productAccent.soft };

bool sameAccent (const Accent& a, const Accent& b)
{
    return a.primary == b.primary && a.secondary == b.secondary && a.ink == b.ink && a.soft == b.soft;
}

// Prints the accent when a comparison fails. Alpha is included, because two of the colours
// compared here differ in nothing else.
std::string describe (const Accent& a)
{
    return (a.primary.toDisplayString (true) + " " + a.secondary.toDisplayString (true) + " "
            + a.ink.toDisplayString (true) + " " + a.soft.toDisplayString (true))
        .toStdString();
}

// One expected colour, in the screen theme if screen is true and in the interface theme otherwise.
struct RoleCheck
{
    bool screen;
    Role role;
    juce::uint32 argb;
};

struct ApplyCase
{
    const char* name;
    // Skins applied in this order after a reset; an empty list checks the start state itself.
    std::vector<Skin> sequence;
    // Kept apart because they can differ: under instrument the screen theme reports the dark skin,
    // yet its isDark is false.
    Skin interfaceSkin, screenSkin;
    Accent interfaceAccent, screenAccent;
    bool interfaceDark, screenDark;
    std::vector<RoleCheck> roles;
};

class ThemeTest : public ::testing::Test
{
protected:
    velto::test::ScopedThemeReset reset;
};
} // namespace

TEST_F (ThemeTest, ApplySequencesGiveRolesAccentsAndSkins)
{
    // The fresh state is not the same as an applied dark skin: textDim is 0xFF8E98A8 before and
    // 0xFF9AA4B3 after. The rows with two skins look for leftovers, for example that good goes
    // back from onyx blue to 0xFF3DDC97 and the backdrop from black to 0xFF07090D.
    const ApplyCase cases[] = {
        { "fresh",
          {},
          Skin::dark,
          Skin::dark,
          defaultAccent,
          defaultAccent,
          true,
          true,
          { { false, &Theme::textDim, 0xFF8E98A8 },
            { false, &Theme::textFaint, 0xFF566070 },
            { true, &Theme::textDim, 0xFF8E98A8 },
            { false, &Theme::base, 0xFF07090D } } },
        { "dark",
          { Skin::dark },
          Skin::dark,
          Skin::dark,
          productAccent,
          productAccent,
          true,
          true,
          { { false, &Theme::textDim, 0xFF9AA4B3 },
            { false, &Theme::textFaint, 0xFF808A9A },
            { true, &Theme::textDim, 0xFF9AA4B3 },
            { false, &Theme::hairline, 0x14FFFFFF } } },
        { "instrument",
          { Skin::instrument },
          Skin::instrument,
          Skin::dark,
          productAccent,
          instrumentScreenAccent,
          false,
          false,
          { { false, &Theme::base, 0xFFC6C6BF },
            { false, &Theme::backdrop, 0xFFBFC1BD },
            { false, &Theme::text, 0xFF141514 },
            { true, &Theme::base, 0xFFC4CBB3 },
            { true, &Theme::backdrop, 0xFF07090D },
            { true, &Theme::hairline, 0x2E1C2218 },
            { true, &Theme::textDim, 0xDB1C2218 },
            { true, &Theme::good, 0xFF1C2218 },
            { true, &Theme::danger, 0xFF7A2416 } } },
        { "onyx",
          { Skin::onyx },
          Skin::onyx,
          Skin::onyx,
          onyxInterfaceAccent,
          onyxScreenAccent,
          true,
          true,
          { { false, &Theme::base, 0xFF050506 },
            { true, &Theme::base, 0xFF050506 },
            { false, &Theme::good, 0xFF8DB8FF },
            { true, &Theme::outline, 0x2CEDEAF2 },
            { false, &Theme::backdrop, 0xFF000000 } } },
        { "onyx then dark",
          { Skin::onyx, Skin::dark },
          Skin::dark,
          Skin::dark,
          productAccent,
          productAccent,
          true,
          true,
          { { false, &Theme::base, 0xFF07090D },
            { false, &Theme::good, 0xFF3DDC97 },
            { false, &Theme::backdrop, 0xFF07090D },
            { true, &Theme::highlight, 0xFFFFFFFF } } },
        { "instrument then onyx",
          { Skin::instrument, Skin::onyx },
          Skin::onyx,
          Skin::onyx,
          onyxInterfaceAccent,
          onyxScreenAccent,
          true,
          true,
          { { true, &Theme::backdrop, 0xFF000000 } } },
        { "dark then instrument",
          { Skin::dark, Skin::instrument },
          Skin::instrument,
          Skin::dark,
          productAccent,
          instrumentScreenAccent,
          false,
          false,
          { { false, &Theme::textDim, 0xFF4A4C49 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The fixture is set up once per test, not per row, so without this reset a row would
        // start from the skin of the row before.
        velto::test::ScopedThemeReset::reset();
        for (auto skin : c.sequence)
            Theme::apply (skin, productAccent);

        const auto& ui = Theme::get();
        const auto& scr = Theme::screen();
        EXPECT_EQ (ui.skin, c.interfaceSkin);
        EXPECT_EQ (scr.skin, c.screenSkin);
        EXPECT_TRUE (sameAccent (ui.accent, c.interfaceAccent)) << describe (ui.accent);
        EXPECT_TRUE (sameAccent (scr.accent, c.screenAccent)) << describe (scr.accent);
        EXPECT_EQ (ui.isDark, c.interfaceDark);
        EXPECT_EQ (scr.isDark, c.screenDark);

        // The flag picks the theme and the member pointer then reads the role from it. Comparing
        // ARGB values includes alpha, which matters for the translucent hairlines and outlines.
        for (const auto& check : c.roles)
            EXPECT_EQ (((check.screen ? scr : ui).*check.role).getARGB(), check.argb)
                << (check.screen ? "screen " : "interface ") << "role #"
                << (std::find (std::begin (allRoles), std::end (allRoles), check.role) - std::begin (allRoles));
    }
}

TEST_F (ThemeTest, ApplyRebuildsBothThemesWhole)
{
    // Whatever came before, a skin gives exactly the themes it gives from the start state.
    const Skin skins[] = { Skin::instrument, Skin::dark, Skin::onyx };

    for (auto next : skins)
    {
        velto::test::ScopedThemeReset::reset();
        Theme::apply (next, productAccent);
        // Copies, not references: the applies below change the shared themes, and a reference
        // would end up comparing a theme with itself.
        const auto expectedUi = Theme::get();
        const auto expectedScreen = Theme::screen();

        // Runs all nine ordered pairs, including a skin applied twice in a row.
        for (auto previous : skins)
        {
            SCOPED_TRACE (juce::String ((int) previous) + " then " + juce::String ((int) next));
            velto::test::ScopedThemeReset::reset();
            // Uses another accent than the second apply, so a role that kept a colour from the
            // first accent would differ as well.
            Theme::apply (previous, defaultAccent);
            Theme::apply (next, productAccent);

            for (auto role : allRoles)
            {
                EXPECT_EQ (Theme::get().*role, expectedUi.*role);
                EXPECT_EQ (Theme::screen().*role, expectedScreen.*role);
            }
        }
    }
}

TEST_F (ThemeTest, EffectiveSkinPrefersLockThenOverride)
{
    struct Case
    {
        std::optional<Skin> locked, override;
        Skin requested, expected;
    };

    // The lock beats the override, and the override beats the request. In the fifth row onyx is
    // locked, dark is the override and instrument is requested, and the result is onyx.
    const Case cases[] = {
        { {}, {}, Skin::instrument, Skin::instrument },
        { {}, {}, Skin::dark, Skin::dark },
        { {}, Skin::dark, Skin::instrument, Skin::dark },
        { Skin::onyx, {}, Skin::instrument, Skin::onyx },
        { Skin::onyx, Skin::dark, Skin::instrument, Skin::onyx },
        { Skin::instrument, Skin::onyx, Skin::dark, Skin::instrument },
    };

    for (const auto& c : cases)
    {
        // Both settings outlive the call, so each row assigns both of them, empty ones included;
        // otherwise a lock from an earlier row would still decide the later ones.
        Theme::lockedSkin() = c.locked;
        Theme::skinOverride() = c.override;
        EXPECT_EQ (Theme::effectiveSkin (c.requested), c.expected);
    }
}

TEST_F (ThemeTest, InstrumentAndFocusAccents)
{
    const juce::Colour primary (0xFF10A0F0);
    // Repeats the expected derivation on the test's own primary. Its brightness of about 0.94
    // becomes 0.77 and its saturation of about 0.93 becomes 0.79.
    const auto derived = primary.withMultipliedSaturation (0.85f).withMultipliedBrightness (0.82f);

    struct Case
    {
        juce::uint32 ink;
        Skin skin;
        juce::Colour instrument, focus;
    };

    // Only a fully transparent ink counts as unset and falls back to the derived colour; an alpha
    // of 1 is enough for it to be used as it is. The focus accent equals the instrument accent
    // under the instrument skin and is the primary under the other two.
    const Case cases[] = {
        { 0x00000000, Skin::instrument, derived, derived },
        { 0x01000000, Skin::instrument, juce::Colour (0x01000000), juce::Colour (0x01000000) },
        { 0xFF3060D0, Skin::instrument, juce::Colour (0xFF3060D0), juce::Colour (0xFF3060D0) },
        { 0xFF3060D0, Skin::dark, juce::Colour (0xFF3060D0), primary },
        { 0x00000000, Skin::onyx, derived, primary },
    };

    for (const auto& c : cases)
    {
        // A local theme is enough, as both accents are computed from its own accent and skin and
        // no apply is needed.
        Theme theme;
        theme.accent = { primary, juce::Colour (0xFF000000), juce::Colour (c.ink), {} };
        theme.skin = c.skin;
        EXPECT_EQ (theme.instrumentAccent(), c.instrument) << juce::String::toHexString (c.ink);
        EXPECT_EQ (theme.focusAccent(), c.focus) << juce::String::toHexString (c.ink);
    }

    // The derived colour really is a darker, less saturated primary.
    EXPECT_LT (derived.getSaturation(), primary.getSaturation());
    EXPECT_LT (derived.getBrightness(), primary.getBrightness());
}

TEST_F (ThemeTest, BandColoursWrapAndFollowTheSkin)
{
    struct Case
    {
        int band;
        juce::uint32 lcd, neon;
    };

    // Eight colours repeat: band 8 gets the colour of band 0 and band 9 that of band 1. A negative
    // band gets the colour of band 0 and does not count back from the end.
    const Case cases[] = {
        { -3, 0xFF0A5F75, 0xFF3DE0FF }, { 0, 0xFF0A5F75, 0xFF3DE0FF }, { 1, 0xFF5B3FA8, 0xFF8F7BFF },
        { 7, 0xFFA02222, 0xFFFF5C5C },  { 8, 0xFF0A5F75, 0xFF3DE0FF }, { 9, 0xFF5B3FA8, 0xFF8F7BFF },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.band);
        // bandColour takes only the band number and finds the skin in the shared theme, so the
        // skin is applied again before each call. Under onyx all bands have the same colour.
        Theme::apply (Skin::instrument, productAccent);
        EXPECT_EQ (velto::bandColour (c.band).getARGB(), c.lcd);
        Theme::apply (Skin::dark, productAccent);
        EXPECT_EQ (velto::bandColour (c.band).getARGB(), c.neon);
        Theme::apply (Skin::onyx, productAccent);
        EXPECT_EQ (velto::bandColour (c.band).getARGB(), 0xFFDCDDE2u);
    }
}
