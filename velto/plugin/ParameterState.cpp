/*
 * Writes the live parameter values into the state tree without an undo manager, on the timer and
 * ahead of the base class's copyState(), which then finds the tree up to date.
 */
#include "ParameterState.h"

#include "StateTree.h"

namespace velto
{
void ParameterState::copyValuesWithoutUndo()
{
    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (parameter == nullptr)
            continue;

        auto child = state::paramChild (state, parameter->paramID);
        const auto value = parameter->convertFrom0to1 (parameter->getValue());

        // A float widens to the property's double and narrows back unchanged, so only a real
        // difference is written.
        if (child.isValid() && static_cast<float> (child.getProperty (state::valueProp)) != value)
            child.setProperty (state::valueProp, value, nullptr);
    }
}

juce::ValueTree ParameterState::copyState()
{
    copyValuesWithoutUndo();
    return juce::AudioProcessorValueTreeState::copyState();
}

void ParameterState::timerCallback()
{
    // Replaces JUCE's copy through the undo manager; the timer keeps JUCE's 10 Hz.
    copyValuesWithoutUndo();
}
} // namespace velto
