/*
 * Turns drags, wheel notches and resets into changes of one parameter, sent through an attachment.
 * The shown value is written only by the attachment's callback, so edits made here and changes
 * from the host arrive the same way. A drag runs from beginDrag through dragTo to endDrag, with
 * its gesture open throughout; a wheel step, or a reset outside a drag, is a complete gesture of
 * its own.
 */
#include "CeilingEdit.h"

#include "velto/gui/controls/WheelRules.h"

namespace tamrick
{
namespace
{
    constexpr float fineDrag = 0.15f;
} // namespace

CeilingEdit::CeilingEdit (juce::RangedAudioParameter& ceiling, juce::UndoManager* undoManager)
    : ceilingParameter (dynamic_cast<juce::AudioParameterFloat*> (&ceiling)), ceilingAttachment (
                                                                                  ceiling,
                                                                                  [this] (float value) {
                                                                                      ceilingDb = value;
                                                                                      if (onChange)
                                                                                          onChange();
                                                                                  },
                                                                                  undoManager)
{
    jassert (ceilingParameter != nullptr);
    // Fills ceilingDb through the callback; onChange is still empty here, so no one is notified.
    ceilingAttachment.sendInitialUpdate();
}

float CeilingEdit::clamp (float db) const
{
    const auto& range = ceilingParameter->getNormalisableRange();
    return juce::jlimit (range.start, std::max (range.start, range.end), db);
}

void CeilingEdit::beginDrag (float y)
{
    dragging = true;
    lastDragY = y;
    dragValue = ceilingDb;
    ceilingAttachment.beginGesture();
}

void CeilingEdit::dragTo (float y, bool fine, const ScreenGeometry& geometry)
{
    if (! dragging)
        return;

    // Relative: the line follows the pointer's movement, so a fine drag does not jump.
    const auto change = (geometry.dbForY (y) - geometry.dbForY (lastDragY)) * (fine ? fineDrag : 1.0f);
    // The running value is kept apart from ceilingDb, so small fine steps add up even if the
    // parameter snaps. Movement worth 2 dB adds 0.3 dB when fine. Clamping at each step lets the
    // line turn back at once when the pointer reverses beyond the range's end.
    dragValue = clamp (dragValue + change);
    lastDragY = y;
    ceilingAttachment.setValueAsPartOfGesture (dragValue);
}

bool CeilingEdit::endDrag()
{
    if (! dragging)
        return false;

    dragging = false;
    ceilingAttachment.endGesture();
    return true;
}

void CeilingEdit::resetToDefault()
{
    // AudioParameterFloat makes getDefaultValue() private, so it is called through the base class;
    // it returns a normalised value, converted here to dB.
    const auto& parameter = static_cast<const juce::RangedAudioParameter&> (*ceilingParameter);
    const auto standard = parameter.convertFrom0to1 (parameter.getDefaultValue());

    // A press that is still held has its gesture open: the reset joins it instead of nesting
    // a second one inside it.
    if (dragging)
    {
        // Further movement of the held press continues from the default.
        dragValue = standard;
        ceilingAttachment.setValueAsPartOfGesture (standard);
        return;
    }

    ceilingAttachment.setValueAsCompleteGesture (standard);
}

bool CeilingEdit::wheel (const juce::MouseWheelDetails& details, bool fine)
{
    const auto n = velto::wheel::notches (details, wheelResidual);
    if (n == 0)
        return false;

    const auto rule = velto::wheel::linear (1.0f);
    auto value = ceilingDb;
    for (int i = 0; i < std::abs (n); ++i)
        value = clamp (rule (value, n > 0 ? 1 : -1, fine));

    // At the end of the range nothing moves, so no empty gesture is sent.
    if (value == ceilingDb)
        return false;

    ceilingAttachment.setValueAsCompleteGesture (value);
    return true;
}
} // namespace tamrick
