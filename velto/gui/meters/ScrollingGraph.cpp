/*
 * Keeps a ring of history frames and handles the pointer for a graph of them, including a line
 * that drags a parameter. onFrame drains the fifo into the ring, eases the line's emphasis and
 * refreshes the hover text, then repaints. The write index marks the oldest frame, which is also
 * the next to be overwritten, and readers start from there. The mouse handlers share the hover and
 * drag state with the painting. thresholdParam and thresholdAttachment are set and cleared
 * together, so a non-null parameter means the attachment can be used.
 */
#include "ScrollingGraph.h"

#include "DisplayHelp.h"

#include <cmath>

namespace velto
{
namespace
{
    // Fills the ring at construction, so the graph has its full length before the fifo has
    // delivered anything. A level of -120 lies under the -119 cutoff below and reads as "-inf".
    const HistoryFifo::Frame silentFrame { -120.0f, -120.0f, 0.0f, -120.0f };

    juce::String level (float db)
    {
        return db <= -119.0f ? juce::String ("-inf") : juce::String (db, 1);
    }
} // namespace

ScrollingGraph::ScrollingGraph (HistoryFifo& source, double seconds)
    : fifo (source),
      // Fewer than two frames would leave nothing to draw a line between.
      history (std::max ((size_t) (seconds * HistoryFifo::framesPerSecond), (size_t) 2), silentFrame),
      vblank (this, [this] { onFrame (vblankNow()); })
{
}

ScrollingGraph::~ScrollingGraph() = default;

void ScrollingGraph::setRange (float newMinDb, float newMaxDb)
{
    minDb = newMinDb;
    maxDb = newMaxDb;
    repaint();
}

void ScrollingGraph::setDetector (bool show, float offsetDb, const juce::String& label, const juce::String& caption)
{
    // The caption is dropped when the detector is hidden because a non-empty caption also
    // suppresses the input and output lanes, which would leave the graph without levels.
    showDetector = show;
    detectorOffsetDb = offsetDb;
    detectorLabel = label;
    detectorCaption = show ? caption : juce::String();
    repaint();
}

void ScrollingGraph::setThresholdParameter (juce::RangedAudioParameter* parameter, juce::UndoManager* undoManager)
{
    // A drag of the line ends with the parameter it was dragging, gesture and all.
    if (dragging)
    {
        dragging = false;
        thresholdAttachment->endGesture();
    }
    if (parameter == nullptr)
        lineHovered = false;

    // The old attachment is released before a new one is made. The parameter is a raw pointer and
    // must stay alive while it is bound.
    thresholdParam = parameter;
    thresholdAttachment.reset();

    if (parameter != nullptr)
    {
        thresholdAttachment = std::make_unique<juce::ParameterAttachment> (
            *parameter,
            [this] (float value) {
                thresholdDb = value;
                repaint();
            },
            undoManager);
        // Runs the callback with the parameter's present value, so the line doesn't stay at the
        // level of an earlier binding.
        thresholdAttachment->sendInitialUpdate();
    }

    updateHelp();
}

float ScrollingGraph::yForDb (float db) const
{
    if (! (maxDb > minDb))
        return plot.getBottom(); // a degenerate scale has no levels to place
    // On a scale of -60 to 0 over 300 px from y = 4, a level of -15 lands at 4 + 300 * 15 / 60 =
    // 79. dbForY turns 79 back into -15.
    return plot.getY() + plot.getHeight() * (maxDb - juce::jlimit (minDb, maxDb, db)) / (maxDb - minDb);
}

float ScrollingGraph::dbForY (float y) const
{
    if (plot.getHeight() <= 0.0f)
        return maxDb;
    return maxDb - (maxDb - minDb) * (y - plot.getY()) / plot.getHeight();
}

bool ScrollingGraph::isNearThreshold (float y) const
{
    // The test ignores x. As yForDb clamps, a threshold beyond the scale can still be grabbed at
    // the plot's edge.
    return thresholdParam != nullptr && std::abs (y - yForDb (thresholdDb)) < 7.0f;
}

juce::String ScrollingGraph::readoutAt (float x) const
{
    const auto n = (int) history.size();
    // Index 0 is the oldest frame and n - 1 the newest. With 1200 frames at 120 per second, i =
    // 1079 is 120 frames old and reads "-1.0 s".
    const auto i = plot.getWidth() > 0.0f
        ? juce::jlimit (0, n - 1, juce::roundToInt ((float) (n - 1) * (x - plot.getX()) / plot.getWidth()))
        : n - 1;
    const auto& frame = history[(size_t) ((writeIndex + i) % n)];
    const auto age = (double) (n - 1 - i) / HistoryFifo::framesPerSecond;

    juce::String text = age < 0.05 ? juce::String ("now") : "-" + juce::String (age, 1) + " s";

    if (detectorCaption.isEmpty())
        text << "   in " << level (frame.inDb) << "   out " << level (frame.outDb);
    if (showDetector)
        text << "   " << detectorLabel << " " << level (frame.detDb);

    if (gainRangeDb > 0.0f)
        text << "   gain " << (frame.gainDb > 0.0f ? "+" : "") << juce::String (frame.gainDb, 1);
    else
        text << "   GR " << juce::String (frame.gainDb, 1);

    return text + " dB";
}

void ScrollingGraph::updateHelp()
{
    const auto name = thresholdParam != nullptr ? thresholdParam->getName (24) : juce::String();
    juce::String help;

    if (lineHovered || dragging)
        help = name + " line: drag, Shift = fine, double-click = default";
    else if (thresholdParam != nullptr)
        help = "History: hover to read levels. Drag the dashed " + name.toLowerCase() + " line to change it";
    else
        help = "History: hover to read input, output and gain change at that moment";

    setHelp (*this, help);
}

void ScrollingGraph::resized()
{
    const auto b = getLocalBounds().toFloat();
    // The extra 30 px on the right hold the level labels that paintGrid draws beside the plot.
    plot = { b.getX() + 2.0f, b.getY() + 4.0f, std::max (0.0f, std::max (0.0f, b.getWidth() - 4.0f) - 30.0f),
             std::max (0.0f, b.getHeight() - 8.0f) };
}

void ScrollingGraph::onFrame (double timestamp)
{
    const auto dt = frameStep (lastTimestamp, timestamp);
    const auto n = (int) history.size();

    fifo.pull ([this, n] (const HistoryFifo::Frame& frame) {
        history[(size_t) writeIndex] = frame;
        writeIndex = (writeIndex + 1) % n;
    });

    emphasisTarget = lineHovered || dragging ? 1.0f : 0.0f;
    if (emphasis != emphasisTarget)
        smoothToward (emphasis, emphasisTarget, dt, emphasisMs);

    readoutClock += dt;
    // Limits the text to about eight changes a second so it can be read. mouseMove sets the clock
    // to 1.0, which lets a new position through on the next frame.
    if (hoverX >= 0.0f && readoutClock >= 0.125)
    {
        readout = readoutAt (hoverX);
        readoutClock = 0.0;
    }

    repaint();
}

void ScrollingGraph::mouseMove (const juce::MouseEvent& e)
{
    const bool near = isNearThreshold (e.position.y);
    // A negative hoverX means that no frame is being read. The line takes precedence, so the
    // readout disappears near it.
    const auto x = plot.contains (e.position) && ! near ? e.position.x : -1.0f;

    if (near != lineHovered)
    {
        lineHovered = near;
        updateHelp();
    }

    if ((x < 0.0f) != (hoverX < 0.0f) || std::abs (x - hoverX) >= 1.0f)
    {
        hoverX = x;
        readoutClock = 1.0;
    }

    setMouseCursor (lineHovered ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

void ScrollingGraph::mouseExit (const juce::MouseEvent&)
{
    lineHovered = false;
    hoverX = -1.0f;
    updateHelp();
}

void ScrollingGraph::mouseDown (const juce::MouseEvent& e)
{
    if (! isNearThreshold (e.position.y))
        return;

    dragging = true;
    lastDragY = e.position.y;
    // The drag keeps its own value, apart from thresholdDb, which the attachment's callback
    // rewrites. If the parameter snaps to steps, small movements still add up here.
    dragDb = thresholdDb;
    hoverX = -1.0f;
    thresholdAttachment->beginGesture();
}

void ScrollingGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const auto range = thresholdParam->getNormalisableRange();
    const auto f = e.mods.isShiftDown() ? 0.15f : 1.0f;
    // Adding the movement since the last event, not since the press, lets Shift change mid-drag
    // without a jump. With 300 px for 60 dB, 10 px down is -2 dB, or -0.3 dB with Shift.
    dragDb = juce::jlimit (range.start, std::max (range.start, range.end),
                           dragDb + (dbForY (e.position.y) - dbForY (lastDragY)) * f);
    lastDragY = e.position.y;
    thresholdAttachment->setValueAsPartOfGesture (dragDb);
}

void ScrollingGraph::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    dragging = false;
    thresholdAttachment->endGesture();
    updateHelp();
}

void ScrollingGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The parameter's default is normalised to 0..1, while the attachment expects a value in the
    // parameter's own units, hence the conversion.
    if (isNearThreshold (e.position.y))
        thresholdAttachment->setValueAsCompleteGesture (
            thresholdParam->convertFrom0to1 (thresholdParam->getDefaultValue()));
}
} // namespace velto
