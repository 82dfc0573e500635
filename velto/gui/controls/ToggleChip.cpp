/*
 * Draws an on/off chip and flips it on a click or activation. With a parameter, toggling writes
 * through the attachment and its callback updates on; without one, setOn() does so directly. Both
 * routes only set onTarget, and the vertical-blank step moves onAnim and hover towards their
 * targets. Both skins paint from these eased values, so colour, press depth and light follow the
 * animation rather than the click.
 */
#include "ToggleChip.h"

#include "ControlDrawing.h"
#include "FrameStep.h"
#include "velto/gui/toolkit/Draw.h"
#include "velto/gui/toolkit/Icons.h"
#include "velto/gui/toolkit/Text.h"
#include "velto/gui/toolkit/Theme.h"

namespace velto
{
ToggleChip::ToggleChip (const juce::String& labelText, juce::RangedAudioParameter* parameter,
                        juce::UndoManager* undoManager)
    : Control (Rules().withClick (Click::onRelease)), label (labelText),
      vBlank (this, [this] { onFrame (juce::Time::getMillisecondCounterHiRes() / 1000.0); })
{
    setTitle (label);

    if (parameter != nullptr)
    {
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter,
            [this] (float x) {
                on = x >= 0.5f;
                onTarget = on ? 1.0f : 0.0f;
                repaint();
            },
            undoManager);
        attachment->sendInitialUpdate();
    }

    // Starts the animation at its end, so a chip that opens switched on does not fade in.
    onAnim = onTarget = on ? 1.0f : 0.0f;
}

void ToggleChip::setOn (bool shouldBeOn)
{
    // The parameter is not touched, so on a bound chip this state holds only until the attachment
    // next reports a value.
    on = shouldBeOn;
    onTarget = on ? 1.0f : 0.0f;
    repaint();
}

void ToggleChip::toggle()
{
    // The bound branch leaves on to the attachment's callback, which on the message thread runs
    // before this call returns; onToggle below therefore gets the new state.
    if (attachment != nullptr)
        attachment->setValueAsCompleteGesture (on ? 0.0f : 1.0f);
    else
        setOn (! on);

    if (onToggle)
        onToggle (on);
}

void ToggleChip::onFrame (double seconds)
{
    const float dt = frames::step (lastFrameTime, seconds);
    // The single | is deliberate in effect: both animations must advance each frame, whereas ||
    // would skip onAnim whenever the hover step returned true.
    const bool moved =
        frames::approach (hover, hoverTarget, dt, 80.0f) | frames::approach (onAnim, onTarget, dt, 70.0f);
    if (moved)
        repaint();
}

void ToggleChip::hoverChanged()
{
    hoverTarget = isHovered() ? 1.0f : 0.0f;
}

void ToggleChip::clicked (const juce::MouseEvent& e)
{
    // Without an onAltClick handler, an Alt-click toggles like a plain one.
    if (e.mods.isAltDown() && onAltClick)
        onAltClick();
    else
        toggle();
}

bool ToggleChip::activate()
{
    toggle();
    return true;
}

std::function<juce::AccessibleState()> ToggleChip::accessibleState()
{
    // The state is built afresh on each call, so it reflects on at that moment; an off chip still
    // reports that it can be checked.
    return [this] {
        auto state = juce::AccessibleState().withCheckable();
        return on ? state.withChecked() : state;
    };
}

int ToggleChip::getIdealWidth() const
{
    const bool instrument = Theme::get().skin == Skin::instrument;
    // Measured in the semi-bold weight of the on state, so switching on does not outgrow the
    // width. In the instrument look a label of 50 without an icon gives 90: face 89, key 87 and,
    // less 30 for margins and light, 57 for the text.
    const auto font = Theme::font (instrument ? 13.0f : 12.0f, Weight::SemiBold);
    const int t = (int) std::ceil (font.getStringWidthFloat (printCase (label)));

    if (instrument)
        return t + (showIcon ? 52 : 40);
    return t + (showIcon ? 40 : 26);
}

void ToggleChip::paint (juce::Graphics& g)
{
    const draw::DisabledLayer layer (g, *this);
    const auto& theme = Theme::get();
    const bool instrument = theme.skin == Skin::instrument;
    // Inset by half a pixel for a crisp outline, and held at zero so a tiny chip never has a
    // negative size.
    const juce::Rectangle<float> face { 0.5f, 0.5f, std::max ((float) getWidth() - 1.0f, 0.0f),
                                        std::max ((float) getHeight() - 1.0f, 0.0f) };
    const auto onColour = dangerWhenOn ? theme.danger : (instrument ? theme.instrumentAccent() : theme.accent.primary);

    if (instrument)
        paintKey (g, face, onColour);
    else
        paintPill (g, face, onColour);
}

