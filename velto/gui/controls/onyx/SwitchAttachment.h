#pragma once

#include "SegmentSwitch.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velto::onyx
{
/**
    Binds a SegmentSwitch to an on/off parameter: a one-label switch shows on as index 0, a wider
    one as index 1; every user change is one undoable gesture. Destroy it before the switch; it
    takes its hook back when destroyed.
*/
class SwitchAttachment
{
public:
    SwitchAttachment (SegmentSwitch& segmentSwitch, juce::RangedAudioParameter& parameter,
                      juce::UndoManager* undoManager);
    ~SwitchAttachment();

    SwitchAttachment (const SwitchAttachment&) = delete;
    SwitchAttachment& operator= (const SwitchAttachment&) = delete;
    SwitchAttachment (SwitchAttachment&&) = delete;
    SwitchAttachment& operator= (SwitchAttachment&&) = delete;

private:
    int onIndex() const;

    juce::Component::SafePointer<SegmentSwitch> segmentSwitch;
    juce::ParameterAttachment attachment;
};
} // namespace velto::onyx
