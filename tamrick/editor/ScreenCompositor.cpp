#include "ScreenCompositor.h"

#include "ScreenLayers.h"

#include "velto/gui/onyx/ScreenPainters.h"
#include "velto/gui/toolkit/Theme.h"

#include <cmath>

namespace tamrick
{
namespace
{
    constexpr float plotLeft = ScreenGeometry::plotLeft;
} // namespace

void ScreenCompositor::paint (juce::Graphics& g, const juce::Component& screen, const Scene& scene)
{
    const auto& geometry = scene.geometry;
    const auto scale = velto::onyx::cacheScale (g, screen, 2.0f, 4.0f);
    const auto key = juce::String (geometry.width) + "x" + juce::String (geometry.height) + "@"
        + juce::String (scale, 2) + "/" + juce::String (geometry.grRangeDb);

    if (key != backgroundKey)
    {
        renderBackground (geometry, scale);
        backgroundKey = key;
    }

    paintTraces (g, screen, scene, scale);

    const auto& texts = scene.loudnessTexts;
    const auto stripKey =
        texts[0] + "|" + texts[1] + "|" + texts[2] + "|" + texts[3] + (scene.overLoudnessStrip ? "|h" : "");
    paintCached (g, screen, overlays[0], geometry.loudnessStrip(), scale, stripKey, [&] (juce::Graphics& layer) {
        screenLayers::paintLoudnessStrip (layer, geometry, texts, scene.overLoudnessStrip);
    });
    paintCached (g, screen, overlays[2], geometry.grReadoutArea(), scale, scene.grText,
                 [&] (juce::Graphics& layer) { screenLayers::paintGrReadout (layer, geometry, scene.grText); });

    if (scene.hoverText.isNotEmpty())
        velto::onyx::paintScreenText (g, scene.hoverText, geometry.readoutArea(), 0.7f, 12.0f,
                                      juce::Justification::centredLeft, velto::SemiBold);
}

template <typename Painter>
void ScreenCompositor::paintCached (juce::Graphics& g, const juce::Component& screen, Overlay& overlay,
                                    juce::Rectangle<float> area, float scale, const juce::String& key,
                                    Painter&& painter)
{
    const auto fullKey = key + "@" + juce::String (scale, 2) + "/" + area.toString();
    const auto x0 = std::floor (area.getX() * scale) / scale;
    const auto y0 = std::floor (area.getY() * scale) / scale;

    if (fullKey != overlay.key)
    {
        overlay.key = fullKey;
        overlay.image = juce::Image (juce::Image::ARGB, (int) std::ceil ((area.getRight() - x0) * scale) + 2,
                                     (int) std::ceil ((area.getBottom() - y0) * scale) + 2, true);
        juce::Graphics layer (overlay.image);
        layer.addTransform (juce::AffineTransform::translation (-x0, -y0).scaled (scale));
        painter (layer);
    }

    overlay.display.draw (g, screen, overlay.image, { x0, y0 }, scale);
}

void ScreenCompositor::renderBackground (const ScreenGeometry& geometry, float s)
{
    const auto w = (float) geometry.width, h = (float) geometry.height;
    background = juce::Image (juce::Image::RGB, std::max (1, (int) std::round (w * s)),
                              std::max (1, (int) std::round (h * s)), false);
    juce::Graphics g (background);
    g.addTransform (juce::AffineTransform::scale (s));
    screenLayers::paintBackground (g, geometry);
}

//==============================================================================
juce::RectangleList<int> ScreenCompositor::composedPixels (juce::Graphics& g, const Scene& scene,
                                                           const juce::Image& backdrop, float scale)
{
    // The composite is the background wherever the layer was empty when it was last composed.
    // So only the rows of the clip where the traces are, or were at the last composing, need
    // it again; whole rows, so that each row's mark holds across it. The clip's own region is
    // not known under a scaling transform, only its bounds.
    const auto& geometry = scene.geometry;
    const auto h = geometry.height;
    if (! (composedBackdrop == backdrop) || composedOccluders != scene.occluders || (int) composedRows.size() != h)
    {
        composedBackdrop = backdrop;
        composedOccluders = scene.occluders;
        composedRows.assign ((size_t) std::max (h, 0), 0);
    }

    const auto traces = ScreenTraces::area (scene.history, geometry, scene.loudnessLineShown);
    const auto bounds = g.getClipBounds().getIntersection ({ 0, 0, geometry.width, geometry.height });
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
            areas.addWithoutMerging (juce::Rectangle<int>::leftTopRightBottom (0, run, geometry.width, y));
            run = -1;
        }
    }

    for (const auto& hidden : scene.occluders)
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

