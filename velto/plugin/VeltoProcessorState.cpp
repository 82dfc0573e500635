// Host state: the parameter state tree with its view properties, plus, in the saved copy only,
// the format version, the saving version and the A/B compare's stored slot.

#include "VeltoProcessor.h"

#include "StateTree.h"
#include "UndoHistory.h"
#include "velto/storage/UntrustedFile.h"

#include <cmath>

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

    // One clean child per parameter: the first whose value the parameter can take, else a new
    // one at the default. Later duplicates never override it, whatever they hold.
    void cleanParameterChildren (juce::ValueTree& tree, const juce::AudioProcessor& processor)
    {
        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);

            if (ranged == nullptr)
                continue;

            juce::ValueTree kept;

            for (int i = 0; i < tree.getNumChildren();)
            {
                auto child = tree.getChild (i);
                float value = 0.0f;

                if (child.getProperty (state::idProp).toString() != ranged->paramID)
                {
                    ++i;
                }
                else if (! kept.isValid() && child.hasType (state::paramType)
                         && state::readValue (child.getProperty (state::valueProp), value))
                {
                    child.setProperty (state::valueProp, value, nullptr);
                    kept = child;
                    ++i;
                }
                else
                {
                    tree.removeChild (i, nullptr);
                }
            }

            if (! kept.isValid())
                tree.appendChild (makeParamChild (ranged->paramID, defaultValue (*ranged)), nullptr);
        }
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
    auto copy = apvts.copyState();
    ParameterOrder order (*this);
    copy.sort (order, nullptr, true);

    // The stored switch says whether release sits at its minimum, whatever the live switch says.
    if (apvts.getParameter (state::releaseId) != nullptr && apvts.getParameter (state::autoReleaseId) != nullptr)
    {
        auto autoRelease = state::paramChild (copy, state::autoReleaseId);

        if (autoRelease.isValid())
            autoRelease.setProperty (state::valueProp, state::releaseIsAutomatic (apvts) ? 1 : 0, nullptr);
    }

    copy.appendChild (abCompare.toState(), nullptr);
    copy.setProperty (state::stateVersionId, currentStateVersion, nullptr);
    copy.setProperty (state::savedById, VELTO_VERSION_STRING, nullptr);

    if (auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

void VeltoProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Parsed as outside data: a state nested too deep would overflow the stack of every
    // recursive reader after it.
    const auto xml = UntrustedFile::parseXmlBlock (data, sizeInBytes);

    // Another product's or another format's state leaves everything as it is.
    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid())
        return;

    for (int version = getStateVersion (tree); version <= 0; ++version)
        migrateState (tree, version);

    // Parameters the state lacks, or holds no usable number for, take their defaults.
    cleanParameterChildren (tree, *this);

    // Automatic release stored on puts release at its minimum.
    auto* release = apvts.getParameter (state::releaseId);
    auto releaseChild = state::paramChild (tree, state::releaseId);
    auto autoReleaseChild = state::paramChild (tree, state::autoReleaseId);

    if (release != nullptr && apvts.getParameter (state::autoReleaseId) != nullptr && releaseChild.isValid()
        && autoReleaseChild.isValid())
    {
        const auto automatic = static_cast<float> (autoReleaseChild.getProperty (state::valueProp));
        const auto releaseValue = static_cast<float> (releaseChild.getProperty (state::valueProp));

        if (automatic >= 0.5f && release->convertTo0to1 (releaseValue) > state::automaticReleaseLimit)
            releaseChild.setProperty (state::valueProp, release->convertFrom0to1 (0.0f), nullptr);
    }

    tree.removeProperty (state::stateVersionId, nullptr);
    tree.removeProperty (state::savedById, nullptr);

    const auto abState = tree.getChildWithName (ABCompare::stateType);

    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).hasType (ABCompare::stateType))
            tree.removeChild (i, nullptr);

    apvts.replaceState (tree);
    setParametersExactlyTo (tree);
    abCompare.fromState (abState);

    // replaceState clears the history, but the values it applied may still reach the tree
    // later through the undo manager; settle them first so nothing can be undone.
    clearUndoHistory (apvts);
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

        if (std::abs (ranged->getValue() - normalised) >= 1.0e-7f)
            ranged->setValueNotifyingHost (normalised);
    }
}
} // namespace velto
