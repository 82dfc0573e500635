/*
 * Holds two shared themes, one for the interface and one for display screens, and fills both when
 * a skin is applied. A builder makes a complete palette, then apply sets the accent and skin on
 * top, in that order, because assigning a palette replaces those fields too. Choosing between a
 * locked, an overriding and a requested skin is a separate step that apply does not perform
 * itself. The accent and band colour queries depend on the skin set last.
 */
#include "Theme.h"

namespace velto
{
namespace
{
    // Replaces the accent passed to apply when the skin is onyx.
    const Accent onyxAccent { juce::Colour (0xFFD8CCFF), juce::Colour (0xFF9EC0FF), juce::Colour (0xFFD8CCFF),
                              juce::Colour (0xFF1B1834) };

    Theme makeInstrumentInterface()
    {
        Theme t;
        t.base = juce::Colour (0xFFC6C6BF);
        t.window = juce::Colour (0xFFD4D4CE);
        t.header = juce::Colour (0xFFE2E2DC);
        t.panel = juce::Colour (0xFFDCDCD6);
        t.raised = juce::Colour (0xFFECECE7);
        t.control = juce::Colour (0xFFECECE7);
        t.controlHover = juce::Colour (0xFFF6F6F2);
        // The line colours are the text colour at low alpha, so they darken whichever surface lies
        // below: 0x26 is about 15 % and 0x55 about 33 %.
        t.hairline = juce::Colour (0x26141514);
        t.outline = juce::Colour (0x55141514);
        t.grid = juce::Colour (0x14141514);
        t.gridStrong = juce::Colour (0x33141514);
        t.text = juce::Colour (0xFF141514);
        t.textDim = juce::Colour (0xFF4A4C49);
        t.textFaint = juce::Colour (0xFF585A55);
        t.textDisabled = juce::Colour (0xFFA3A59F);
        t.danger = juce::Colour (0xFFD93B2B);
        t.warning = juce::Colour (0xFFE0A106);
        t.good = juce::Colour (0xFF2F9E5B);
        t.backdrop = juce::Colour (0xFFBFC1BD);
        t.highlight = juce::Colour (0xFFDCDCD6);
        t.isDark = false;
        return t;
    }

    // The olive LCD: dark ink at several strengths on a grey-green ground.
    Theme makeInstrumentScreen()
    {
        // Text, lines and the good state derive from this one ink, so changing it shifts them
        // together. The backdrop is not set here and keeps Theme's initial value.
        const juce::Colour ink (0xFF1C2218);

        Theme t;
        t.base = juce::Colour (0xFFC4CBB3);
        t.window = juce::Colour (0xFFBAC1A9);
        t.header = juce::Colour (0xFFB3BBA2);
        t.panel = juce::Colour (0xFFB3BBA2);
        t.raised = juce::Colour (0xFFBEC5AD);
        t.control = juce::Colour (0xFFBEC5AD);
        t.controlHover = juce::Colour (0xFFC7CDB6);
        t.hairline = ink.withAlpha (0.18f);
        t.outline = ink.withAlpha (0.38f);
        t.grid = ink.withAlpha (0.09f);
        t.gridStrong = ink.withAlpha (0.2f);
        t.text = ink;
        t.textDim = ink.withAlpha (0.86f);
        t.textFaint = ink.withAlpha (0.78f);
        t.textDisabled = ink.withAlpha (0.3f);
        t.danger = juce::Colour (0xFF7A2416);
        t.warning = juce::Colour (0xFF4F4210);
        t.good = ink;
        t.highlight = juce::Colour (0xFFCFD5C0);
        t.isDark = false;
        return t;
    }

    Theme makeOnyx()
    {
        Theme t;
        t.base = juce::Colour (0xFF050506);
        t.window = juce::Colour (0xFF0A0A0C);
        t.header = juce::Colour (0xFF101013);
        t.panel = juce::Colour (0xFF0D0D10);
        t.raised = juce::Colour (0xFF15151A);
        t.control = juce::Colour (0xFF17171C);
        t.controlHover = juce::Colour (0xFF222229);
        t.hairline = juce::Colour (0x18EDEAF2);
        t.outline = juce::Colour (0x2CEDEAF2);
        t.grid = juce::Colour (0x10EDEAF2);
        t.gridStrong = juce::Colour (0x22EDEAF2);
        t.text = juce::Colour (0xFFEDEAF2);
        t.textDim = juce::Colour (0xFFAAA7B5);
        t.textFaint = juce::Colour (0xFF8A8796);
        t.textDisabled = juce::Colour (0xFF3A3942);
        t.danger = juce::Colour (0xFFFF6B7A);
        t.warning = juce::Colour (0xFFFFC46B);
        t.good = juce::Colour (0xFF8DB8FF);
        t.backdrop = juce::Colour (0xFF000000);
        t.highlight = juce::Colour (0xFFF2EFFA);
        t.isDark = true;
        return t;
    }

