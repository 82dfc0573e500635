// The scrolling graph's painting: grid, level lanes, detector and gain lanes, the parameter
// line with its tag, and the hover readout.

#include "ScrollingGraph.h"

#include "GridLevels.h"
#include "velto/gui/toolkit/Panel.h"
#include "velto/gui/toolkit/Text.h"
#include "velto/gui/toolkit/Theme.h"
#include "velto/plugin/Format.h"

#include <cmath>

namespace velto
{
namespace
{
    /** A value tag of the graph: the text's width plus padding, the font's height plus 6. */
    juce::Rectangle<float> tagSize (const juce::Font& font, const juce::String& text)
    {
        // The position is a placeholder; callers place the tag once its size is known.
        return { 0.0f, 0.0f, Panel::readoutTagWidth (font, text), std::ceil (font.getHeight()) + 6.0f };
    }
} // namespace

// Walks the ring from the oldest frame to the newest: with four frames and a write index of 1 it
// visits 1, 2, 3, 0. Dividing by n - 1 puts the first point on the left edge and the last on the
// right, and relies on the ring holding at least two frames. A positive offset lowers the lane, so
// 6 draws a level of -12 at -18.
juce::Path ScrollingGraph::levelPath (float HistoryFifo::Frame::*field, float offset) const
{
    const auto n = history.size();
    juce::Path path;
    for (size_t i = 0; i < n; ++i)
    {
        const auto x = plot.getX() + (float) i * plot.getWidth() / (float) (n - 1);
        const auto y = yForDb (history[(i + (size_t) writeIndex) % n].*field - offset);
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    return path;
}

void ScrollingGraph::paint (juce::Graphics& g)
{
    const auto& screen = Theme::screen();

    // A plot without height or a scale without a finite span has nothing to place levels on.
    const bool drawable = plot.getHeight() > 0.0f && maxDb > minDb && std::isfinite (maxDb - minDb);

    if (drawable)
    {
        paintGrid (g);

        // Takes the path by value, so the fill gets a closed copy while the caller's open line can
        // still be stroked without its sides and bottom.
        const auto closeUnder = [this] (juce::Path line) {
            line.lineTo (plot.getRight(), plot.getBottom());
            line.lineTo (plot.getX(), plot.getBottom());
            line.closeSubPath();
            return line;
        };

        // A caption turns the graph into a detector view without input and output. With a detector
        // but no caption, these lanes stay and are dimmed to 0.6 so that the detector stands out.
        if (detectorCaption.isEmpty())
        {
            const auto a = showDetector ? 0.6f : 1.0f;
            const auto in = levelPath (&HistoryFifo::Frame::inDb, 0.0f);
            g.setColour (screen.highlight.withAlpha (0.07f * a));
            g.fillPath (closeUnder (in));
            g.setColour (screen.highlight.withAlpha (0.28f * a));
            g.strokePath (in, juce::PathStrokeType (1.0f));

            const auto out = levelPath (&HistoryFifo::Frame::outDb, 0.0f);
            g.setGradientFill (juce::ColourGradient (screen.accent.primary.withAlpha (0.3f * a), 0.0f, plot.getY(),
                                                     screen.accent.secondary.withAlpha (0.03f * a), 0.0f,
                                                     plot.getBottom(), false));
            g.fillPath (closeUnder (out));
            g.setColour (screen.accent.primary.withAlpha (0.9f * a));
            g.strokePath (out, juce::PathStrokeType (1.4f));
        }

        if (showDetector)
        {
            const auto det = levelPath (&HistoryFifo::Frame::detDb, detectorOffsetDb);
            const auto colour = screen.accent.secondary.brighter (0.35f);
            // On a dark screen a wide, faint stroke goes under the thin one and gives it a soft
            // edge.
            if (screen.isDark)
            {
                g.setColour (colour.withAlpha (0.1f));
                g.strokePath (det, juce::PathStrokeType (2.6f));
            }
            g.setColour (colour);
            g.strokePath (det, juce::PathStrokeType (1.5f));
        }

        // Gain and threshold come after the levels so they lie on top, with the threshold line
        // above the gain.
        paintGain (g);
        paintThreshold (g);
    }

    // The caption doesn't depend on the level scale, so it is drawn even when the lanes are not.
    if (detectorCaption.isNotEmpty())
    {
        g.setFont (Theme::screenLabel (11));
        g.setColour (screen.textDim);
        text::drawText (
            g, detectorCaption,
            juce::Rectangle<float> (plot.getX() + 6.0f, plot.getBottom() - 17.0f, plot.getWidth() - 12.0f, 14.0f),
            juce::Justification::centredLeft, true);
    }

    paintHover (g);
}

void ScrollingGraph::paintGrid (juce::Graphics& g) const
{
    const auto& screen = Theme::screen();
    const auto font = Theme::numeric (11, Weight::Medium);
    const auto lh = std::ceil (font.getHeight()) + 2.0f;
    const auto bounds = getLocalBounds().toFloat();
    g.setFont (font);

    forEachGridLevel (maxDb, minDb, -6.0f, [&] (float d) {
        // Rounded to a whole pixel so that the line and its label use the same position.
        const auto y = (float) juce::roundToInt (yForDb (d));
        // Multiples of 12 get the stronger line and a label: -12 and -24 do, -6 and -18 don't.
        const bool strong = integerPart (d) % 12 == 0;
        g.setColour (strong ? screen.gridStrong.withMultipliedAlpha (0.85f) : screen.grid.withMultipliedAlpha (0.8f));
        g.drawHorizontalLine ((int) y, plot.getX(), plot.getRight());

        if (strong && detectorCaption.isEmpty())
        {
            // The label is centred on its line but kept inside the component, so the ones at the
            // top and bottom of the scale aren't cut off.
            const auto ly = juce::jlimit (bounds.getY(), bounds.getBottom() - lh, y - lh * 0.5f);
            g.setColour (screen.textDim);
            text::drawText (
                g, juce::String (integerPart (d)),
                juce::Rectangle<float> (plot.getRight() + 2.0f, ly, bounds.getRight() - plot.getRight() - 4.0f, lh),
                juce::Justification::centredRight, false);
        }
    });
}

// Draws the gain change in one of two forms, chosen by gainRangeDb. Above zero, it is a line
// around the centre, where the range reaches the plot's edges: with a range of 12 and a height of
// 300, +6 dB lies 75 px above the centre. Otherwise it is a reduction hanging from the top on the
// level scale, so -6 dB lies where a level 6 dB below maxDb would, and a positive gain is clamped
// to the top.
void ScrollingGraph::paintGain (juce::Graphics& g) const
{
    const auto& screen = Theme::screen();
    const auto n = history.size();
    juce::Path line;

    for (size_t i = 0; i < n; ++i)
    {
        const auto gain = history[(i + (size_t) writeIndex) % n].gainDb;
        const auto x = plot.getX() + (float) i * plot.getWidth() / (float) (n - 1);
        const auto y = gainRangeDb > 0.0f
            ? plot.getCentreY() - juce::jlimit (-1.0f, 1.0f, gain / gainRangeDb) * plot.getHeight() * 0.5f
            : yForDb (maxDb + gain);
        if (i == 0)
            line.startNewSubPath (x, y);
        else
            line.lineTo (x, y);
    }

    if (gainRangeDb > 0.0f)
    {
        const auto c = gainColour.value_or (screen.text);
        g.setColour (screen.gridStrong);
        g.drawHorizontalLine (juce::roundToInt (plot.getCentreY()), plot.getX(), plot.getRight());
        g.setColour (c.withAlpha (0.25f));
        g.strokePath (line, juce::PathStrokeType (4.0f));
        g.setColour (c);
        g.strokePath (line, juce::PathStrokeType (1.6f));
        // The bipolar form has no filled area, so it ends here.
        return;
    }

    const auto c = gainColour.value_or (screen.danger);
    auto area = line;
    // Closes the shape along the top edge, so the fill covers the part between no reduction and
    // the curve.
    area.lineTo (plot.getRight(), plot.getY());
    area.lineTo (plot.getX(), plot.getY());
    area.closeSubPath();
    g.setColour (c.withAlpha (0.16f));
    g.fillPath (area);
    g.setColour (c.withAlpha (0.25f));
    g.strokePath (line, juce::PathStrokeType (4.0f));
    g.setColour (c.brighter (0.3f));
    g.strokePath (line, juce::PathStrokeType (1.6f));
}

void ScrollingGraph::paintThreshold (juce::Graphics& g) const
{
    if (thresholdParam == nullptr)
        return;

    const auto& screen = Theme::screen();
    const auto ly = yForDb (thresholdDb);

    // The band shows up as the emphasis rises, and its 12 px roughly match the zone in which the
    // line can be grabbed.
    if (emphasis > 0.01f)
    {
        g.setColour (screen.text.withAlpha (0.08f * emphasis));
        g.fillRect (juce::Rectangle<float> (plot.getX(), ly - 6.0f, plot.getWidth(), 12.0f));
    }

    juce::Path line, dashed;
    line.startNewSubPath (plot.getX(), ly);
    line.lineTo (plot.getRight(), ly);
    const float dashes[] = { 6.0f, 4.0f };
    // The dashed stroke comes out as an outline, so it is filled and not stroked. Emphasis from 0
    // to 1 widens it from 1.2 to 2.2 px.
    juce::PathStrokeType (1.2f + emphasis).createDashedStroke (dashed, line, dashes, 2);
    g.setColour (screen.text.withAlpha (0.55f + 0.4f * emphasis));
    g.fillPath (dashed);

    const auto font = Theme::numeric (11, Weight::SemiBold);
    const auto text = format::db (thresholdDb, false);
    auto tag = tagSize (font, text);
    // The tag sits 3 px above the line near the right edge. If that would put it over the top of
    // the plot, it moves to 3 px below the line.
    tag.setPosition (plot.getRight() - 6.0f - tag.getWidth(), ly - 3.0f - tag.getHeight());
    if (tag.getY() < plot.getY())
        tag.setY (ly + 3.0f);
    Panel::paintReadoutTag (g, tag, text, font, 0.6f + 0.4f * emphasis);
}

void ScrollingGraph::paintHover (juce::Graphics& g) const
{
    // The text is made in onFrame, so a fresh hover may have a position before it has anything to
    // show.
    if (hoverX < 0.0f || readout.isEmpty())
        return;

    g.setColour (Theme::screen().text.withAlpha (0.45f));
    g.drawVerticalLine (juce::roundToInt (hoverX), plot.getY(), plot.getBottom());

    const auto font = Theme::numeric (11, Weight::Medium);
    auto tag = tagSize (font, readout);
    // The tag goes right of the pointer, or left if it would cross the plot's right edge. The
    // limit then handles a tag that fits on neither side: in a plot from 2 to 368, a 200 px tag at
    // pointer 180 would start at -26 and is moved to 2. The inner maximum keeps the limits in
    // order when the tag is wider than the plot.
    auto x = hoverX + 6.0f;
    if (x + tag.getWidth() > plot.getRight())
        x = hoverX - 6.0f - tag.getWidth();
    x = juce::jlimit (plot.getX(), std::max (plot.getX(), plot.getRight() - tag.getWidth()), x);
    tag.setPosition (x, plot.getBottom() - 3.0f - tag.getHeight());
    Panel::paintReadoutTag (g, tag, readout, font, 1.0f);
}
} // namespace velto
