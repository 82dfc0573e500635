#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velto
{
/**
    A knob's drag: a plain single press arms it and 3 px of movement start it. From then on
    each pixel up moves the value by 1/220 of the range (each pixel right by a quarter of
    that), a tenth as much with Shift; a change of Shift continues from the present value at
    the new speed, without a jump. Pure state: the knob opens and closes the gesture.
*/
class KnobDrag
{
public:
    static constexpr int deadZone = 3;

    /** A press that may start a drag: only a plain single click does. */
    void arm (bool plainSingleClick) { armed = plainSingleClick; }
    void disarm() { armed = false; }

    /**
        Starts the drag when armed and the pointer is deadZone px or more from the press
        (offset from it: where the drag begins); true only for the movement that starts it.
    */
    bool start (int distanceFromPress, juce::Point<int> offset, float value, bool fine);

    /** The value for a pointer offset from the press, given the present value. */
    float valueFor (juce::Point<int> offset, bool fine, float value);

    /** Ends the drag (and the press). */
    void stop() { armed = dragging = false; }

    bool isArmed() const noexcept { return armed; }
    bool isDragging() const noexcept { return dragging; }

private:
    bool armed = false;
    bool dragging = false;
    juce::Point<int> origin; // offset from the press at which the drag began
    bool fine = false;       // the Shift state anchor was computed for
    float anchor = 0.0f;     // the value an offset of origin maps to
};
} // namespace velto
