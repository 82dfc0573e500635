// The screen under the pointer: the ceiling line and its handle, the readouts that take a
// click, the hover readout, and the help text and cursor for what the pointer is over.

#include "TamrickScreen.h"

#include <cmath>

namespace tamrick
{
namespace
{
    const char* const ceilingHelp =
        "Ceiling: drag the line or its bead, wheel = 1 dB, Shift = fine, double-click = default (-1 dBTP)";
    const char* const loudnessHelp = "Loudness (EBU R128): integrated, momentary (0.4 s), short-term (3 s), loudness "
                                     "range. Click to start measuring again";
    const char* const screenHelp =
        "Peaks: input grey, output pearl, cut peaks lit, gain reduction from the top, short-term loudness dashed "
        "(its LUFS scale shows while you hover). GR readout: deepest reduction, held 1.5 s, click to reset";
} // namespace

void TamrickScreen::updateHelp()
{
    // The ceiling comes first and counts as active during a drag, so its help stays up when the
    // pointer leaves the line while dragging.
    const juce::String help (isCeilingActive() ? ceilingHelp : (overLoudnessStrip ? loudnessHelp : screenHelp));
    getProperties().set ("veltoHelp", help);
    setDescription (help);
}

//==============================================================================
void TamrickScreen::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const auto over = isOverCeiling (p);
    // The ceiling wins where its line crosses the strip, so the two flags are not set together.
    const auto strip = ! over && geometry().isOverLoudnessStrip (p);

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
    const auto hoverX = readouts.getHoverX();

    if (! over && ! strip && p.x >= plotLeft)
    {
        // Within the plot's columns the top 10 px give no hover, nor does anything right of the
        // plot; -1 stands for none.
        const auto candidate = p.y > 10.0f && p.x <= plotRight() ? p.x : -1.0f;
        const auto signChanged = (candidate < 0.0f) != (hoverX < 0.0f);

        // Compared with the stored x, not the last event, so slow moves add up: from 200.0, a move
        // to 200.6 is dropped and one to 201.1 is taken.
        if (signChanged || std::abs (candidate - hoverX) >= 1.0f)
        {
            readouts.setHoverX (candidate);
            // Only the start or end of hovering repaints everything; for moves in between, onFrame
            // repaints the readout when its text changes.
            if (signChanged)
                repaintVisible (getLocalBounds());
        }
        return;
    }

    // Reached over the ceiling, over the strip or left of the plot, where an earlier hover has to
    // be cleared.
    if (hoverX >= 0.0f)
    {
        readouts.setHoverX (-1.0f);
        repaintVisible (getLocalBounds());
    }
}

void TamrickScreen::mouseExit (const juce::MouseEvent&)
{
    overCeiling = false;
    overLoudnessStrip = false;
    readouts.setHoverX (-1.0f);
    updateHelp();
    repaintVisible (getLocalBounds());
}

void TamrickScreen::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const auto shape = geometry();

    // The order sets who gets the click: the GR readout wins even over the ceiling line, while the
    // loudness strip gives way to it.
    if (shape.isOverGrReadout (p))
    {
        readouts.clearGrHold();
        repaintVisible (shape.grReadoutArea().getSmallestIntegerContainer());
    }
    else if (shape.isOverLoudnessStrip (p) && ! isOverCeiling (p))
    {
        readouts.restartLoudness();
    }
    else if (isOverCeiling (p))
    {
        readouts.setHoverX (-1.0f);
        ceiling.beginDrag (p.y);
        updateHelp(); // also for a press that came without a move over the line
    }
}

void TamrickScreen::mouseDrag (const juce::MouseEvent& e)
{
    ceiling.dragTo (e.position.y, e.mods.isShiftDown(), geometry());
}

void TamrickScreen::mouseUp (const juce::MouseEvent&)
{
    // Without a drag the help depends on overCeiling alone, so it is chosen again once the drag
    // has ended.
    if (ceiling.endDrag())
        updateHelp();
}

void TamrickScreen::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isOverCeiling (e.position))
        ceiling.resetToDefault();
}

void TamrickScreen::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // There is no hit test: the wheel is passed on wherever the pointer is on the screen, not just
    // over the line.
    ceiling.wheel (wheel, e.mods.isShiftDown());
}
} // namespace tamrick
