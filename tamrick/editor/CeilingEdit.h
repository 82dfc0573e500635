#pragma once

#include "ScreenGeometry.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace tamrick
{
/**
    The ceiling as the screen's line edits it: a relative drag with a fine mode, the wheel by
    whole decibels and a reset to the default, each through an attachment with the undo
    manager, so that every edit reaches the host as a gesture and the undo history as one step.
    Values outside the parameter's range are never sent.

    Message thread only.
*/
class CeilingEdit
{
public:
    /** The parameter must be a float parameter; the undo manager may be null. */
    CeilingEdit (juce::RangedAudioParameter& ceiling, juce::UndoManager* undoManager);

    /** Called after every change of the ceiling, from anywhere (not for the initial value). */
    std::function<void()> onChange;

    /** The ceiling shown, in dBTP. */
    float getDb() const noexcept { return ceilingDb; }
    bool isDragging() const noexcept { return dragging; }

    /** A press on the line at y: opens the gesture (a new undo transaction). */
    void beginDrag (float y);
    /** The pointer at y: the line follows its movement, 0.15 as far when fine, within the range. */
    void dragTo (float y, bool fine, const ScreenGeometry& geometry);
    /** Closes the gesture; false when no drag was open. */
    bool endDrag();
    /** The parameter's default: one undo step, or part of a press's gesture still open. */
    void resetToDefault();
    /** One wheel event: whole notches of 1 dB (fine 0.2 dB), one undo step; false when nothing moved. */
    bool wheel (const juce::MouseWheelDetails& details, bool fine);

private:
    float clamp (float db) const;

    juce::AudioParameterFloat* ceilingParameter;
    juce::ParameterAttachment ceilingAttachment;
    float ceilingDb = -1.0f;
    float wheelResidual = 0.0f;
    bool dragging = false;
    float lastDragY = 0.0f;
    float dragValue = 0.0f;
};
} // namespace tamrick
