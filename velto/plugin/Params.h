#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/** Factories for the framework's common kinds of parameter, with its text rules attached. */
namespace velto::params
{
namespace ids
{
    inline const juce::String bypass { "bypass" };
}

/** Attributes whose value texts come from the functions. The host asks for them from its own
    calls, which no exception may leave: without the memory for a text it gets an empty one, and a
    text that cannot be read for that reads as fallback. */
juce::AudioParameterFloatAttributes hostTexts (std::function<juce::String (float)> toText,
                                               std::function<float (const juce::String&)> fromText, float fallback);

/** A range from min to max on which equal travel multiplies the value by an equal factor; its
    conversions are exact as exactRange makes them. */
juce::NormalisableRange<float> logRange (float min, float max);

/** The same range, whose conversion to 0..1 picks, of the normalised values around the range's own
    answer, one that converts back to exactly the value given, where there is one. A value the
    parameter holds then survives real -> normalised -> real unchanged, so a stored state loads and
    saves back the same; the plain formulas (skewed, logarithmic, and linear with some ends) can
    move it by a few steps of the float each time. */
juce::NormalisableRange<float> exactRange (const juce::NormalisableRange<float>& range);

/** A linear dB parameter; interval 0 is continuous. */
std::unique_ptr<juce::AudioParameterFloat> decibels (const juce::String& id, const juce::String& name, float min,
                                                     float max, float defaultValue, float interval);

/** A time in ms on a logarithmic range; min must be above 0. */
std::unique_ptr<juce::AudioParameterFloat> timeMs (const juce::String& id, const juce::String& name, float min,
                                                   float max, float defaultValue);

/** A linear percentage. */
std::unique_ptr<juce::AudioParameterFloat> percent (const juce::String& id, const juce::String& name, float min,
                                                    float max, float defaultValue);

/** A choice the host cannot automate. */
std::unique_ptr<juce::AudioParameterChoice> fixedChoice (const juce::String& id, const juce::String& name,
                                                         const juce::StringArray& choices, int defaultIndex);

/** An on/off switch the host cannot automate. */
std::unique_ptr<juce::AudioParameterBool> fixedToggle (const juce::String& id, const juce::String& name,
                                                       bool defaultValue);
} // namespace velto::params
