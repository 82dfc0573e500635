#include "StateTree.h"

#include "velto/storage/PresetFile.h"

#include <cmath>
#include <unordered_set>
#include <vector>

namespace velto::state
{
bool readValue (const juce::var& stored, float& value)
{
    if (stored.isString())
    {
        double number = 0.0;
        if (! PresetFile::readNumber (stored.toString(), number))
            return false;
        value = static_cast<float> (number);
    }
    else if (stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isBool())
    {
        value = static_cast<float> (static_cast<double> (stored));
    }
    else
    {
        return false;
    }

    return std::isfinite (value);
}

juce::ValueTree paramChild (const juce::ValueTree& tree, const juce::String& id)
{
    for (const auto& child : tree)
        if (child.getProperty (idProp).toString() == id)
            return child;

    return {};
}

namespace
{
    // Property names are pooled identifiers: one address per name.
    const void* nameKey (const juce::ValueTree& tree, int index)
    {
        return tree.getPropertyName (index).getCharPointer().getAddress();
    }

    bool hasRepeatedProperty (const juce::ValueTree& tree)
    {
        const int count = tree.getNumProperties();

        // Nodes hold a few properties: comparing pairs is quicker than hashing them.
        if (count <= 8)
        {
            for (int i = 1; i < count; ++i)
                for (int j = 0; j < i; ++j)
                    if (nameKey (tree, i) == nameKey (tree, j))
                        return true;

            return false;
        }

        std::unordered_set<const void*> seen;

        for (int i = 0; i < count; ++i)
            if (! seen.insert (nameKey (tree, i)).second)
                return true;

        return false;
    }
} // namespace

void keepFirstOfEachProperty (juce::ValueTree& tree)
{
    if (hasRepeatedProperty (tree))
    {
        std::vector<std::pair<juce::Identifier, juce::var>> first;
        std::unordered_set<const void*> seen;

        for (int i = 0; i < tree.getNumProperties(); ++i)
            if (seen.insert (nameKey (tree, i)).second)
                first.emplace_back (tree.getPropertyName (i), tree.getProperty (tree.getPropertyName (i)));

        tree.removeAllProperties (nullptr);

        for (const auto& [name, value] : first)
            tree.setProperty (name, value, nullptr);
    }

    for (auto child : tree)
        keepFirstOfEachProperty (child);
}

bool releaseIsAutomatic (const juce::AudioProcessorValueTreeState& parameters)
{
    auto* release = parameters.getParameter (releaseId);
    return release != nullptr && parameters.getParameter (autoReleaseId) != nullptr
        && release->getValue() <= automaticReleaseLimit;
}
} // namespace velto::state
