/*
 * Shows a choice parameter as a row of segments and writes the user's pick back to it. Mouse,
 * arrow keys and accessibility clients write through the attachment; its callback alone changes
 * index and slideTarget, so host changes and clicks take the same path. Vertical-blank frames then
 * ease slide towards the target. Painting splits by skin: the dark look draws the sliding
 * highlight, while the instrument look draws separate keys from index alone.
 */
#include "SegmentedChoice.h"

#include "ControlDrawing.h"
#include "velto/gui/toolkit/Draw.h"
#include "velto/gui/toolkit/Text.h"
#include "velto/gui/toolkit/Theme.h"

#include <cmath>

namespace velto
{
namespace
{
    bool instrumentLook()
    {
        return Theme::get().skin == Skin::instrument;
    }
} // namespace

SegmentedChoice::SegmentedChoice (juce::AudioParameterChoice& parameter, juce::UndoManager* undoManager,
                                  juce::StringArray segmentLabels)
    : Control (Rules().withHover (Hover::none)), choice (parameter), attachment (
                                                                         parameter,
                                                                         [this] (float x) {
                                                                             // The attachment delivers the unnormalised value,
                                                                             // here the choice index as a float. Only the target
                                                                             // moves; onFrame brings slide after it.
                                                                             index = juce::roundToInt (x);
                                                                             slideTarget = (float) index;
                                                                             repaint();
                                                                         },
                                                                         undoManager),
      labels (segmentLabels.isEmpty() ? parameter.choices : segmentLabels),
      vBlank (this, [this] { onFrame (juce::Time::getMillisecondCounterHiRes() / 1000.0); })
{
    setTitle (choice.getName (64));
    attachment.sendInitialUpdate();
    // The initial update has just set index, so slide is put straight on it and the control
    // appears without an opening animation.
    slide = slideTarget = (float) index;
}

void SegmentedChoice::setSegmentHelp (juce::StringArray help)
{
    segmentHelp = std::move (help);
    updateHelp();
}

void SegmentedChoice::updateHelp()
{
    if (segmentHelp.size() != count())
        return;

    // The hovered segment wins: with hoverIndex 2 and index 0 the help is entry 2, and once
    // hoverIndex is back at -1 it is entry 0.
    const auto k = juce::jlimit (0, count() - 1, hoverIndex >= 0 ? hoverIndex : index);
    getProperties().set ("veltoHelp", segmentHelp[k]);
    setDescription (segmentHelp[k]);
}

float SegmentedChoice::segmentWidth() const
{
    // Under the instrument skin a width of 1000 with three segments gives 333.3, capped to 236,
    // which leaves 292 pixels empty on the right. Counting at least one segment avoids a division
    // by zero.
    const auto w = (float) getWidth() / (float) std::max (count(), 1);
    return instrumentLook() ? std::min (w, 236.0f) : w;
}

juce::Rectangle<float> SegmentedChoice::segmentBounds (float k) const
{
    if (instrumentLook())
        return { k * segmentWidth(), 0.0f, segmentWidth(), (float) getHeight() };

    // The dark look keeps a 3 pixel rim: a width of 306 with three segments gives 100 each, so
    // index 1 starts at 103 and index 0.5, halfway through a slide, at 53.
    const auto b = (float) std::max (getWidth() - 6, 0) / (float) std::max (count(), 1);
    return { 3.0f + k * b, 3.0f, b, (float) std::max (getHeight() - 6, 0) };
}

int SegmentedChoice::indexAt (juce::Point<float> p) const
{
    const auto w = segmentWidth();
    // Hit areas divide the width without the painted rim, so the rim belongs to the end segments.
    // Under the instrument cap of 236, x = 800 gives 3, which is past the last of three segments
    // and yields -1. A control without width gives 0 rather than dividing by zero.
    const auto i = w > 0.0f ? (int) (p.x / w) : 0;
    return i >= count() ? -1 : std::max (i, 0);
}

void SegmentedChoice::select (int i)
{
    // Picking the selected segment again makes no gesture. index is not set here but by the
    // attachment's callback.
    if (i != index)
        attachment.setValueAsCompleteGesture ((float) i);
}

void SegmentedChoice::onFrame (double seconds)
{
    // The first frame has no predecessor and counts as a sixtieth of a second. Later steps are
    // held to 0.1 s, so a stall does not make the highlight leap. The time is stored even when
    // idle, so the next slide starts with a true step.
    const auto dt = lastFrameTime > 0.0 ? (float) juce::jlimit (0.0, 0.1, seconds - lastFrameTime) : 0.016666668f;
    lastFrameTime = seconds;

    if (slide == slideTarget)
        return;

    // Exponential easing with a 70 ms time constant, independent of the frame rate: a 16.7 ms
    // frame covers about 21% of the remaining distance. The snap below ends the approach, which
    // lets the exact comparison above stop the repaints.
    slide += (slideTarget - slide) * (1.0f - std::exp (-dt * 1000.0f / 70.0f));
    if (std::abs (slideTarget - slide) < 0.0001f)
        slide = slideTarget;
    repaint();
}

void SegmentedChoice::mouseMove (const juce::MouseEvent& e)
{
    // A disabled control counts as not hovered, which also gives it the normal cursor.
    const auto h = isEnabled() ? indexAt (e.position) : -1;
    if (h == hoverIndex)
        return;

    hoverIndex = h;
    setMouseCursor (h < 0 ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
    updateHelp();
    repaint();
}

void SegmentedChoice::mouseExit (const juce::MouseEvent&)
{
    hoverIndex = -1;
    updateHelp();
    repaint();
}

void SegmentedChoice::mouseUp (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    const auto i = indexAt (e.position);
    // indexAt ignores y and turns points left of the control into 0, so the bounds test is what
    // drops a release dragged outside.
    if (getLocalBounds().contains (e.getPosition()) && i >= 0)
        select (i);
}

bool SegmentedChoice::handleKey (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    // Steps stop at the ends without wrapping; there select() finds no change, but the key still
    // counts as handled.
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::leftKey)
        select (std::max (index - 1, 0));
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::rightKey)
        select (std::min (index + 1, count() - 1));
    else
        return false;