void ToggleChip::paintIcon (juce::Graphics& g, juce::Rectangle<float>& content, float q, juce::Colour colour)
{
    icons::draw (g, icon, { content.getX(), content.getCentreY() - q / 2.0f, q, q }, colour, 1.8f);
    // content is the caller's rectangle and shrinks to what is left for the label. With a width of
    // 60 and q = 14 it loses 18 and keeps 42; the gap narrows below 4 when there is less room, so
    // the width stops at zero.
    const float shift = q + std::min (content.getWidth() - q, 4.0f);
    content = content.withTrimmedLeft (shift);
}

void ToggleChip::paintPill (juce::Graphics& g, juce::Rectangle<float> face, juce::Colour onColour)
{
    const auto& theme = Theme::get();
    const float corner = face.getHeight() / 2.0f;

    g.setColour (theme.control.interpolatedWith (theme.controlHover, hover));
    g.fillRoundedRectangle (face, corner);

    juce::Colour outline = theme.hairline;
    // Near zero the hairline outline stays; above that the on colour replaces it and grows to an
    // alpha of 0.55.
    if (onAnim > 0.001f)
    {
        g.setColour (onColour.withAlpha (0.16f * onAnim));
        g.fillRoundedRectangle (face, corner);
        outline = onColour.withAlpha (0.55f * onAnim);
    }
    g.setColour (outline);
    g.drawRoundedRectangle (face, corner, 1.0f);

    if (hasKeyboardFocus (false))
        draw::focusRing (g, face, corner);

    auto content = face.withTrimmedLeft (10.0f).withWidth (std::max (face.getWidth() - 20.0f, 0.0f));
    // Hover lifts the ink halfway to the full text colour, but the on colour is mixed in last, so
    // at onAnim 1 hover no longer shows.
    const auto ink =
        theme.textDim.interpolatedWith (theme.text, 0.5f * hover).interpolatedWith (onColour.brighter (0.2f), onAnim);

    if (showIcon)
        paintIcon (g, content, std::min (content.getWidth(), 0.62f * face.getHeight()), ink);

    // A weight cannot be eased, so it switches halfway through the animation.
    g.setFont (Theme::font (12.0f, onAnim > 0.5f ? Weight::SemiBold : Weight::Medium));
    g.setColour (ink);
    text::drawText (g, printCase (label), content,
                    showIcon ? juce::Justification::centredLeft : juce::Justification::centred, true);
}

void ToggleChip::paintKey (juce::Graphics& g, juce::Rectangle<float> face, juce::Colour onColour)
{
    const auto& theme = Theme::get();
    // One pixel is taken off all round and 3 more at the bottom for the press: a face 29 high
    // gives a key of 24.
    const juce::Rectangle<float> key { face.getX() + 1.0f, face.getY() + 1.0f, std::max (face.getWidth() - 2.0f, 0.0f),
                                       std::max (std::max (face.getHeight() - 2.0f, 0.0f) - 3.0f, 0.0f) };
    const auto keyColour =
        theme.control.interpolatedWith (theme.controlHover, hover).interpolatedWith (onColour, onAnim);
    const float press = 0.7f * onAnim;

    draw::raised (g, key, 4.0f, keyColour, press);
    // raised() gets the resting key and the press amount, while everything drawn on top uses this
    // shifted copy. Fully on, the shift is 0.7 x 3 = 2.1 pixels.
    const auto pressedKey = key.translated (0.0f, 3.0f * press);

    // The hover edge fades out as the chip turns on.
    draw::hoverEdge (g, pressedKey, 4.0f, hover * (1.0f - onAnim));
    draw::led (g, { key.getRight() - 8.5f, pressedKey.getY() + 8.5f }, onAnim > 0.5f, draw::ledOnColour (keyColour));

    if (hasKeyboardFocus (false))
        draw::focusRing (g, pressedKey, 4.0f);

    // Follows the pressed key vertically and keeps 8 pixels beyond the right margin free for the
    // light.
    auto content =
        juce::Rectangle<float> (key.getX() + 11.0f, pressedKey.getY(),
                                std::max (std::max (key.getWidth() - 22.0f, 0.0f) - 8.0f, 0.0f), key.getHeight());
    if (showIcon)
        paintIcon (g, content, std::min (content.getWidth(), 0.55f * key.getHeight()), theme.text);

    g.setFont (Theme::font (13.0f, onAnim > 0.5f ? Weight::SemiBold : Weight::Medium));
    g.setColour (theme.text);
    text::drawFittedText (g, printCase (label), content.toNearestInt(),
                          showIcon ? juce::Justification::centredLeft : juce::Justification::centred, 1, 0.85f);
}
} // namespace velto
