// The knob's state, its edit path and its mouse, wheel and key input. The menu and the
// accessibility value are in KnobMenu.cpp; the look, the drag and the value editor are parts
// of their own (KnobLook, KnobDrag, KnobTextEntry).

#include "Knob.h"

#include <cmath>

namespace velto
{
Knob::Knob (juce::RangedAudioParameter& p, juce::UndoManager* undoManager, const juce::String& labelText, Style s)
    : Control (Rules().withoutPointingHand()), parameter (p),
      attachment (
          p, [this] (float real) { parameterChanged (real); }, undoManager),
      label (labelText), style (s),
      vBlank (this, [this] { onFrame (juce::Time::getMillisecondCounterHiRes() / 1000.0); }),
      entry (
          *this, [this] { closeTextEntry(); }, [this] (const juce::String& text) { applyTypedText (text); })
{
    setRepaintsOnMouseActivity (false);
    setTitle (label);

    wheelRule = wheel::defaultFor (parameter);

    attachment.sendInitialUpdate();
    animation.display.value = animation.display.target = value;
}

Knob::~Knob()
{
    // Closed by the host in the middle of a drag: the host's begin and end stay balanced and
    // the pointer is not left hidden.
    if (drag.isDragging())
        endDrag (false);

    wheelRule = nullptr;
    defaultValue = nullptr;
    entry.close();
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

juce::Point<int> Knob::idealSize (Emphasis e)
{
    return KnobLayout::idealSize (e);
}

//==============================================================================
void Knob::setNormalised (float x, bool inGesture)
{
    x = juce::jlimit (0.0f, 1.0f, x);

    if (constrainValue)
        x = juce::jlimit (0.0f, 1.0f, constrainValue (x, parameter.getValue()));

    const float real = parameter.convertFrom0to1 (x);

    // Outside a drag each edit is a gesture of its own, even one that leaves the value where it
    // is: it reaches onUserChange (the auto-release link switches on at the minimum), and the
    // undo history drops an empty step.
    if (! inGesture)
        attachment.beginGesture();

    attachment.setValueAsPartOfGesture (real);
    if (onUserChange)
        onUserChange();

    if (! inGesture)
        attachment.endGesture();
}

void Knob::resetToDefault()
{
    const float x = defaultValue ? parameter.convertTo0to1 (defaultValue()) : parameter.getDefaultValue();
    setNormalised (x, false);
}

void Knob::parameterChanged (float realValue)
{
    value = animation.display.target = parameter.convertTo0to1 (realValue);

    // No animation under the pointer.
    if (drag.isDragging())
        animation.display.value = value;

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
void Knob::onFrame (double seconds)
{
    // An idle knob costs no repaint.
    if (animation.step (seconds))
        repaint();
}

void Knob::resized()
{
    layout = KnobLayout::of (Theme::get().skin, bare, emphasis, getWidth(), getHeight());
}

void Knob::paint (juce::Graphics& g)
{
    KnobFace face;
    face.layout = layout;
    face.style = style;
    face.emphasis = emphasis;
    face.accent = accent;
    face.display = animation.display.value;
    face.hover = animation.hover.value;
    face.dragGlow = animation.dragGlow.value;
    face.label = label;
    face.showValue = showValue;
    face.bare = bare;
    face.editing = entry.isOpen();
    if (showValue && ! face.editing)
        face.valueText = displayText();

    KnobPainter (*this, face).paint (g);
}

//==============================================================================
void Knob::hoverChanged()
{
    animation.hover.target = isHovered() ? 1.0f : 0.0f;
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    drag.disarm();

    if (! isEnabled())
        return;

    if (e.mods.isPopupMenu())
        showMenu();
    else if (e.mods.isCommandDown() || e.mods.isAltDown())
        resetToDefault();
    else
        drag.arm (e.getNumberOfClicks() == 1);
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    if (drag.start (e.getDistanceFromDragStart(), e.getOffsetFromDragStart(), value, e.mods.isShiftDown()))
    {
        animation.dragGlow.target = 1.0f;
        attachment.beginGesture();
        e.source.enableUnboundedMouseMovement (true);
    }

    if (drag.isDragging())
        setNormalised (drag.valueFor (e.getOffsetFromDragStart(), e.mods.isShiftDown(), value), true);
}

void Knob::mouseUp (const juce::MouseEvent&)
{
    if (drag.isDragging())
        endDrag (true);
    drag.stop();
}

void Knob::endDrag (bool recentre)
{
    drag.stop();
    animation.dragGlow.target = 0.0f;
    attachment.endGesture();

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    source.enableUnboundedMouseMovement (false);

    if (recentre)
    {
        // A bare knob has no dial: the pointer goes back to the middle of the control.
        const auto centre = layout.dial.isEmpty() ? getLocalBounds().toFloat().getCentre() : layout.dial.getCentre();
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

    const float x = wheel::stepNormalised (parameter, wheelRule, wheelStep, value, n, e.mods.isShiftDown());
    if (x != value)
        setNormalised (x, false);
}

void Knob::enablementChanged()
{
    if (! isEnabled())
    {
        if (drag.isDragging())
            endDrag (false);

        drag.stop();
        animation.dragGlow.target = 0.0f;
        entry.close();
        giveAwayKeyboardFocus();
    }

    // Clears the hover glow and repaints, in both directions.
    Control::enablementChanged();
}

bool Knob::activate()
{
    showTextEntry();
    return true;
}

bool Knob::handleKey (const juce::KeyPress& key)
{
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
    else
        return false;

    return true;
}
} // namespace velto