    return true;
}

void SegmentedChoice::enablementChanged()
{
    hoverIndex = -1;
    Control::enablementChanged();
}

std::unique_ptr<juce::AccessibilityHandler> SegmentedChoice::createAccessibilityHandler()
{
    class Value : public juce::AccessibilityTextValueInterface
    {
    public:
        explicit Value (SegmentedChoice& c) : owner (c) {}

        bool isReadOnly() const override { return false; }
        juce::String getCurrentValueAsString() const override { return owner.labels[owner.index]; }

        void setValueAsString (const juce::String& text) override
        {
            // Matching ignores case and the first equal label wins; a text that matches none
            // leaves the parameter alone.
            for (int i = 0; i < owner.count(); ++i)
                if (owner.labels[i].equalsIgnoreCase (text))
                    return owner.attachment.setValueAsCompleteGesture ((float) i);
        }

    private:
        SegmentedChoice& owner;
    };

    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::comboBox, juce::AccessibilityActions(),
        juce::AccessibilityHandler::Interfaces { std::make_unique<Value> (*this) });
}

void SegmentedChoice::paint (juce::Graphics& g)
{
    const draw::DisabledLayer layer (g, *this);
    if (instrumentLook())
        paintInstrument (g);
    else
        paintDark (g);
}

void SegmentedChoice::paintDark (juce::Graphics& g) const
{
    const auto& theme = Theme::get();
    // The half pixel inset puts the one pixel outline on whole pixels.
    const auto face = getLocalBounds().toFloat().reduced (0.5f);

    g.setColour (theme.base.withAlpha (0.6f));
    g.fillRoundedRectangle (face, 8.0f);
    g.setColour (hasKeyboardFocus (false) ? theme.accent.primary : theme.hairline);
    g.drawRoundedRectangle (face, 8.0f, 1.0f);

    // Drawn before the highlight, so a highlight sliding across the hovered segment lies on top of
    // it.
    if (hoverIndex >= 0 && hoverIndex != index)
    {
        g.setColour (theme.control.withAlpha (0.6f));
        g.fillRoundedRectangle (segmentBounds ((float) hoverIndex), 5.0f);
    }

    const auto r = segmentBounds (slide);
    const auto gradient = [&] (float alpha) {
        return juce::ColourGradient (theme.accent.primary.withMultipliedAlpha (alpha), r.getTopLeft(),
                                     theme.accent.secondary.withMultipliedAlpha (alpha), r.getBottomRight(), false);
    };
    g.setGradientFill (gradient (0.22f));
    g.fillRoundedRectangle (r, 5.0f);
    g.setGradientFill (gradient (0.7f));
    g.drawRoundedRectangle (r.reduced (0.5f), 5.0f, 1.0f);

    for (int i = 0; i < count(); ++i)
    {
        // Text brightens as the highlight arrives: with slide at 0.25, segment 0 gets 0.75,
        // segment 1 gets 0.25 and the others 0.
        const auto closeness = std::max (0.0f, 1.0f - std::abs (slide - (float) i));
        g.setFont (Theme::font (12, i == index ? Weight::SemiBold : Weight::Medium));
        g.setColour (i == hoverIndex ? theme.text : theme.textDim.interpolatedWith (theme.text, closeness));
        text::drawText (g, printCase (labels[i]), segmentBounds ((float) i), juce::Justification::centred, true);
    }
}

