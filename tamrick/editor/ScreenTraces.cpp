#include "ScreenTraces.h"

#include "velto/gui/onyx/ScreenPainters.h"

#include <cmath>
#include <limits>

namespace tamrick
{
namespace
{
    constexpr float plotLeft = ScreenGeometry::plotLeft;
    constexpr float levelTop = ScreenGeometry::levelTop;
    constexpr float laneTop = ScreenGeometry::laneTop;

    const juce::Colour pearl = velto::onyx::colours::pearl;

    void addPolyline (juce::Path& path, const juce::Point<float>* points, int count, bool startNew)
    {
        for (int i = 0; i < count; ++i)
        {
            if (i == 0 && startNew)
                path.startNewSubPath (points[0]);
            else
                path.lineTo (points[i]);
        }
    }
} // namespace

std::unique_ptr<ScreenTraces> ScreenTraces::make (const ScreenHistory& history, const ScreenGeometry& geometry)
{
    auto traces = make (history, geometry, history.lead(), std::numeric_limits<float>::lowest());
    traces->shortTerm = shortTermLine (history, geometry, history.lead());
    return traces;
}

std::unique_ptr<ScreenTraces> ScreenTraces::make (const ScreenHistory& history, const ScreenGeometry& geometry,
                                                  double lead, float fromX)
{
    auto traces = std::make_unique<ScreenTraces>();
    auto& t = *traces;
    const auto h = (float) geometry.height;
    const auto right = geometry.plotRight(), step = geometry.columnStep();
    const auto f = (int) std::floor (lead);
    int first = 0;

    for (int j = 0; j <= 720; ++j)
    {
        const auto b = f + 720 - j;
        const auto& frame = history.back (b);
        const auto x = juce::jlimit (plotLeft, right, (float) (right - (b - lead) * step));
        t.inputs[(size_t) j] = { x, juce::jlimit (levelTop, h, geometry.yForDb (frame.inDb)) };
        t.outputs[(size_t) j] = { x, juce::jlimit (levelTop, h, geometry.yForDb (frame.outDb)) };
        t.gains[(size_t) j] = { x, geometry.yForGr (-frame.gainDb) };

        if (x <= fromX)
            first = j;
    }

    // Only the points from the last one at or left of fromX on.
    const auto count = 721 - first;
    const auto* inputLine = t.inputs.data() + first;
    const auto* outputLine = t.outputs.data() + first;
    const auto* gainLine = t.gains.data() + first;
    const auto left = inputLine[0].x;

    addPolyline (t.input, inputLine, count, true);
    addPolyline (t.output, outputLine, count, true);
    addPolyline (t.gain, gainLine, count, true);

    t.outputArea = t.output;
    t.outputArea.lineTo (right, h);
    t.outputArea.lineTo (left, h);
    t.outputArea.closeSubPath();

    t.cut = t.input;
    for (int i = count; --i >= 0;)
        t.cut.lineTo (outputLine[i]);
    t.cut.closeSubPath();

    t.gainFill.startNewSubPath (left, laneTop);
    addPolyline (t.gainFill, gainLine, count, false);
    t.gainFill.lineTo (right, laneTop);
    t.gainFill.closeSubPath();
    return traces;
}

juce::Path ScreenTraces::shortTermLine (const ScreenHistory& history, const ScreenGeometry& geometry, double lead)
{
    juce::Path line;
    const auto right = geometry.plotRight(), step = geometry.columnStep();
    const auto f = (int) std::floor (lead);
    bool gap = true;
    float previous = 0.0f;

    for (int j = 0; j <= 720; ++j)
    {
        const auto b = f + 720 - j;
        const auto& frame = history.back (b);
        const auto x = juce::jlimit (plotLeft, right, (float) (right - (b - lead) * step));

        // Flat stretches of the loudness line are joined straight to the next change.
        if (frame.detDb <= -70.0f)
        {
            gap = true;
        }
        else if (gap)
        {
            line.startNewSubPath (x, geometry.yForDb (frame.detDb + 2.0f));
            gap = false;
        }
        else if (frame.detDb != previous || j == 720)
        {
            line.lineTo (x, geometry.yForDb (frame.detDb + 2.0f));
        }
        previous = frame.detDb;
    }
    return line;
}

void ScreenTraces::draw (juce::Graphics& g, const ScreenGeometry& geometry) const
{
    const juce::Colour areaColour (225, 225, 232);
    g.setGradientFill ({ areaColour.withAlpha (0.3f), 0.0f, geometry.yForDb (0.0f), areaColour.withAlpha (0.05f), 0.0f,
                         (float) geometry.height, false });
    g.fillPath (outputArea);

    g.setColour (juce::Colours::white.withAlpha (0.42f));
    g.fillPath (cut);

    g.setColour (pearl.withAlpha (0.35f));
    g.strokePath (input, juce::PathStrokeType (1.0f));
    g.setColour (pearl.withAlpha (0.85f));
    g.strokePath (output, juce::PathStrokeType (1.3f));

    // The lane and the level area never meet, so the lane may go first.
    const juce::Colour laneColour (240, 240, 244);
    g.setGradientFill ({ laneColour.withAlpha (0.2f), 0.0f, laneTop, laneColour.withAlpha (0.05f), 0.0f,
                         geometry.yForGr (0.67f * geometry.grRangeDb), false });
    g.fillPath (gainFill);
    velto::onyx::strokeTrace (g, gain, 1.6f);
}

juce::RectangleList<int> ScreenTraces::area (const ScreenHistory& history, const ScreenGeometry& geometry,
                                             bool withLoudness)
{
    const auto f = (int) std::floor (history.lead());
    const auto h = (float) geometry.height;
    auto laneBottom = laneTop, levelTopY = h;

    // One frame more at each end: the layer's whole-pixel scroll may still show it.
    for (int b = f - 1; b <= f + geometry.columns + 1; ++b)
    {
        const auto& frame = history.back (b);
        laneBottom = std::max (laneBottom, geometry.yForGr (-frame.gainDb));
        levelTopY = std::min (levelTopY, std::max (levelTop, geometry.yForDb (std::max (frame.inDb, frame.outDb))));
        if (withLoudness && frame.detDb > -70.0f)
            levelTopY = std::min (levelTopY, geometry.yForDb (frame.detDb + 2.0f));
    }

    // The strokes and the lane's glow reach a few pixels past their points.
    constexpr float reach = 4.0f;
    const auto left = (int) plotLeft - 2;
    juce::RectangleList<int> rows;
    rows.add (juce::Rectangle<int>::leftTopRightBottom (left, (int) std::floor (laneTop - reach), geometry.width,
                                                        (int) std::ceil (laneBottom + reach)));
    rows.add (juce::Rectangle<int>::leftTopRightBottom (left, (int) std::floor (levelTopY - reach), geometry.width,
                                                        geometry.height));
    return rows;
}
} // namespace tamrick
