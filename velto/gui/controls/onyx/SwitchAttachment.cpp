/*
 * Passes parameter values to the switch with setIndex(), which does not call onChange, so an
 * update from the parameter is not sent back to it as a gesture. User changes travel the other
 * way, through onChange. The switch is held weakly, so the parameter callback and the destructor
 * skip it once it is gone.
 */
#include "SwitchAttachment.h"

namespace velto::onyx
{
SwitchAttachment::SwitchAttachment (SegmentSwitch& s, juce::RangedAudioParameter& parameter,
                                    juce::UndoManager* undoManager)
    : segmentSwitch (&s), attachment (
                              parameter,
                              [this] (float v) {
                                  if (segmentSwitch == nullptr)
                                      return;
                                  const bool on = v >= 0.5f;
                                  const bool single = segmentSwitch->getLabels().size() == 1;
                                  segmentSwitch->setIndex (on ? onIndex() : (single ? -1 : 0));
                              },
                              undoManager)
{
    s.onChange = [this] (int i) { attachment.setValueAsCompleteGesture (i == onIndex() ? 1.0f : 0.0f); };
    attachment.sendInitialUpdate();
}

SwitchAttachment::~SwitchAttachment()
{
    if (segmentSwitch != nullptr)
        segmentSwitch->onChange = nullptr;
}

int SwitchAttachment::onIndex() const
{
    // There is no null test here, so callers must know that the switch still exists.
    return segmentSwitch->getLabels().size() == 1 ? 0 : 1;
}
} // namespace velto::onyx
