#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velto
{
/**
    An on/off parameter that reads exactly 0 or 1. JUCE's own switch keeps whatever normalised
    value a host sends (0.41 stays 0.41 while meaning off), so the host's lane, the parameter
    state and a restored state could disagree about a value that means one thing.
*/
class SwitchParameter : public juce::AudioParameterBool
{
public:
    /** Its texts are "On" and "Off"; it reads those, "yes", "true", "no", "false" (any case) and
        whole numbers (not 0: on). The host asks for them from its own calls, which no exception
        may leave: without the memory a text is empty and a text read is the default. */
    SwitchParameter (const juce::ParameterID& id, const juce::String& name, bool defaultValue,
                     const juce::AudioParameterBoolAttributes& attributes = {});

    /** The step the stored value means: 1 when on, else 0. */
    float getValue() const override;
};
} // namespace velto
