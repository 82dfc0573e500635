/*
 * Turns pointer offsets, measured from the press, into values relative to an anchor.
 */
#include "KnobDrag.h"

namespace velto
{
bool KnobDrag::start (int distanceFromPress, juce::Point<int> offset, float value, bool shift)
{
    if (! armed || dragging || distanceFromPress < deadZone)
        return false;

    dragging = true;
    origin = offset;
    anchor = value;
    fine = shift;
    return true;
}

float KnobDrag::valueFor (juce::Point<int> offset, bool shift, float value)
{
    const float pixels = (float) (offset.x - origin.x) * 0.25f + (float) (origin.y - offset.y);
    const float delta = (shift ? 0.1f : 1.0f) * pixels / 220.0f;

    if (shift != fine)
    {
        fine = shift;
        // At 0.5 and 110 px up, pressing Shift gives a delta of 0.05 and an anchor of 0.45, so the
        // result stays 0.5.
        anchor = value - delta;
    }

    return anchor + delta;
}
} // namespace velto
