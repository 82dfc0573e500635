#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/**
    Mouse-wheel step rules: one notch moves a parameter to the next tidy value in its own units.
    A rule takes (value in real units, direction > 0 for up, fine) and proposes the next value,
    unclamped; an empty rule leaves the step to the caller.
*/
namespace velto::wheel
{
using Rule = std::function<float (float value, int direction, bool fine)>;

/** Steps on the grid of multiples of step (a fifth of it when fine). */
Rule linear (float step);

/** The time ladder for values held in milliseconds: coarser steps for longer times. */
Rule time();

/** Moves along an ascending list of values; fine is ignored. */
Rule list (std::vector<float> values);

/** The usual compression ratios up to maximum, ending at maximum. */
std::vector<float> ratioList (float maximum);

/** The rule that suits a parameter's type, value text and range, or an empty rule. */
Rule defaultFor (juce::RangedAudioParameter& parameter);

/**
    Whole notches of one wheel event, signed (up is positive), 0 when it moves nothing. A smooth
    (trackpad) wheel carries fractions in residual, dropped when the direction reverses; a
    stepped wheel counts at least one notch and clears residual.
*/
int notches (const juce::MouseWheelDetails& wheel, float& residual);
} // namespace velto::wheel
