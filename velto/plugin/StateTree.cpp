#include "StateTree.h"

namespace velto::state
{
juce::ValueTree paramChild (const juce::ValueTree& tree, const juce::String& id)
{
    for (const auto& child : tree)
        if (child.getProperty (idProp).toString() == id)
            return child;

    return {};
}

bool releaseIsAutomatic (const juce::AudioProcessorValueTreeState& parameters)
{
    auto* release = parameters.getParameter (releaseId);
    return release != nullptr && parameters.getParameter (autoReleaseId) != nullptr
           && release->getValue() <= automaticReleaseLimit;
}
} // namespace velto::state
