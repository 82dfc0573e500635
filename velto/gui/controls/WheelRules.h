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

/**
    A parameter's normalised value moved by n notches (n > 0 up): by the rule in the parameter's
    units, clamped to its range, or without a rule by step (an eighth of it when fine). Each
    notch feeds the rule its own result until the value really moves, so a rule step finer than
    the parameter's resolution still gets somewhere. The result stays within 0..1.
*/
float stepNormalised (const juce::RangedAudioParameter& parameter, const Rule& rule, float step, float value, int n,
                      bool fine);
} // namespace velto::wheel