    Theme makeDark()
    {
        Theme t;
        // Only these two roles differ from a default-constructed Theme, so changing Theme's
        // initial values changes this skin.
        t.textDim = juce::Colour (0xFF9AA4B3);
        t.textFaint = juce::Colour (0xFF808A9A);
        return t;
    }
} // namespace

// The same object is returned for the whole run and apply assigns into it. A kept reference
// therefore sees a new skin, while a copied Theme does not.
Theme& Theme::get()
{
    static Theme theme;
    return theme;
}

Theme& Theme::screen()
{
    static Theme theme;
    return theme;
}

// Callers set or clear the value through the reference. That alone changes no colours; it counts
// when effectiveSkin is next asked.
std::optional<Skin>& Theme::skinOverride()
{
    static std::optional<Skin> skin;
    return skin;
}

std::optional<Skin>& Theme::lockedSkin()
{
    static std::optional<Skin> skin;
    return skin;
}

// The lock wins over the override, and the override over the request. With onyx locked, dark
// overriding and instrument requested, the result is onyx.
Skin Theme::effectiveSkin (Skin requested)
{
    if (lockedSkin().has_value())
        return *lockedSkin();
    if (skinOverride().has_value())
        return *skinOverride();
    return requested;
}

void Theme::apply (Skin skin, Accent accent)
{
    auto& ui = get();
    auto& scr = screen();

    // Whole themes are replaced, so no role keeps a colour of an earlier skin.
    if (skin == Skin::instrument)
    {
        ui = makeInstrumentInterface();
        scr = makeInstrumentScreen();
        ui.accent = scr.accent = accent;
        ui.skin = scr.skin = Skin::instrument;

        // Screen accents become ink so that they read as part of the LCD. The other accent fields
        // keep the caller's values.
        scr.accent.primary = scr.text;
        scr.accent.secondary = scr.text.withAlpha (0.8f);
        // The screen theme does not report the instrument skin, so focusAccent on it returns the
        // ink set above instead of the instrument accent.
        scr.skin = Skin::dark;
    }
    else if (skin == Skin::onyx)
    {
        ui = scr = makeOnyx();
        ui.accent = scr.accent = onyxAccent;
        ui.skin = scr.skin = Skin::onyx;

        // The screen's primary accent equals the onyx text colour; the interface keeps the onyx
        // accent.
        scr.accent.primary = juce::Colour (0xFFEDEAF2);
        scr.accent.secondary = juce::Colour (0xFFC9C4DC);
    }
    else
    {
        ui = scr = makeDark();
        ui.accent = scr.accent = accent;
        // Skins without a branch of their own also get the dark palette, but the interface still
        // reports the skin that was passed in.
        ui.skin = skin;
        scr.skin = Skin::dark;
    }
}

juce::Colour Theme::instrumentAccent() const
{
    // A fully transparent ink means the accent brings none, so one is derived from the primary:
    // saturation 0.8 and brightness 1.0 become 0.68 and 0.82.
    if (accent.ink.isTransparent())
        return accent.primary.withMultipliedSaturation (0.85f).withMultipliedBrightness (0.82f);
    return accent.ink;
}

juce::Colour Theme::focusAccent() const
{
    return skin == Skin::instrument ? instrumentAccent() : accent.primary;
}

juce::Colour bandColour (int band)
{
    static const juce::Colour lcd[] = { juce::Colour (0xFF0A5F75), juce::Colour (0xFF5B3FA8), juce::Colour (0xFF9A1F66),
                                        juce::Colour (0xFF8F4504), juce::Colour (0xFF5F5300), juce::Colour (0xFF236B30),
                                        juce::Colour (0xFF2A54B8), juce::Colour (0xFFA02222) };
    static const juce::Colour neon[] = { juce::Colour (0xFF3DE0FF), juce::Colour (0xFF8F7BFF),
                                         juce::Colour (0xFFFF5FA8), juce::Colour (0xFFFFA53D),
                                         juce::Colour (0xFFE8E04A), juce::Colour (0xFF5BE37D),
                                         juce::Colour (0xFF4D9BFF), juce::Colour (0xFFFF5C5C) };

    // Negative bands use the first colour and higher ones wrap round: -3 gives 0, 8 gives 0 and 9
    // gives 1. The mask needs both tables to hold eight entries.
    const auto index = std::max (band, 0) & 7;
    // Read from the interface theme, because the screen theme reports dark under the instrument
    // skin and would select the neon colours.
    const auto skin = Theme::get().skin;

    // Onyx gives every band the same colour, so bands cannot be told apart by colour there.
    if (skin == Skin::onyx)
        return onyx::colours::lilac;
    return skin == Skin::instrument ? lcd[index] : neon[index];
}
} // namespace velto
