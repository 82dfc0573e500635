#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace velto
{
/** The editor's look: a light hardware panel, a blue-black palette or near-black onyx stone. */
enum class Skin : int
{
    instrument = 0,
    dark = 1,
    onyx = 2
};

/** Font weights the font roles take (an unscoped enumeration so that it converts to int). */
enum Weight : int
{
    Regular = 0,
    Medium = 1,
    SemiBold = 2,
    Bold = 3,
    ExtraBold = 4
};

/** A product's accent colours. */
struct Accent
{
    juce::Colour primary;   // focus, caret, selection; first colour of accent gradients
    juce::Colour secondary; // second colour of two-colour accent gradients
    juce::Colour ink;       // the accent under the instrument skin; fully transparent: derived from primary
    juce::Colour soft;      // kept for products; no painter reads it
};

/**
    The process-wide palette every painter reads at paint time. There are two instances, one for
    the interface and one for display screens, rebuilt together by apply(). A default-constructed
    theme holds the dark palette.
*/
class Theme
{
public:
    juce::Colour base { 0xFF07090D };
    juce::Colour window { 0xFF0D1117 };
    juce::Colour header { 0xFF131821 };
    juce::Colour panel { 0xFF11161E };
    juce::Colour raised { 0xFF1A212C };
    juce::Colour control { 0xFF222A36 };
    juce::Colour controlHover { 0xFF2B3442 };
    juce::Colour hairline { 0x14FFFFFF };
    juce::Colour outline { 0x26FFFFFF };
    juce::Colour grid { 0x0DFFFFFF };
    juce::Colour gridStrong { 0x1AFFFFFF };
    juce::Colour text { 0xFFE9EDF3 };
    juce::Colour textDim { 0xFF8E98A8 };
    juce::Colour textFaint { 0xFF566070 };
    juce::Colour textDisabled { 0xFF3C4452 };
    juce::Colour danger { 0xFFFF4D5E };
    juce::Colour warning { 0xFFFFB547 };
    juce::Colour good { 0xFF3DDC97 };
    juce::Colour backdrop { 0xFF07090D };
    juce::Colour highlight { 0xFFFFFFFF };
    bool isDark = true;
    Accent accent { juce::Colour (0xFFFF9A3C), juce::Colour (0xFFFF3D6E), juce::Colour (0xFFFFBF1A),
                    juce::Colour (0xFFE4B09A) };
    Skin skin = Skin::dark;

    /** The interface theme: panels, controls, menus, text. */
    static Theme& get();
    /** The screen theme: meters, graphs and readout windows. */
    static Theme& screen();
    /** A process-wide override of the user's stored skin; empty unless someone engages it. */
    static std::optional<Skin>& skinOverride();
    /** The skin a product locks its editors to; empty unless a product engages it. */
    static std::optional<Skin>& lockedSkin();
    /** The locked skin if engaged, else the override if engaged, else the requested skin. */
    static Skin effectiveSkin (Skin requested);
    /** Rebuilds both themes for a skin; under onyx the accent is replaced by a fixed one. */
    static void apply (Skin skin, Accent accent);

    /** The accent used under the instrument skin: ink, or a darker primary when ink is transparent. */
    juce::Colour instrumentAccent() const;
    /** The focus colour: the instrument accent under instrument, the primary accent otherwise. */
    juce::Colour focusAccent() const;

    // Font roles: every painter asks for a font by role and design size; the role picks the
    // face and the real height for the interface theme's skin.

    /** Body text. */
    static juce::Font font (float size, Weight weight);
    /** Condensed text: the plate lettering under onyx, body text otherwise. */
    static juce::Font condensed (float size, Weight weight);
    /** Figures with tabular digits. */
    static juce::Font numeric (float size, Weight weight);
    /** Small captions. */
    static juce::Font label (float size);
    /** Large display text for a CSS-like weight number (400 regular ... 800 extra bold). */
    static juce::Font display (float size, float cssWeight);
    /** Fixed-width figures. */
    static juce::Font mono (float size, bool bold);
    /** Captions on display screens. */
    static juce::Font screenLabel (float size);
    /** Small pixel-aligned captions. */
    static juce::Font pixel (float size);
    /** The handwritten face, in every skin. */
    static juce::Font hand (float size, bool display);
    /** The face the skin uses for a weight (null when the embedded face cannot be loaded). */
    static juce::Typeface::Ptr typeface (Weight weight);
};

/** The colour of band i of a multi-band display for the interface theme's skin. */
juce::Colour bandColour (int band);

namespace onyx::colours
{
    inline const juce::Colour stone { 0xFF050506 };
    inline const juce::Colour pearl { 0xFFEEEEF1 };
    inline const juce::Colour pearlBright { 0xFFF4F4F7 };
    inline const juce::Colour lilac { 0xFFDCDDE2 };
    inline const juce::Colour ice { 0xFFD4D5DA };
    inline const juce::Colour bolt { 0xFFE6E6EA };
    inline const juce::Colour boltBright { 0xFFF4F4F7 };
    inline const juce::Colour slabViolet { 0xFF1B1834 };
    inline const juce::Colour slabBlue { 0xFF131A32 };
    inline const juce::Colour clip { 0xFFFF3B30 };
} // namespace onyx::colours
} // namespace velto
