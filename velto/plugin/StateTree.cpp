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

    bool hasRepeatedProperty (const juce::ValueTree& tree)
    {
        const int count = tree.getNumProperties();

        // Nodes hold a few properties: comparing pairs is quicker than hashing them.
        if (count <= 8)
        {
            for (int i = 1; i < count; ++i)
                for (int j = 0; j < i; ++j)
                    if (tree.getPropertyName (i) == tree.getPropertyName (j))
                        return true;

            return false;
        }

        NameSet seen;

        for (int i = 0; i < count; ++i)
            if (! seen.insert (tree.getPropertyName (i)).second)
                return true;

        return false;
    }

    // Takes every attribute off the element and puts back the first of each name. Each is taken
    // from the front, where removing it costs nothing; removing by name from the back of a value
    // tree or an element searches from the front each time, which is quadratic. Putting back
    // searches the element too, so only an element with many different names pays for it.
    void keepFirstAttributes (juce::XmlElement& element)
    {
        std::vector<std::pair<juce::Identifier, juce::String>> kept;
        NameSet seen;

        while (element.getAttributeName (0).isNotEmpty())
        {
            const juce::Identifier name (element.getAttributeName (0));
            const auto value = element.getAttributeValue (0);
            element.removeAttribute (name);

            if (seen.insert (name).second)
                kept.emplace_back (name, value);
        }

        for (const auto& [name, value] : kept)
            element.setAttribute (name, value);
    }

    // Drops the repeats from every element whose tree, made by fromXml, repeats a name (its
    // properties are the element's attributes in order; its children the elements that are not
    // text); whether there were any.
    bool dropRepeatedAttributes (juce::XmlElement& element, const juce::ValueTree& tree)
    {
        bool dropped = false;

        if (hasRepeatedProperty (tree))
        {
            keepFirstAttributes (element);
            dropped = true;
        }

        int index = 0;

        for (auto* child : element.getChildIterator())
            if (! child->isTextElement())
                dropped = dropRepeatedAttributes (*child, tree.getChild (index++)) || dropped;

        return dropped;
    }
} // namespace

juce::ValueTree treeWithoutRepeats (juce::XmlElement& xml)
{
    auto tree = juce::ValueTree::fromXml (xml);

    if (tree.isValid() && dropRepeatedAttributes (xml, tree))
        tree = juce::ValueTree::fromXml (xml);

    return tree;
}

bool releaseIsAutomatic (const juce::AudioProcessorValueTreeState& parameters)
{
    auto* release = parameters.getParameter (releaseId);
    return release != nullptr && parameters.getParameter (autoReleaseId) != nullptr
        && release->getValue() <= automaticReleaseLimit;
}
} // namespace velto::state
