#pragma once

#include "velto/plugin/VeltoProcessor.h"

namespace velto::test
{
/** A parameter's current value in real units. */
inline float real (VeltoProcessor& processor, const char* id)
{
    return processor.apvts().getRawParameterValue (id)->load();
}

/** Sets a parameter in real units the way host automation does: no gesture. */
inline void setReal (VeltoProcessor& processor, const char* id, float value)
{
    auto* p = processor.apvts().getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

/** Every parameter to a random normalised value, as host automation would set it. */
inline void randomise (VeltoProcessor& processor, juce::Random& random)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());
}

/** Random values in both slots of the A/B compare, B left active. */
inline void randomiseBothSlots (VeltoProcessor& processor, juce::Random& random)
{
    randomise (processor, random);
    processor.abCompare().select (1);
    randomise (processor, random);
}

/** The state a host would store. */
inline juce::MemoryBlock save (VeltoProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** Gives a stored state back, as a host does when it opens a project. */
inline void restore (VeltoProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}
} // namespace velto::test
