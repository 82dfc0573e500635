#include "TamrickScreen.h"

#include "velto/gui/onyx/PlateCache.h"
#include "velto/gui/onyx/ScreenPainters.h"

#include <cmath>
#include <limits>

namespace tamrick
{
namespace
{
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

std::unique_ptr<TamrickScreen::Traces> TamrickScreen::makeTraces() const
{
    auto traces = makeTraces (history.lead(), std::numeric_limits<float>::lowest());
    traces->shortTerm = shortTermLine (history.lead());
    return traces;
}

std::unique_ptr<TamrickScreen::Traces> TamrickScreen::makeTraces (double lead, float fromX) const
{
    auto traces = std::make_unique<Traces>();
    auto& t = *traces;
    const auto h = (float) getHeight();
    const auto right = plotRight(), step = columnStep();
    const auto f = (int) std::floor (lead);
    int first = 0;

    for (int j = 0; j <= 720; ++j)
    {
        const auto b = f + 720 - j;
        const auto& frame = history.back (b);
        const auto x = juce::jlimit (plotLeft, right, (float) (right - (b - lead) * step));
        t.inputs[(size_t) j] = { x, juce::jlimit (levelTop, h, yForDb (frame.inDb)) };
        t.outputs[(size_t) j] = { x, juce::jlimit (levelTop, h, yForDb (frame.outDb)) };
        t.gains[(size_t) j] = { x, yForGr (-frame.gainDb) };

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

juce::Path TamrickScreen::shortTermLine (double lead) const
{
    juce::Path line;
    const auto right = plotRight(), step = columnStep();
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
            line.startNewSubPath (x, yForDb (frame.detDb + 2.0f));
            gap = false;
        }
        else if (frame.detDb != previous || j == 720)
        {
            line.lineTo (x, yForDb (frame.detDb + 2.0f));
        }
        previous = frame.detDb;
    }
    return line;
}

void TamrickScreen::drawTraces (juce::Graphics& g, const Traces& traces) const
{
    const juce::Colour areaColour (225, 225, 232);
    g.setGradientFill ({ areaColour.withAlpha (0.3f), 0.0f, yForDb (0.0f), areaColour.withAlpha (0.05f), 0.0f,
                         (float) getHeight(), false });
    g.fillPath (traces.outputArea);

    g.setColour (juce::Colours::white.withAlpha (0.42f));
    g.fillPath (traces.cut);

    g.setColour (pearl.withAlpha (0.35f));
    g.strokePath (traces.input, juce::PathStrokeType (1.0f));
    g.setColour (pearl.withAlpha (0.85f));
    g.strokePath (traces.output, juce::PathStrokeType (1.3f));

    // The lane and the level area never meet, so the lane may go first.
    const juce::Colour laneColour (240, 240, 244);
    g.setGradientFill ({ laneColour.withAlpha (0.2f), 0.0f, laneTop, laneColour.withAlpha (0.05f), 0.0f,
                         yForGr (0.67f * grRangeDb), false });
    g.fillPath (traces.gainFill);
    velto::onyx::strokeTrace (g, traces.gain, 1.6f);
}

juce::RectangleList<int> TamrickScreen::composedPixels (juce::Graphics& g, const juce::Image& backdrop, float scale)
{
    // The composite is the background wherever the layer was empty when it was last composed.
    // So only the rows of the clip where the traces are, or were at the last composing, need
    // it again; whole rows, so that each row's mark holds across it. The clip's own region is
    // not known under a scaling transform, only its bounds.
    const auto h = getHeight();
    if (! (composedBackdrop == backdrop) || composedOccluders != occluders || (int) composedRows.size() != h)
    {
        composedBackdrop = backdrop;
        composedOccluders = occluders;
        composedRows.assign ((size_t) std::max (h, 0), 0);
    }

    const auto traces = traceArea();
    const auto bounds = g.getClipBounds().getIntersection (getLocalBounds());
    const auto left = (int) plotLeft - 2;
    juce::RectangleList<int> areas;
    int run = -1;

    for (int y = bounds.getY(); y <= bounds.getBottom(); ++y)
    {
        const auto inTraces = y < bounds.getBottom() && traces.intersectsRectangle ({ left, y, 1, 1 });
        const auto needed = y < bounds.getBottom() && (inTraces || composedRows[(size_t) y] != 0);
        if (y < bounds.getBottom())
            composedRows[(size_t) y] = needed ? (inTraces ? 1 : 0) : composedRows[(size_t) y];

        if (needed && run < 0)
            run = y;
        if (! needed && run >= 0)
        {
            areas.addWithoutMerging (juce::Rectangle<int>::leftTopRightBottom (0, run, getWidth(), y));
            run = -1;
        }
    }

    for (const auto& hidden : occluders)
        areas.subtract (hidden);

    juce::RectangleList<int> pixels;
    for (const auto& r : areas)
    {
        const auto d = r.toFloat() * scale;
        pixels.addWithoutMerging (
            juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (d.getX()), (int) std::floor (d.getY()),
                                                      (int) std::ceil (d.getRight()), (int) std::ceil (d.getBottom())));
    }
    return pixels;
}

void TamrickScreen::paintTraces (juce::Graphics& g, float cacheScale)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto step = columnStep();
    const auto scale = juce::jlimit (0.25f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto& backdrop = backgroundDisplay.at (background, cacheScale, scale);

    if (step <= 0.0f || h <= 0.0f)
    {
        velto::onyx::drawPixelExact (g, *this, backdrop, {}, &backdrop == &background ? cacheScale : scale);
        return;
    }

    // The layer scrolls by whole device pixels; the traces in it are drawn for that position.
    const auto stepInPixels = (double) step * scale;
    const auto offset = (juce::int64) std::floor (history.getShown() * stepInPixels);
    const auto lead = history.getFramesWritten() - (double) offset / stepInPixels;
    // The newest column is pinned to the right edge and the strokes reach a few pixels beyond
    // their points: that much is drawn again at every step.
    const auto reach = step + 5.0f;
    const auto key = juce::String (getWidth()) + "x" + juce::String (getHeight()) + "@" + juce::String (scale, 3) + "/"
        + juce::String (grRangeDb);

    traceLayer.update (key, { plotLeft, 0.0f, w - plotLeft, h }, scale, offset, (int) std::ceil (reach * scale),
                       [this, lead, reach] (juce::Graphics& layer, juce::Rectangle<float> band) {
                           // Every point: bands drawn at different times meet exactly.
                           drawTraces (layer, *makeTraces (lead, band.getX() - reach));
                       });

    // Background and traces composed straight into the window's pixels where the renderer
    // lets them be written; else one opaque blit of them, composed only where this paint draws.
    const auto placed = velto::onyx::pixelExactPlacement (*this, {}, scale);
    const auto target = velto::onyx::DeviceTarget::find (g, { backdrop.getWidth(), backdrop.getHeight() }, placed);
    if (! (target.isValid() && traceLayer.composeOnto (target, backdrop)))
        velto::onyx::drawPixelExact (g, *this, traceLayer.compose (backdrop, composedPixels (g, backdrop, scale)), {},
                                     scale);

    // The ceiling's rule, handle and label as three small layers: most of the rectangle round
    // them is empty, and each paint blends only what the layers cover.
    const auto ceilingKey = juce::String (ceilingDb) + (isCeilingActive() ? "|a" : "");
    const auto areas = ceilingAreas();
    const auto paintCeiling = [&] (size_t i, Painter painter) {
        paintCached (g, ceilingOverlays[i], areas[i], scale, ceilingKey, painter);
    };
    paintCeiling (0, &TamrickScreen::paintCeilingRule);
    paintCeiling (2, &TamrickScreen::paintCeilingLabel);

    if (loudnessLineShown)
    {
        juce::Path dashed;
        const float dashes[] = { 5.0f, 4.0f };
        juce::PathStrokeType (1.4f).createDashedStroke (dashed, shortTermLine (history.lead()), dashes, 2);
        g.setColour (juce::Colours::white.withAlpha (0.75f));
        g.fillPath (dashed);

        if (hoverX >= 0.0f)
            paintCached (g, overlays[1], loudnessScaleArea(), velto::onyx::cacheScale (g, *this, 2.0f, 4.0f), {},
                         &TamrickScreen::paintLoudnessScale);
    }

    // The handle last: the LUFS scale shown while hovering lies across its track.
    paintCeiling (1, &TamrickScreen::paintCeilingHandle);
}
} // namespace tamrick
