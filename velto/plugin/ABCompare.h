#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace velto
{
/**
    Two settings to compare, A and B: one slot is live (the parameters themselves), the other
    holds a parameter snapshot. Switching stores the live settings in the slot being left and
    applies the other as one undo step ("A/B switch").

    select and copyActiveToOther run on the message thread; toState and fromState may run on
    the host's state thread. Sends a change message when the slots or the active slot change.
*/
class ABCompare : public juce::ChangeBroadcaster
{
public:
    /** Type of the tree that the host state keeps the compare in. */
    inline static const juce::Identifier stateType { "AB_COMPARE" };

    explicit ABCompare (juce::AudioProcessorValueTreeState& parameters);

    /** Switches to A (slot 0 or less) or B (slot above 0); nothing when it is already active. */
    void select (int slot);

    /** Copies the live parameters into the inactive slot; the parameters do not change. */
    void copyActiveToOther();

    /** The stored form: the active slot and a copy of the inactive slot when it holds settings. */
    juce::ValueTree toState() const;

    /** Restores the slots and the active slot from the stored form; an invalid or foreign tree
        empties both slots and selects A. The parameters do not change. */
    void fromState (const juce::ValueTree& tree);

    /** The slot whose settings are live, 0 (A) or 1 (B); read without the lock. */
    int active() const noexcept { return activeSlot.load(); }

private:
    juce::AudioProcessorValueTreeState& parameters;
    juce::ValueTree slots[2];
    std::atomic<int> activeSlot { 0 }; // written under the lock
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ABCompare)
};
} // namespace velto
