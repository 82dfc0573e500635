// Where a knob's dial and texts go under each skin, and how its drawn values move.

#include "KnobLook.h"

namespace velto
{
// Splits a knob's bounds into dial, label and value areas, with one branch per skin, and advances
// its drawn values. The size class matters only to the instrument branch, where diameterFor caps
// the dial, and to idealSize, whose extra 40 pixels of height match what that branch sets aside
// for the texts.
float KnobLayout::diameterFor (KnobEmphasis e)
{
    switch (e)
    {
    case KnobEmphasis::hero:
        return 100.0f;
    case KnobEmphasis::compact:
        return 52.0f;
    case KnobEmphasis::standard:
        break;
    }
    return 70.0f;
}

juce::Point<int> KnobLayout::idealSize (KnobEmphasis e)
{
    const int d = (int) diameterFor (e);
    return { std::max (d, 68) + 16, d + 40 };
}

KnobLayout KnobLayout::of (Skin skin, bool bare, KnobEmphasis emphasis, int w, int h)
{
    KnobLayout layout;
    // The names refer to the layout's own members, so each assignment below fills the returned
    // object; an area left unassigned stays empty.
    auto& [knobArea, labelArea, valueArea] = layout;

    if (skin == Skin::onyx)
    {
        if (bare)
        {
            valueArea = { 0, 0, w, h };
            return layout;
        }

        const int legend = std::min (h, 16);
        labelArea = { 0, 0, w, legend };
        int rest = h - legend;
        const int rh = std::min (rest, 19);
        rest -= rh;
        const int rw = std::min (w, 62) - 4;
        valueArea = { (w - rw) / 2, h - rh - (19 - rh) / 2, rw, 19 };
        rest -= std::min (rest, 4);
        const float s = (float) std::max (0, std::min ({ rest, w, 64 }));
        // At 80 by 100, the caption takes 16, the value 19 and the gap 4, so a 61 pixel dial lands
        // at x 9.5, y 16.
        knobArea = { ((float) w - s) / 2.0f, (float) legend + ((float) rest - s) / 2.0f, s, s };
        return layout;
    }

    const int room = std::max (h - 36, 0);

    if (skin == Skin::instrument)
    {
        const float d = std::max (std::min ({ diameterFor (emphasis), (float) room, (float) w }), 0.0f);
        const float pad = std::max (((float) h - d - 40.0f) / 2.0f, 0.0f);
        knobArea = { (float) w / 2.0f - d / 2.0f, pad, d, d };
        const int t = juce::roundToInt (pad + d + 4.0f);
        labelArea = { 0, t, w, 17 };
        valueArea = { 0, t + 17, w, 17 };
        return layout;
    }

    const float s = (float) std::min (room, w);
    knobArea = { ((float) w - s) / 2.0f, ((float) room - s) / 2.0f, s, s };
    const int t = h - std::min (h, 36);
    labelArea = { 0, t, w, std::min (h, 17) };
    valueArea = { 0, t + std::min (h, 17), w, 17 };
    return layout;
}

bool KnobAnimation::step (double seconds)
{
    const float dt = frames::step (lastFrameTime, seconds);
    // The single | steps all three values on each frame; || would stop at the first one that
    // moved.
    return display.step (dt) | hover.step (dt) | dragGlow.step (dt);
}
} // namespace velto