void ScreenCompositor::paintTraces (juce::Graphics& g, const juce::Component& screen, const Scene& scene,
                                    float cacheScale)
{
    const auto& geometry = scene.geometry;
    const auto& history = scene.history;
    const auto w = (float) geometry.width, h = (float) geometry.height;
    const auto step = geometry.columnStep();
    const auto scale = juce::jlimit (0.25f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto& backdrop = backgroundDisplay.at (background, cacheScale, scale);

    if (step <= 0.0f || h <= 0.0f)
    {
        velto::onyx::drawPixelExact (g, screen, backdrop, {}, &backdrop == &background ? cacheScale : scale);
        return;
    }

    // The layer scrolls by whole device pixels; the traces in it are drawn for that position.
    const auto stepInPixels = (double) step * scale;
    const auto offset = (juce::int64) std::floor (history.getShown() * stepInPixels);
    const auto lead = history.getFramesWritten() - (double) offset / stepInPixels;
    // The newest column is pinned to the right edge and the strokes reach a few pixels beyond
    // their points: that much is drawn again at every step.
    const auto reach = step + 5.0f;
    const auto key = juce::String (geometry.width) + "x" + juce::String (geometry.height) + "@"
        + juce::String (scale, 3) + "/" + juce::String (geometry.grRangeDb);

    traceLayer.update (key, { plotLeft, 0.0f, w - plotLeft, h }, scale, offset, (int) std::ceil (reach * scale),
                       [&history, &geometry, lead, reach] (juce::Graphics& layer, juce::Rectangle<float> band) {
                           // Every point: bands drawn at different times meet exactly.
                           ScreenTraces::make (history, geometry, lead, band.getX() - reach)->draw (layer, geometry);
                       });

    // Background and traces composed straight into the window's pixels where the renderer
    // lets them be written; else one opaque blit of them, composed only where this paint draws.
    const auto placed = velto::onyx::pixelExactPlacement (screen, {}, scale);
    const auto target = velto::onyx::DeviceTarget::find (g, { backdrop.getWidth(), backdrop.getHeight() }, placed);
    if (! (target.isValid() && traceLayer.composeOnto (target, backdrop)))
        velto::onyx::drawPixelExact (
            g, screen, traceLayer.compose (backdrop, composedPixels (g, scene, backdrop, scale)), {}, scale);

    // The ceiling's rule, handle and label as three small layers: most of the rectangle round
    // them is empty, and each paint blends only what the layers cover.
    const auto ceilingDb = scene.ceilingDb;
    const auto active = scene.ceilingActive;
    const auto ceilingKey = juce::String (ceilingDb) + (active ? "|a" : "");
    const auto areas = geometry.ceilingAreas (ceilingDb, scene.occluders);
    const auto label = geometry.ceilingLabelArea (ceilingDb, scene.occluders);

    paintCached (g, screen, ceilingOverlays[0], areas[0], scale, ceilingKey,
                 [&] (juce::Graphics& layer) { screenLayers::paintCeilingRule (layer, geometry, ceilingDb, active); });
    paintCached (g, screen, ceilingOverlays[2], areas[2], scale, ceilingKey,
                 [&] (juce::Graphics& layer) { screenLayers::paintCeilingLabel (layer, label, ceilingDb, active); });

    if (scene.loudnessLineShown)
    {
        juce::Path dashed;
        const float dashes[] = { 5.0f, 4.0f };
        juce::PathStrokeType (1.4f).createDashedStroke (
            dashed, ScreenTraces::shortTermLine (history, geometry, history.lead()), dashes, 2);
        g.setColour (juce::Colours::white.withAlpha (0.75f));
        g.fillPath (dashed);

        if (scene.hovering)
            paintCached (g, screen, overlays[1], geometry.loudnessScaleArea(),
                         velto::onyx::cacheScale (g, screen, 2.0f, 4.0f), {},
                         [&] (juce::Graphics& layer) { screenLayers::paintLoudnessScale (layer, geometry); });
    }

    // The handle last: the LUFS scale shown while hovering lies across its track.
    paintCached (g, screen, ceilingOverlays[1], areas[1], scale, ceilingKey, [&] (juce::Graphics& layer) {
        screenLayers::paintCeilingHandle (layer, geometry, ceilingDb, active);
    });
}
} // namespace tamrick
