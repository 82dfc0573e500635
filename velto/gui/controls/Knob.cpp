// The knob's state, mouse, wheel and key handling and its edit path. The value editor, menu and
// accessibility are in KnobEntry.cpp, layout and painting in KnobPaint.cpp and KnobOnyx.cpp.

#include "Knob.h"

#include "velto/gui/toolkit/Theme.h"

#include <cmath>

namespace velto
{
namespace
{
    constexpr int dragDeadZone = 3;
} // namespace

//==============================================================================
Knob::Knob (juce::RangedAudioParameter& p, juce::UndoManager* undoManager, const juce::String& labelText, Style s)
    : parameter (p), attachment (
                         p, [this] (float real) { parameterChanged (real); }, undoManager),
      label (labelText), style (s),
      vBlank (this, [this] { onFrame (juce::Time::getMillisecondCounterHiRes() / 1000.0); })
{
    setRepaintsOnMouseActivity (false);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
    setTitle (label);

    wheelRule = wheel::defaultFor (parameter);

    attachment.sendInitialUpdate();
    display = displayAnim.target = value;
}

Knob::~Knob()
{
    // Closed by the host in the middle of a drag: the host's begin and end stay balanced and
    // the pointer is not left hidden.
    if (dragging)
        endDrag (false);

    wheelRule = nullptr;
    defaultValue = nullptr;
    outsideClickWatcher.unregister();
    editor.reset();
}

void Knob::setLabel (const juce::String& newLabel)
{
    label = newLabel;
    setTitle (label);
    repaint();
}

void Knob::setAccent (std::optional<Accent> newAccent)
{
    accent = newAccent;
    repaint();
}

void Knob::setEmphasis (Emphasis newEmphasis)
{
    emphasis = newEmphasis;
    resized();
    repaint();
}

//==============================================================================
void Knob::setNormalised (float x, bool inGesture)
{
    x = juce::jlimit (0.0f, 1.0f, x);

    if (constrainValue)
        x = juce::jlimit (0.0f, 1.0f, constrainValue (x, parameter.getValue()));

    const float real = parameter.convertFrom0to1 (x);

    if (inGesture)
    {
        attachment.setValueAsPartOfGesture (real);
        if (onUserChange)
            onUserChange();
        return;
    }

    // Even an edit that leaves the value where it is is a gesture and reaches onUserChange (the
    // auto-release link switches on at the minimum); the undo history drops an empty step.
    attachment.beginGesture();
    attachment.setValueAsPartOfGesture (real);
    if (onUserChange)
        onUserChange();
    attachment.endGesture();
}

void Knob::resetToDefault()
{
    const float x = defaultValue ? parameter.convertTo0to1 (defaultValue()) : parameter.getDefaultValue();
    setNormalised (x, false);
}

void Knob::parameterChanged (float realValue)
{
    value = displayAnim.target = parameter.convertTo0to1 (realValue);

    if (dragging)
        display = value;

    repaint();
}

juce::String Knob::valueText() const
{
    return parameter.getText (value, 32);
}

juce::String Knob::displayText() const
{
    if (textOverride)
    {
        const auto text = textOverride();
        if (text.isNotEmpty())
            return text;
    }

    return valueText();
}

//==============================================================================
void Knob::mouseEnter (const juce::MouseEvent&)
{
    if (isEnabled())
        hoverAnim.target = 1.0f;
}

void Knob::mouseExit (const juce::MouseEvent&)
{
    hoverAnim.target = 0.0f;
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    armed = false;

    if (! isEnabled())
        return;

    if (e.mods.isPopupMenu())
        showMenu();
    else if (e.mods.isCommandDown() || e.mods.isAltDown())
        resetToDefault();
    else
        armed = e.getNumberOfClicks() == 1;
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    if (armed && ! dragging)
    {
        if (e.getDistanceFromDragStart() < dragDeadZone)
            return;

        dragging = true;
        dragOrigin = e.getOffsetFromDragStart();
        dragAnchor = value;
        dragFine = e.mods.isShiftDown();
        dragGlowAnim.target = 1.0f;
        attachment.beginGesture();
        e.source.enableUnboundedMouseMovement (true);
    }

    if (! dragging)
        return;

    const auto offset = e.getOffsetFromDragStart();
    const float pixels = (float) (offset.x - dragOrigin.x) * 0.25f + (float) (dragOrigin.y - offset.y);
    const bool fine = e.mods.isShiftDown();
    const float delta = (fine ? 0.1f : 1.0f) * pixels / 220.0f;

    // A change of Shift continues from the present value at the new speed, without a jump.
    if (fine != dragFine)
    {
        dragFine = fine;
        dragAnchor = value - delta;
    }

    setNormalised (dragAnchor + delta, true);
}

void Knob::mouseUp (const juce::MouseEvent&)
{
    armed = false;

    if (dragging)
        endDrag (true);
}

void Knob::endDrag (bool recentre)
{
    dragging = false;
    dragGlowAnim.target = 0.0f;
    attachment.endGesture();

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    source.enableUnboundedMouseMovement (false);

    if (recentre)
    {
        // A bare knob has no dial: the pointer goes back to the middle of the control.
        const auto centre = knobArea.isEmpty() ? getLocalBounds().toFloat().getCentre() : knobArea.getCentre();
        source.setScreenPosition (localPointToGlobal (centre));
    }
}

void Knob::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isEnabled() && ! e.mods.isCtrlDown() && ! e.mods.isAltDown() && ! e.mods.isCommandDown()
        && ! e.mods.isRightButtonDown())
        showTextEntry();
}

