/*
 * Reads the parameters into a value tree and writes such a tree back, in real units rather than 0
 * to 1. The bypass parameter is neither captured, applied nor reset. Both apply() and
 * resetToDefaults() write through setValue(), which leaves unchanged parameters alone and wraps
 * each change in its own gesture. Release and auto release are treated as a pair, in capture() as
 * well as in apply().
 */
#include "ParameterSnapshot.h"

#include "Params.h"
#include "StateTree.h"

#include <cmath>

namespace velto
{
namespace
{
    // In normalised units, so it means the same for every parameter whatever its range.
    constexpr float smallestChange = 1.0e-7f;

    template <typename Visit>
    void forEachRangedParameter (juce::AudioProcessorValueTreeState& parameters, Visit&& visit)
    {
        for (auto* parameter : parameters.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                visit (*ranged);
    }

    float realValue (const juce::RangedAudioParameter& parameter)
    {
        return parameter.convertFrom0to1 (parameter.getValue());
    }
} // namespace

juce::ValueTree ParameterSnapshot::capture (juce::AudioProcessorValueTreeState& parameters)
{
    juce::ValueTree snapshot (state::snapshotType);

    forEachRangedParameter (parameters, [&] (juce::RangedAudioParameter& parameter) {
        if (parameter.paramID == params::ids::bypass)
            return;

        juce::ValueTree child (state::paramType);
        child.setProperty (state::idProp, parameter.paramID, nullptr);
        child.setProperty (state::valueProp, realValue (parameter), nullptr);
        snapshot.appendChild (child, nullptr);
    });

    if (parameters.getParameter (state::releaseId) != nullptr
        && parameters.getParameter (state::autoReleaseId) != nullptr)
    {
        // Replaces the switch value stored above with the helper's answer, which becomes the
        // snapshot's record of automatic release.
        const int automatic = state::releaseIsAutomatic (parameters) ? 1 : 0;

        for (auto child : snapshot)
            if (child.getProperty (state::idProp).toString() == state::autoReleaseId)
                child.setProperty (state::valueProp, automatic, nullptr);
    }

    return snapshot;
}

void ParameterSnapshot::apply (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& snapshot)
{
    // The first usable value of each parameter counts; values that are not finite numbers, and
    // later duplicates, are skipped.
    juce::StringArray applied;

    for (const auto& child : snapshot)
    {
        const auto id = child.getProperty (state::idProp).toString();
        float value = 0.0f;

        // An id is noted only once its value was used: for entries of NaN, 3 and 5 under one id,
        // the 3 is set.
        if (id.isEmpty() || id == params::ids::bypass || applied.contains (id)
            || ! state::readValue (child.getProperty (state::valueProp), value))
            continue;

        // Ids without a parameter are ignored, and parameters the snapshot does not name keep
        // their values.
        if (auto* parameter = parameters.getParameter (id))
        {
            setValue (*parameter, value);
            applied.add (id);
        }
    }

    // A snapshot with automatic release always ends with the release at its minimum.
    auto* autoRelease = parameters.getParameter (state::autoReleaseId);
    auto* release = parameters.getParameter (state::releaseId);

    // Runs after the loop because the entries can come in any order, and tests the live
    // parameters, so it also holds when the snapshot names neither.
    if (autoRelease != nullptr && release != nullptr && autoRelease->getValue() >= 0.5f
        && release->getValue() > state::automaticReleaseLimit)
        setValue (*release, release->convertFrom0to1 (0.0f));
}

void ParameterSnapshot::resetToDefaults (juce::AudioProcessorValueTreeState& parameters)
{
    forEachRangedParameter (parameters, [] (juce::RangedAudioParameter& parameter) {
        // The default is stored normalised, while setValue() expects real units.
        if (parameter.paramID != params::ids::bypass)
            setValue (parameter, parameter.convertFrom0to1 (parameter.getDefaultValue()));
    });
}

void ParameterSnapshot::setValue (juce::RangedAudioParameter& parameter, float value)
{
    // A value that is not a number differs from nothing; JUCE's range would assert on it.
    if (std::isnan (value))
        return;

    // JUCE snaps the value to the parameter's range here, so one beyond the end becomes the limit.
    const auto normalised = parameter.convertTo0to1 (value);

    // Returns before the gesture, so the host is not notified of a parameter that stays as it is.
    if (std::abs (normalised - parameter.getValue()) < smallestChange)
        return;

    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}
} // namespace velto
