#include "StateTree.h"

#include "velto/storage/PresetFile.h"
#include "velto/storage/UntrustedFile.h"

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

    // Each element makes a node, as fromXml makes it, of the first property of each name; a
    // block that declares more bytes than its digits hold, or has no name, is dropped. The
    // attributes are taken off the element from the front, where that costs nothing; reading
    // the n-th of them walks the n before it.
    juce::ValueTree firstPropertiesTree (juce::XmlElement& xml)
    {
        juce::ValueTree tree (xml.getTagName());

        // Nodes hold a few properties: looking through them is quicker than hashing.
        const bool many = xml.getNumAttributes() > 8;
        NameSet seen;

        while (xml.getAttributeName (0).isNotEmpty())
        {
            const juce::Identifier attribute (xml.getAttributeName (0));
            const auto text = xml.getAttributeValue (0);
            xml.removeAttribute (attribute);

            auto name = attribute;
            juce::var value (text);

            // An attribute "base64:NAME" whose value holds no '.' is a string of that name.
            if (attribute.toString().startsWith ("base64:") && text.containsChar ('.'))
            {
                const auto blockName = attribute.toString().substring (7);

                if (blockName.isEmpty() || ! UntrustedFile::holdsDeclaredBytes (text))
                    continue;

                juce::MemoryBlock block;
                block.fromBase64Encoding (text);
                name = blockName;
                value = block;
            }

            if (many ? seen.insert (name).second : ! tree.hasProperty (name))
                tree.setProperty (name, value, nullptr);
        }

        for (auto* child : xml.getChildIterator())
            if (! child->isTextElement())
                tree.appendChild (firstPropertiesTree (*child), nullptr);

        return tree;
    }
} // namespace

juce::ValueTree treeWithoutRepeats (juce::XmlElement& xml)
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
