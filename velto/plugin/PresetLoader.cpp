/*
 * Changes the parameters to a preset's values as one named undo step. Each load goes through
 * loadAsStep(), which opens the transaction, notes the sticky values, runs the change and puts the
 * sticky values back. The changes begin by resetting to defaults, because a preset may name only
 * some parameters and the rest must not keep the previous sound. applyUserDefault() can also be
 * called by itself; it then opens no step and does not hold the sticky parameters.
 */
#include "PresetLoader.h"

#include "NamedTransaction.h"
#include "ParameterSnapshot.h"
#include "StateTree.h"
#include "velto/storage/PresetFile.h"

#include <cmath>

namespace velto
{
namespace
{
    // Parameters a preset never changes, where a product has them.
    const char* const stickyIds[] = { "autoGain", "levelMatch" };

    // Notes the sticky parameters' values before a load and puts them back after it.
    class StickyParameters
    {
    public:
        explicit StickyParameters (juce::AudioProcessorValueTreeState& state)
        {
            // A product without the parameter gives null here and has nothing noted for it.
            for (const auto* id : stickyIds)
                if (auto* parameter = state.getParameter (id))
                    noted.push_back ({ parameter, parameter->getValue() });
        }

        void restore() const
        {
            for (const auto& [parameter, value] : noted)
            {
                const auto now = parameter->getValue();

                // Only a changed value is sent, so the host hears nothing from here when the load
                // left it alone.
                if (now != value || std::isnan (now) || std::isnan (value))
                    parameter->setValueNotifyingHost (value);
            }
        }

    private:
        std::vector<std::pair<juce::RangedAudioParameter*, float>> noted;
    };
} // namespace

PresetLoader::PresetLoader (juce::AudioProcessorValueTreeState& stateToUse) : state (stateToUse) {}

juce::ValueTree PresetLoader::readTree (const juce::File& file)
{
    // Read as the host's state is: no repeats, no block larger than its digits.
    if (auto xml = PresetFile::read (file))
        return state::treeWithoutRepeats (*xml);

    return {};
}

void PresetLoader::applyUserDefault (const juce::File& defaultFile)
{
    ParameterSnapshot::resetToDefaults (state);

    // Without a readable file the defaults set above stand.
    const auto tree = readTree (defaultFile);

    if (tree.isValid())
        ParameterSnapshot::apply (state, tree);
}

template <typename Change> void PresetLoader::loadAsStep (const juce::String& stepName, Change&& change)
{
    // Declared before the sticky values, the transaction is still open when they are restored, so
    // the change and its reversal fall in the same step.
    const NamedTransaction step (state.undoManager, stepName);
    const StickyParameters sticky (state);
    change();
    sticky.restore();
}

void PresetLoader::loadFactory (const FactoryPreset& preset)
{
    loadAsStep ("Load preset", [&] {
        ParameterSnapshot::resetToDefaults (state);

        for (const auto& [id, value] : preset.values)
            if (auto* parameter = state.getParameter (id))
                ParameterSnapshot::setValue (*parameter, value);

        applyReleaseRule();
    });
}

void PresetLoader::loadTree (const juce::ValueTree& preset)
{
    loadAsStep ("Load preset", [&] {
        ParameterSnapshot::resetToDefaults (state);
        ParameterSnapshot::apply (state, preset);
        applyReleaseRule();
    });
}

void PresetLoader::loadUserDefault (const juce::File& defaultFile)
{
    loadAsStep ("Load default", [&] { applyUserDefault (defaultFile); });
}

void PresetLoader::loadInit()
{
    loadAsStep ("Load init", [&] { ParameterSnapshot::resetToDefaults (state); });
}

// Automatic release stored on puts release at its minimum, without a gesture of its own.
void PresetLoader::applyReleaseRule()
{
    auto* autoRelease = state.getParameter (state::autoReleaseId);
    auto* release = state.getParameter (state::releaseId);

    // A switch reads 0 or 1 normalised, so 0.5 splits on from off, and normalised 0 is the start
    // of the release range. The rule has to follow the preset's values, since it reads both of
    // them.
    if (autoRelease != nullptr && release != nullptr && autoRelease->getValue() >= 0.5f
        && release->getValue() > state::automaticReleaseLimit)
        release->setValueNotifyingHost (0.0f);
}
} // namespace velto
