#include "ScreenSettings.h"

#include "velto/gui/controls/onyx/GrRangeSwitch.h"

namespace tamrick
{
namespace
{
    // View settings kept in the plug-in's state, outside the undo history.
    const juce::Identifier grRangeId ("grRange");
    const juce::Identifier loudnessLineId ("loudnessLine");
} // namespace

ScreenSettings::ScreenSettings (juce::ValueTree& stateTree) : state (stateTree)
{
    read();
    state.addListener (this);
}

ScreenSettings::~ScreenSettings()
{
    state.removeListener (this);
}

void ScreenSettings::read()
{
    grRangeDb = 12.0f;

    if (const auto* stored = state.getPropertyPointer (grRangeId))
    {
        const auto range = (double) *stored;
        for (auto allowed : velto::onyx::GrRangeSwitch::ranges)
            if (range == (double) allowed)
                grRangeDb = allowed;
    }

    loudnessLineShown = (bool) state.getProperty (loudnessLineId, true);
}

void ScreenSettings::valueTreeRedirected (juce::ValueTree&)
{
    // The host restored a state: show its view settings.
    read();
    if (onRestored)
        onRestored();
}

void ScreenSettings::setGrRange (float range)
{
    grRangeDb = range;
    state.setProperty (grRangeId, range, nullptr);
}

void ScreenSettings::setLoudnessLineShown (bool shown)
{
    loudnessLineShown = shown;
    state.setProperty (loudnessLineId, shown, nullptr);
}
} // namespace tamrick
