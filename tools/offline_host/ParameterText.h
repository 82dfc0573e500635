#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace offline_host
{
/**
    Reads a value text for a hosted parameter strictly. A choice or switch takes exactly one of
    its own value texts ("16x", "On"); any other parameter takes a finite number within its range,
    optionally followed by one of the units its own texts use ("-1", "-1 dB", "0.25 s"). The
    plug-in's own parser then turns the accepted text into the normalised value.

    Anything else is refused with an error that names the accepted forms, since the plug-in's
    parser never fails and would map nonsense to some value.
*/
bool normalisedFromText (juce::AudioProcessorParameter& parameter, const juce::String& text, float& normalised,
                         juce::String& error);

/** The accepted forms, as the error names them: the choices, or the range with its units. */
juce::String acceptedForms (juce::AudioProcessorParameter& parameter);
} // namespace offline_host
