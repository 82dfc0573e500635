#include "PresetReference.h"

#include "Params.h"
#include "PresetLoader.h"
#include "StateTree.h"
#include "velto/storage/PresetFolder.h"

#include <cmath>

namespace velto
{
namespace
{
    constexpr float editedTolerance = 0.0005f;
} // namespace

PresetReference::PresetReference (juce::AudioProcessorValueTreeState& stateToUse, const PresetList& presetList,
                                  const PresetFolder& presetFolder)
    : state (stateToUse), list (presetList), folder (presetFolder)
{
}

void PresetReference::fill (const juce::ValueTree& preset)
{
    // The values a load applies: the first usable value of each parameter.
    for (const auto& child : preset)
    {
        const auto id = child.getProperty (state::idProp).toString();
        float value = 0.0f;

        if (reference.count (id) == 0 && state::readValue (child.getProperty (state::valueProp), value))
            reference[id] = value;
    }
}

bool PresetReference::fill (const PresetList::Entry& entry)
{
    if (entry.isFactory)
    {
        for (const auto& [id, value] : list.getFactoryPresets()[(size_t) entry.factoryIndex].values)
            reference[id] = value;

        return true;
    }

    const auto tree = PresetLoader::readTree (entry.file);

    if (! tree.isValid())
        return false;

    fill (tree);
    return true;
}

bool PresetReference::find (const juce::String& name)
{
    referenceName = name;
    reference.clear();
    referenceValid = false;
    searched = true;

    if (name == PresetLoader::initName)
    {
        referenceValid = true;
        return true;
    }

    if (name == PresetLoader::defaultName)
    {
        fill (PresetLoader::readTree (folder.getUserDefaultFile()));
        referenceValid = true;
        return true;
    }

    // The current entry is the reference when it bears the name, also when a factory preset of
    // the same name comes first in the list.
    if (const auto* current = list.entryAt (list.currentIndex()); current != nullptr && current->name == name)
    {
        referenceValid = fill (*current);
        return referenceValid;
    }

    for (const auto& entry : list.entries())
    {
        if (entry.name == name && fill (entry))
        {
            referenceValid = true;
            return true;
        }
    }

    return false;
}

bool PresetReference::isModified (const juce::String& currentName)
{
    // A preset that failed to read is not read again until the list is rescanned.
    if (currentName != referenceName || ! searched)
        find (currentName);

    // A preset that no longer exists is never shown as edited.
    if (! referenceValid)
        return false;

    for (auto* parameter : state.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr || ranged->paramID == params::ids::bypass)
            continue;

        const auto found = reference.find (ranged->paramID);
        const auto expected =
            found != reference.end() ? ranged->convertTo0to1 (found->second) : ranged->getDefaultValue();

        if (std::abs (expected - ranged->getValue()) > editedTolerance)
            return true;
    }

    return false;
}
} // namespace velto