void SegmentedChoice::paintInstrument (juce::Graphics& g) const
{
    const auto& theme = Theme::get();
    const auto height = (float) getHeight();
    // A key takes at most 34 pixels of height, 3 of them left below its face for the press. At
    // height 40 the face is 31 tall and starts at y = 3.
    const auto keyHeight = std::max (std::min (height, 34.0f) - 3.0f, 0.0f);

    for (int i = 0; i < count(); ++i)
    {
        const auto r = segmentBounds ((float) i);
        const juce::Rectangle<float> key (r.getX() + 4.0f, r.getY() + (r.getHeight() - std::min (height, 34.0f)) / 2.0f,
                                          r.getWidth() - 8.0f, keyHeight);
        const bool selected = i == index, hovered = i == hoverIndex;
        const auto colour = selected ? theme.instrumentAccent() : hovered ? theme.controlHover : theme.control;

        draw::raised (g, key, 4.0f, colour, selected ? 0.7f : 0.0f);
        // The selected key sits 2.1 pixels lower, 0.7 of the 3 pixel travel; the light, focus ring
        // and label use faceTop to move with it.
        const auto faceTop = key.getY() + (selected ? 2.1f : 0.0f);

        if (hovered && ! selected)
        {
            g.setColour (juce::Colours::black.withAlpha (0.16f));
            g.drawRoundedRectangle (key.reduced (0.5f), 4.0f, 1.0f);
        }

        draw::led (g, { key.getRight() - 8.5f, faceTop + 8.5f }, selected, draw::ledOnColour (colour));

        if (selected && hasKeyboardFocus (false))
            draw::focusRing (g, key.withY (faceTop), 4.0f);

        g.setFont (Theme::font (13, selected ? Weight::SemiBold : Weight::Medium));
        g.setColour (theme.text);
        // Leaves 11 pixels at each side and 8 more for the light: a key 100 wide has 70 for its
        // label. The inner and outer limits keep a narrow key from giving a negative width.
        const juce::Rectangle<float> textArea (
            key.getX() + 11.0f, faceTop, std::max (std::max (key.getWidth() - 22.0f, 0.0f) - 8.0f, 0.0f), keyHeight);
        text::drawFittedText (g, printCase (labels[i]), textArea.toNearestInt(), juce::Justification::centredLeft, 1,
                              0.85f);
    }
}
} // namespace velto
