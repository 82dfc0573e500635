// Host state: the parameter state tree with its view properties, plus, in the saved copy only,
// the format version, the saving version and the A/B compare's stored slot.

#include "VeltoProcessor.h"

#include "StateTree.h"
#include "UndoHistory.h"
#include "velto/storage/UntrustedFile.h"

#include <new>
#include <vector>

namespace velto
{
namespace
{
    constexpr int currentStateVersion = 1;

    juce::ValueTree makeParamChild (const juce::String& id, float value)
    {
        juce::ValueTree child (state::paramType);
        child.setProperty (state::idProp, id, nullptr);
        child.setProperty (state::valueProp, value, nullptr);
        return child;
    }

    float defaultValue (const juce::RangedAudioParameter& parameter)
    {
        return parameter.convertFrom0to1 (parameter.getDefaultValue());
    }

    // Rebuilds the children in one pass: one child per parameter, made afresh from the first
    // stored value the parameter can take (else its default), so that what is saved later is
    // what was applied, whatever else the stored child carried. Later children for the same
    // parameter go, children of unknown IDs stay in their order, and the A/B compare's children
    // go (the caller has taken the first).
    void rebuildChildren (juce::ValueTree& tree, const juce::AudioProcessor& processor)
    {
        std::vector<const juce::RangedAudioParameter*> parameters;
        juce::HashMap<juce::String, int> indexOfId;

        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            {
                indexOfId.set (ranged->paramID, (int) parameters.size());
                parameters.push_back (ranged);
            }

        std::vector<bool> found (parameters.size(), false);
        std::vector<juce::ValueTree> children;
        children.reserve ((size_t) tree.getNumChildren() + parameters.size());

        for (const auto& child : tree)
        {
            if (child.hasType (ABCompare::stateType))
                continue;

            const auto id = child.getProperty (state::idProp).toString();

            if (! indexOfId.contains (id))
            {
                children.push_back (child);
                continue;
            }

            const auto index = (size_t) indexOfId[id];
            float value = 0.0f;

            if (! found[index] && child.hasType (state::paramType)
                && state::readValue (child.getProperty (state::valueProp), value))
            {
                children.push_back (makeParamChild (id, value));
                found[index] = true;
            }
        }

        for (size_t i = 0; i < parameters.size(); ++i)
            if (! found[i])
                children.push_back (makeParamChild (parameters[i]->paramID, defaultValue (*parameters[i])));

        // Removing from the end and appending take constant time per child, unlike removing from
        // the middle.
        tree.removeAllChildren (nullptr);

        for (auto& child : children)
            tree.appendChild (child, nullptr);
    }

    // Orders children as the processor orders its parameters (the parameter state keeps them
    // sorted by ID); children of unknown IDs follow in their own order.
    struct ParameterOrder
    {
        explicit ParameterOrder (const juce::AudioProcessor& processor)
        {
            for (auto* parameter : processor.getParameters())
                if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
                    ids.add (ranged->paramID);
        }

        int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const { return rank (a) - rank (b); }

        int rank (const juce::ValueTree& child) const
        {
            const auto index = ids.indexOf (child.getProperty (state::idProp).toString());
            return index >= 0 ? index : ids.size();
        }

        juce::StringArray ids;
    };
} // namespace

int VeltoProcessor::getStateVersion (const juce::ValueTree& tree)
{
    return static_cast<int> (tree.getProperty (state::stateVersionId, 0));
}

void VeltoProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The host must never see an exception: without the memory it is given no state.
    try
    {
        // copyXmlToBinary grows the block as it writes, and a growth that fails leaves the block
        // without its memory while the stream's destructor allocates again during the unwinding,
        // which ends the process. With room for the whole state first (under a kilobyte, more
        // with a long preset name) the block never grows there.
        destData.ensureSize (stateRoom);
        writeState (destData);
    }
    catch (const std::bad_alloc&)
    {
        destData.reset();
    }
}

void VeltoProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Without the memory a restore stops where it ran out; the host never sees the exception.
    try
    {
        restoreState (data, sizeInBytes);
    }
    catch (const std::bad_alloc&)
    {
    }
}

void VeltoProcessor::writeState (juce::MemoryBlock& destData)
{
    auto copy = parameters.copyState();
    ParameterOrder order (*this);
    copy.sort (order, nullptr, true);

    // The stored switch says whether release sits at its minimum, whatever the live switch says.
    if (parameters.getParameter (state::releaseId) != nullptr
        && parameters.getParameter (state::autoReleaseId) != nullptr)
    {
        auto autoRelease = state::paramChild (copy, state::autoReleaseId);

        if (autoRelease.isValid())
            autoRelease.setProperty (state::valueProp, state::releaseIsAutomatic (parameters) ? 1 : 0, nullptr);
    }

    copy.appendChild (compare.toState(), nullptr);
    copy.setProperty (state::stateVersionId, currentStateVersion, nullptr);
    copy.setProperty (state::savedById, VELTO_VERSION_STRING, nullptr);

    if (auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

void VeltoProcessor::restoreState (const void* data, int sizeInBytes)
{
    // Parsed as outside data: a state nested too deep would overflow the stack of every
    // recursive reader after it.
    const auto xml = UntrustedFile::parseXmlBlock (data, sizeInBytes);

    // Another product's or another format's state leaves everything as it is.
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType().toString()))
        return;

    // Every reader of a node sees the first of a repeated property, and saving would write the
    // last: only the first stays. A block declaring more bytes than it holds is dropped before
    // JUCE allocates them.
    auto tree = state::treeWithoutRepeats (*xml);

    if (! tree.isValid())
        return;

    for (int version = getStateVersion (tree); version <= 0; ++version)
        migrateState (tree, version);

    const auto abState = tree.getChildWithName (ABCompare::stateType);

    // Parameters the state lacks, or holds no usable number for, take their defaults.
    rebuildChildren (tree, *this);

    // Automatic release stored on puts release at its minimum.
    auto* release = parameters.getParameter (state::releaseId);
    auto releaseChild = state::paramChild (tree, state::releaseId);
    auto autoReleaseChild = state::paramChild (tree, state::autoReleaseId);

    if (release != nullptr && parameters.getParameter (state::autoReleaseId) != nullptr && releaseChild.isValid()
        && autoReleaseChild.isValid())
    {
        const auto automatic = static_cast<float> (autoReleaseChild.getProperty (state::valueProp));
        const auto releaseValue = static_cast<float> (releaseChild.getProperty (state::valueProp));

        if (automatic >= 0.5f && release->convertTo0to1 (releaseValue) > state::automaticReleaseLimit)
            releaseChild.setProperty (state::valueProp, release->convertFrom0to1 (0.0f), nullptr);
    }

    tree.removeProperty (state::stateVersionId, nullptr);
    tree.removeProperty (state::savedById, nullptr);

    parameters.replaceState (tree);
    setParametersExactlyTo (tree);
    compare.fromState (abState);

    // replaceState clears the history, but the values it applied may still reach the tree
    // later through the undo manager; settle them first so nothing can be undone.
    clearUndoHistory (parameters);
}
void VeltoProcessor::setParametersExactlyTo (const juce::ValueTree& tree)
{
    // The parameter state skips a value equal to the one it last saw, which a host may have
    // moved since without it noticing; every parameter ends exactly where the state puts it.
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto child = ranged != nullptr ? state::paramChild (tree, ranged->paramID) : juce::ValueTree();

        if (! child.isValid())
            continue;

        const auto normalised = ranged->convertTo0to1 (static_cast<float> (child.getProperty (state::valueProp)));

        if (ranged->getValue() != normalised)
            ranged->setValueNotifyingHost (normalised);
    }
}
} // namespace velto
