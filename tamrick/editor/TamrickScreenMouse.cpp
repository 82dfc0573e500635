#include "TamrickScreen.h"

#include "tamrick/TamrickProcessor.h"
#include "velto/gui/controls/WheelRules.h"

#include <cmath>

namespace tamrick
{
namespace
{
    constexpr float plotLeft = 44.0f;
    constexpr float fineDrag = 0.15f;

    const char* const ceilingHelp =
        "Ceiling: drag the line or its bead, wheel = 1 dB, Shift = fine, double-click = default (-1 dBTP)";
    const char* const loudnessHelp = "Loudness (EBU R128): integrated, momentary (0.4 s), short-term (3 s), loudness "
                                     "range. Click to start measuring again";
    const char* const screenHelp =
        "Peaks: input grey, output pearl, cut peaks lit, gain reduction from the top, short-term loudness dashed "
        "(its LUFS scale shows while you hover). GR readout: deepest reduction, held 1.5 s, click to reset";
} // namespace

bool TamrickScreen::isOverHandle (juce::Point<float> p) const
{
    return p.getDistanceFrom ({ plotRight() - 12.0f, yForDb (ceilingDb) }) < 11.0f;
}

bool TamrickScreen::isOverCeiling (juce::Point<float> p) const
{
    return isOverHandle (p)
        || (p.x > plotLeft && p.x < plotRight() - 20.0f && std::abs (p.y - yForDb (ceilingDb)) < 6.0f);
}

bool TamrickScreen::isOverLoudnessStrip (juce::Point<float> p) const
{
    const auto w = (float) getWidth();
    return p.x >= w - 476.0f && p.x < w - 52.0f && p.y >= 120.0f && p.y < 156.0f;
}

bool TamrickScreen::isOverGrReadout (juce::Point<float> p) const
{
    const auto w = (float) getWidth();
    return p.x >= w - 604.0f && p.x < w - 484.0f && p.y >= 120.0f && p.y < 156.0f;
}

float TamrickScreen::clampCeiling (float db) const
{
    const auto& range = ceilingParameter->getNormalisableRange();
    return juce::jlimit (range.start, std::max (range.start, range.end), db);
}

void TamrickScreen::updateHelp()
{
    const juce::String help (overCeiling || dragging ? ceilingHelp : (overLoudnessStrip ? loudnessHelp : screenHelp));
    getProperties().set ("veltoHelp", help);
    setDescription (help);
}

//==============================================================================
void TamrickScreen::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const auto over = isOverCeiling (p);
    const auto strip = ! over && isOverLoudnessStrip (p);

    if (over != overCeiling || strip != overLoudnessStrip)
    {
        overCeiling = over;
        overLoudnessStrip = strip;
        updateHelp();
        repaintVisible (getLocalBounds());
    }

    updateHover (p, over, strip);
    setMouseCursor (over ? juce::MouseCursor::UpDownResizeCursor
                         : (strip ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor));
}

void TamrickScreen::updateHover (juce::Point<float> p, bool over, bool strip)
{
    if (! over && ! strip && p.x >= plotLeft)
    {
        const auto candidate = p.y > 10.0f && p.x <= plotRight() ? p.x : -1.0f;
        const auto signChanged = (candidate < 0.0f) != (hoverX < 0.0f);

        if (signChanged || std::abs (candidate - hoverX) >= 1.0f)
        {
            hoverX = candidate;
            hoverTimer = 1.0; // the next vertical blank writes the text
            if (candidate < 0.0f)
                hoverText.clear();
            if (signChanged)
                repaintVisible (getLocalBounds());
        }
        return;
    }

    const auto wasShown = hoverX >= 0.0f;
    hoverX = -1.0f;

    if (wasShown)
    {
        hoverTimer = 1.0;
        hoverText.clear();
        repaintVisible (getLocalBounds());
    }
}

void TamrickScreen::mouseExit (const juce::MouseEvent&)
{
    overCeiling = false;
    overLoudnessStrip = false;
    hoverX = -1.0f;
    hoverText.clear();
    updateHelp();
    repaintVisible (getLocalBounds());
}

void TamrickScreen::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;

    if (isOverGrReadout (p))
    {
        grHeldDb = 0.0f;
        grHoldTimer = 0.0;
        grText = "0.0";
        repaintVisible (grReadoutArea().getSmallestIntegerContainer());
    }
    else if (isOverLoudnessStrip (p) && ! isOverCeiling (p))
    {
        processor.loudnessMeter.resetRequested.exchange (true);
        loudnessTimer = 1.0;
    }
    else if (isOverCeiling (p))
    {
        dragging = true;
        hoverX = -1.0f;
        hoverText.clear();
        lastDragY = p.y;
        dragValue = ceilingDb;
        ceilingAttachment.beginGesture();
        updateHelp(); // also for a press that came without a move over the line
    }
}

void TamrickScreen::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    // Relative: the line follows the pointer's movement, so a fine drag does not jump.
    const auto y = e.position.y;
    const auto change = (dbForY (y) - dbForY (lastDragY)) * (e.mods.isShiftDown() ? fineDrag : 1.0f);
    dragValue = clampCeiling (dragValue + change);
    lastDragY = y;
    ceilingAttachment.setValueAsPartOfGesture (dragValue);
}

void TamrickScreen::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    dragging = false;
    ceilingAttachment.endGesture();
    updateHelp();
}

void TamrickScreen::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isOverCeiling (e.position))
        return;

    const auto& parameter = static_cast<const juce::RangedAudioParameter&> (*ceilingParameter);
    const auto standard = parameter.convertFrom0to1 (parameter.getDefaultValue());

    // A press that is still held has its gesture open: the reset joins it instead of nesting
    // a second one inside it.
    if (dragging)
    {
        dragValue = standard;
        ceilingAttachment.setValueAsPartOfGesture (standard);
        return;
    }

    ceilingAttachment.setValueAsCompleteGesture (standard);
}

void TamrickScreen::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto n = velto::wheel::notches (wheel, wheelResidual);
    if (n == 0)
        return;

    const auto rule = velto::wheel::linear (1.0f);
    const auto fine = e.mods.isShiftDown();
    auto value = ceilingDb;
    for (int i = 0; i < std::abs (n); ++i)
        value = clampCeiling (rule (value, n > 0 ? 1 : -1, fine));

    if (value != ceilingDb)
        ceilingAttachment.setValueAsCompleteGesture (value);
}
} // namespace tamrick
