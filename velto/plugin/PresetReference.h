#pragma once

#include "PresetList.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace velto
{
class PresetFolder;

/**
    The edited test: the values of the current preset, read lazily by its name, and whether the
    parameters still match them within 0.0005 normalised (bypass aside). "Init" compares with
    the defaults, "Default" with the user's Default preset (or the defaults without one).

    Message thread only.
*/
class PresetReference
{
public:
    PresetReference (juce::AudioProcessorValueTreeState& state, const PresetList& list, const PresetFolder& folder);

    /** Forgets the values, and a preset that failed to read; the next edited test reads again. */
    void invalidate() noexcept
    {
        referenceValid = false;
        searched = false;
    }

    /** Fills the values for a preset name; false when no preset of that name can be read. */
    bool find (const juce::String& name);

    /** Whether the parameters differ from the named preset; a preset that cannot be found is
        never edited. */
    bool isModified (const juce::String& currentName);

private:
    juce::AudioProcessorValueTreeState& state;
    const PresetList& list;
    const PresetFolder& folder;

    juce::String referenceName;
    bool referenceValid = false;
    bool searched = false; // referenceName was looked up, with or without success
    std::map<juce::String, float> reference;

    bool fill (const PresetList::Entry& entry);
    void fill (const juce::ValueTree& preset);
};
} // namespace velto