void Knob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled())
    {
        Component::mouseWheelMove (e, wheel);
        return;
    }

    const int n = velto::wheel::notches (wheel, wheelRemainder);
    if (n == 0)
        return;

    const int direction = n > 0 ? 1 : -1;
    const bool fine = e.mods.isShiftDown();
    float x = value;

    if (! wheelRule)
    {
        for (int i = 0; i < std::abs (n); ++i)
            x = juce::jlimit (0.0f, 1.0f, x + (float) direction * wheelStep * (fine ? 0.125f : 1.0f));
    }
    else
    {
        const auto& range = parameter.getNormalisableRange();

        for (int i = 0; i < std::abs (n); ++i)
        {
            const float start = x;
            float real = parameter.convertFrom0to1 (x);
            float xn = start;

            // Feed the rule its own result until the knob really moves: a step finer than the
            // parameter's resolution would otherwise never get anywhere.
            for (int tries = 0; tries < 64; ++tries)
            {
                const float proposed = juce::jlimit (range.start, range.end, wheelRule (real, direction, fine));
                if (proposed == real)
                    break;

                xn = parameter.convertTo0to1 (proposed);
                real = proposed;
                if (std::abs (xn - start) >= 0.000001f)
                    break;
            }

            x = juce::jlimit (0.0f, 1.0f, xn);
        }
    }

    if (x != value)
        setNormalised (x, false);
}

void Knob::enablementChanged()
{
    if (! isEnabled())
    {
        if (dragging)
            endDrag (false);

        armed = dragging = false;
        hoverAnim.target = dragGlowAnim.target = 0.0f;
        outsideClickWatcher.unregister();
        editor.reset();
        giveAwayKeyboardFocus();
    }

    repaint();
}

bool Knob::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    const float s = key.getModifiers().isShiftDown() ? 0.005f : 0.02f;
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        setNormalised (value + s, false);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        setNormalised (value - s, false);
    else if (code == juce::KeyPress::pageUpKey)
        setNormalised (value + 0.1f, false);
    else if (code == juce::KeyPress::pageDownKey)
        setNormalised (value - 0.1f, false);
    else if (code == juce::KeyPress::homeKey)
        setNormalised (0.0f, false);
    else if (code == juce::KeyPress::endKey)
        setNormalised (1.0f, false);
    else if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        resetToDefault();
    else if (code == juce::KeyPress::returnKey)
        showTextEntry();
    else
        return false;

    return true;
}

void Knob::focusGained (FocusChangeType)
{
    repaint();
}

void Knob::focusLost (FocusChangeType)
{
    repaint();
}

} // namespace velto
