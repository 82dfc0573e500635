#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace tamrick
{
/**
    A float parameter's value as the chain reads it: inside the parameter's range, and its
    default when it holds no number (a NaN or infinity from a broken state or host must not
    reach the audio).
*/
inline float safeValue (const juce::AudioParameterFloat& parameter, float value) noexcept
{
    if (! std::isfinite (value))
        return parameter.convertFrom0to1 (
            static_cast<const juce::AudioProcessorParameter&> (parameter).getDefaultValue());

    return juce::jlimit (parameter.range.start, parameter.range.end, value);
}

/** The same for the parameter's present value. */
inline float safeValue (const juce::AudioParameterFloat& parameter) noexcept
{
    return safeValue (parameter, parameter.get());
}

/** A choice's index as the chain reads it: always one of its choices. */
inline int safeIndex (const juce::AudioParameterChoice& parameter, int index) noexcept
{
    return juce::jlimit (0, parameter.choices.size() - 1, index);
}

/** The same for the parameter's present index. */
inline int safeIndex (const juce::AudioParameterChoice& parameter) noexcept
{
    return safeIndex (parameter, parameter.getIndex());
}
} // namespace tamrick
