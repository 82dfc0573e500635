#include "StateTree.h"

#include "velto/storage/PresetFile.h"

#include <cmath>
#include <unordered_set>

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
    const void* nameKey (const juce::Identifier& name)
    {
        return name.getCharPointer().getAddress();
    }

    struct NameHash
    {
        size_t operator() (const juce::Identifier& name) const { return std::hash<const void*>() (nameKey (name)); }
    };

    // Holds the names it has seen, so that none leaves the pool and passes its address on.
    using NameSet = std::unordered_set<juce::Identifier, NameHash>;

    // Each element makes a node, as fromXml makes it; of the properties it reads from the
    // attributes, only the first of each name goes in.
    juce::ValueTree firstPropertiesTree (const juce::XmlElement& xml)
    {
        juce::ValueTree tree (xml.getTagName());
        juce::NamedValueSet properties;
        properties.setFromXmlAttributes (xml);

        // Nodes hold a few properties: looking through them is quicker than hashing.
        const bool many = properties.size() > 8;
        NameSet seen;

        for (int i = 0; i < properties.size(); ++i)
        {
            const auto name = properties.getName (i);

            if (many ? seen.insert (name).second : ! tree.hasProperty (name))
                tree.setProperty (name, properties.getValueAt (i), nullptr);
        }

        for (auto* child : xml.getChildIterator())
            if (! child->isTextElement())
                tree.appendChild (firstPropertiesTree (*child), nullptr);

        return tree;
    }
} // namespace

juce::ValueTree treeWithoutRepeats (const juce::XmlElement& xml)
{
    return xml.isTextElement() ? juce::ValueTree() : firstPropertiesTree (xml);
}

bool releaseIsAutomatic (const juce::AudioProcessorValueTreeState& parameters)
{
    auto* release = parameters.getParameter (releaseId);
    return release != nullptr && parameters.getParameter (autoReleaseId) != nullptr
        && release->getValue() <= automaticReleaseLimit;
}
} // namespace velto::state
