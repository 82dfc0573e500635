#pragma once

#include "velto/gui/controls/Knob.h"

namespace velto
{
/**
    Makes a release knob's lowest position mean automatic release: moving the knob there
    switches the automatic-release parameter on inside the knob's own gesture, moving it up
    switches it off, and the knob then reads "Auto". Must not outlive the knob.
*/
class AutoReleaseLink
{
public:
    AutoReleaseLink (Knob& releaseKnob, juce::RangedAudioParameter& release, juce::AudioParameterBool& autoRelease,
                     juce::UndoManager* undoManager);
    /** Takes its hooks back from the knob. */
    ~AutoReleaseLink();

    AutoReleaseLink (const AutoReleaseLink&) = delete;
    AutoReleaseLink& operator= (const AutoReleaseLink&) = delete;
    AutoReleaseLink (AutoReleaseLink&&) = delete;
    AutoReleaseLink& operator= (AutoReleaseLink&&) = delete;

private:
    bool releaseAtMinimum() const;
    void followRelease();
    void repaintKnob();

    juce::Component::SafePointer<Knob> knob;
    juce::RangedAudioParameter* release;
    juce::AudioParameterBool* autoRelease;
    juce::ParameterAttachment autoReleaseAttachment;
    juce::ParameterAttachment releaseAttachment;
};
} // namespace velto
