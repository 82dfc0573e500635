// The knob's parts on their own, without a knob: the layout per skin and size class, the drag's
// dead zone and fine mode, and how typed text becomes a value.

#include "velto/gui/controls/KnobDrag.h"
#include "velto/gui/controls/KnobLook.h"
#include "velto/gui/controls/KnobTextEntry.h"

#include <gtest/gtest.h>

namespace velto::test
{
// Computes the three areas from skin, size class and size alone, with no knob or theme set up.
TEST (KnobLayout, AreasPerSkinAndSizeClass)
{
    using E = KnobEmphasis;
    struct Case
    {
        const char* name;
        Skin skin;
        // In the bare row, the value takes the whole area, and dial and label stay empty.
        bool bare;
        E emphasis;
        int w, h;
        juce::Rectangle<float> dial;
        juce::Rectangle<int> label, value;
    };
    // In the instrument skin, the label starts 4 px below the dial and the value 17 px below that:
    // 100 + 4 = 104, then 121. Without room, the dial shrinks to nothing at the middle of the
    // width, but both texts keep their 17 px, so the value ends at 34 in a knob 30 px high.
    const Case cases[] = {
        { "onyx", Skin::onyx, false, E::standard, 70, 110, { 3, 19.5f, 64, 64 }, { 0, 0, 70, 16 }, { 6, 91, 58, 19 } },
        { "onyx bare: all glass", Skin::onyx, true, E::standard, 40, 20, {}, {}, { 0, 0, 40, 20 } },
        { "dark", Skin::dark, false, E::hero, 86, 110, { 6, 0, 74, 74 }, { 0, 74, 86, 17 }, { 0, 91, 86, 17 } },
        { "dark, no room for a dial",
          Skin::dark,
          false,
          E::standard,
          20,
          30,
          { 10, 0, 0, 0 },
          { 0, 0, 20, 17 },
          { 0, 17, 20, 17 } },
        { "instrument hero",
          Skin::instrument,
          false,
          E::hero,
          116,
          140,
          { 8, 0, 100, 100 },
          { 0, 104, 116, 17 },
          { 0, 121, 116, 17 } },
        { "instrument compact",
          Skin::instrument,
          false,
          E::compact,
          84,
          92,
          { 16, 0, 52, 52 },
          { 0, 56, 84, 17 },
          { 0, 73, 84, 17 } },
        // The texts start at 0.5 + 70 + 4 = 74.5: halves go to even.
        { "instrument, half a pixel",
          Skin::instrument,
          false,
          E::standard,
          86,
          111,
          { 8, 0.5f, 70, 70 },
          { 0, 74, 86, 17 },
          { 0, 91, 86, 17 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto layout = KnobLayout::of (c.skin, c.bare, c.emphasis, c.w, c.h);
        // Exact comparison of floats works here because the halves in the table have exact binary
        // forms.
        EXPECT_EQ (layout.dial, c.dial);
        EXPECT_EQ (layout.label, c.label);
        EXPECT_EQ (layout.value, c.value);
    }

    // A size class the table does not know counts as standard.
    EXPECT_EQ (KnobLayout::idealSize (static_cast<E> (7)), juce::Point<int> (86, 110));
}

// The angle is -135 + 270 * value degrees, with 0 pointing straight up and positive angles
// clockwise.
TEST (KnobPainter, AngleSweepsTwoHundredSeventyDegrees)
{
    EXPECT_NEAR (KnobPainter::angleFor (0.0f), juce::degreesToRadians (-135.0f), 1e-6f);
    EXPECT_NEAR (KnobPainter::angleFor (0.5f), 0.0f, 1e-6f);
    EXPECT_NEAR (KnobPainter::angleFor (1.0f), juce::degreesToRadians (135.0f), 1e-6f);
}

// Travel counts from the offset at which the drag started, here 3 px up, not from the press. 220
// px cover the range, sideways movement counts a quarter and fine mode a tenth.
TEST (KnobDrag, DeadZoneTravelAndFineMode)
{
    // Armed by a plain single press at value 0.2, up 3 px to start.
    const auto started = [] (bool fine) {
        // Returned by value, so each row and the Shift sequence below get a drag state of their
        // own.
        KnobDrag drag;
        drag.arm (true);
        EXPECT_FALSE (drag.start (2, { 0, -2 }, 0.2f, fine));
        EXPECT_TRUE (drag.start (3, { 0, -3 }, 0.2f, fine));
        EXPECT_FALSE (drag.start (4, { 0, -4 }, 0.2f, fine)); // once
        return drag;
    };

    struct Case
    {
        const char* name;
        bool fine;
        juce::Point<int> offset;
        float expected;
    };
    // First row: 113 - 3 = 110 px, 110 / 220 = 0.5, and 0.2 + 0.5 = 0.7. Fine mode makes that
    // 0.05. Sideways, 440 / 4 is again 110 px. The last row goes 220 px down to 0.2 - 1 = -0.8, as
    // the drag itself does not clamp.
    const Case cases[] = {
        { "110 px up: half the range", false, { 0, -113 }, 0.7f },
        { "110 px up, fine", true, { 0, -113 }, 0.25f },
        { "440 px right counts a quarter", false, { 440, -3 }, 0.7f },
        { "down past the bottom (the knob clamps)", false, { 0, 217 }, -0.8f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto drag = started (c.fine);
        EXPECT_NEAR (drag.valueFor (c.offset, c.fine, 0.2f), c.expected, 1e-5f);
    }

    // Shift pressed and released mid-drag: no jump, a tenth of the speed between.
    auto drag = started (false);
    // 55 px at full speed add 0.25 to 0.2.
    auto value = drag.valueFor ({ 0, -58 }, false, 0.2f);
    EXPECT_NEAR (value, 0.45f, 1e-5f);
    // A change of mode takes the passed value and the present offset as the new origin. Without
    // that, the 55 px already travelled would be counted again at a tenth, and the value would
    // drop to 0.225.
    EXPECT_NEAR (drag.valueFor ({ 0, -58 }, true, value), value, 1e-6f);
    value = drag.valueFor ({ 0, -113 }, true, value);
    EXPECT_NEAR (value, 0.475f, 1e-5f);
    EXPECT_NEAR (drag.valueFor ({ 0, -113 }, false, value), value, 1e-6f);
    // Only the 22 px since Shift was released count at full speed: 0.475 + 22 / 220 = 0.575.
    EXPECT_NEAR (drag.valueFor ({ 0, -135 }, false, value), 0.575f, 1e-5f);

    drag.stop();
    EXPECT_FALSE (drag.isDragging());
    EXPECT_FALSE (drag.isArmed());

    // The second press of a double click never drags.
    KnobDrag second;
    // Armed with false, the drag refuses to start even 50 px away, far beyond the dead zone.
    second.arm (false);
    EXPECT_FALSE (second.start (50, { 0, -50 }, 0.2f, false));
}

// looksLikeValue decides whether a text is taken at all, and normalisedFor turns it into 0..1. For
// 6 dB on -12..30, that is (6 + 12) / 42.
TEST (KnobTextEntry, TypedTextAndInfinities)
{
    juce::AudioParameterFloat gain ({ "gain", 1 }, "Gain", { -12.0f, 30.0f }, 0.0f);
    juce::AudioParameterChoice style ({ "style", 1 }, "Style", { "Transparent", "Punchy", "Loud" }, 0);

    struct Case
    {
        const char* text;
        bool looksLikeValue;
        float normalised;
    };
    const Case gainCases[] = {
        { "6", true, 18.0f / 42.0f },   { "loud", false, 0.0f },
        { "-inf", true, 0.0f },         { "\xe2\x88\x92\xe2\x88\x9e", true, 0.0f }, // typographic minus, infinity
        { "\xe2\x88\x9e", true, 1.0f }, { "+INF", true, 1.0f },
        { "99", true, 1.0f }, // clamped
    };
    for (const auto& c : gainCases)
    {
        SCOPED_TRACE (c.text);
        // The row texts are UTF-8 bytes and must be wrapped as such, since a juce::String made
        // from a plain char pointer expects ASCII.
        const auto text = juce::String (juce::CharPointer_UTF8 (c.text));
        EXPECT_EQ (KnobTextEntry::looksLikeValue (gain, text), c.looksLikeValue);
        // The value of a refused text is not compared, so the 0 in the "loud" row is only a
        // filler.
        if (c.looksLikeValue)
        {
            EXPECT_NEAR (KnobTextEntry::normalisedFor (gain, text), c.normalised, 1e-5f);
        }
    }

    // A choice takes its names: no digit needed.
    EXPECT_TRUE (KnobTextEntry::looksLikeValue (style, "Punchy"));
    // Punchy is index 1 of 0 to 2, so it lies at 1 / 2.
    EXPECT_NEAR (KnobTextEntry::normalisedFor (style, "Punchy"), 0.5f, 1e-5f);
}
} // namespace velto::test
