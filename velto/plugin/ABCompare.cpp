/*
 * Swaps two parameter settings, one of which lives in the parameters themselves. The active slot's
 * stored copy may therefore be out of date until select() captures it again, and toState() writes
 * only the inactive one. The lock guards the slots between threads; change messages go out after
 * it is released.
 */
#include "ABCompare.h"

#include "NamedTransaction.h"
#include "ParameterSnapshot.h"

namespace velto
{
namespace
{
    const juce::Identifier activeProp { "active" };
}

ABCompare::ABCompare (juce::AudioProcessorValueTreeState& parametersToUse) : parameters (parametersToUse) {}

void ABCompare::select (int slot)
{
    const int target = slot > 0 ? 1 : 0;

    if (target == activeSlot.load())
        return;

    juce::ValueTree settings;
    {
        const juce::ScopedLock sl (lock);
        const int current = activeSlot.load();
        slots[current] = ParameterSnapshot::capture (parameters);

        // The first switch to an empty slot keeps the sound.
        if (! slots[target].isValid())
            slots[target] = slots[current].createCopy();

        settings = slots[target];
    }

    {
        // Runs without the lock, so a thread saving state need not wait for the parameter changes.
        // The active index follows only afterwards.
        const NamedTransaction step (parameters.undoManager, "A/B switch");
        ParameterSnapshot::apply (parameters, settings);
    }

    {
        const juce::ScopedLock sl (lock);
        activeSlot.store (target);
    }

    sendChangeMessage();
}

void ABCompare::copyActiveToOther()
{
    auto live = ParameterSnapshot::capture (parameters);
    {
        const juce::ScopedLock sl (lock);
        slots[1 - activeSlot.load()] = live;
    }
    sendChangeMessage();
}

juce::ValueTree ABCompare::toState() const
{
    const juce::ScopedLock sl (lock);
    const int current = activeSlot.load();

    juce::ValueTree tree (stateType);
    // The live settings are not stored here, just which slot they belong to.
    tree.setProperty (activeProp, current, nullptr);

    if (slots[1 - current].isValid())
        tree.appendChild (slots[1 - current].createCopy(), nullptr);

    return tree;
}

void ABCompare::fromState (const juce::ValueTree& tree)
{
    {
        const juce::ScopedLock sl (lock);
        slots[0] = {};
        slots[1] = {};
        activeSlot.store (0);

        if (tree.hasType (stateType))
        {
            // Any number above 0 counts as B, which keeps the index inside the array.
            const int stored = static_cast<int> (tree.getProperty (activeProp, 0)) > 0 ? 1 : 0;
            activeSlot.store (stored);

            if (tree.getNumChildren() > 0)
                slots[1 - stored] = tree.getChild (0).createCopy();
        }
    }

    sendChangeMessage();
}
} // namespace velto
