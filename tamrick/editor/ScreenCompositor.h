#pragma once

#include "ScreenGeometry.h"
#include "ScreenTraces.h"
#include "TraceLayer.h"

#include "velto/gui/onyx/PlateCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace tamrick
{
/**
    Paints the limiter's screen from what it shows. The background and the readouts are
    bitmaps rendered again only when what they show changes; the traces scroll in a layer of
    their own that is laid over the background straight into the window's pixels where the
    renderer allows it, and composed only where a paint draws otherwise.

    Message thread only.
*/
class ScreenCompositor
{
public:
    /** A cached readout layer and the key it was rendered for. */
    struct Overlay
    {
        juce::Image image;
        juce::String key;
        velto::onyx::DisplayCopy display; // the layer at the display's scale
    };

    /** What one paint shows. */
    struct Scene
    {
        const ScreenGeometry& geometry;
        const ScreenHistory& history;
        const std::array<juce::String, 4>& loudnessTexts;
        const juce::String& grText;
        const juce::String& hoverText;
        float ceilingDb;
        bool ceilingActive; // pointer over the line, or a drag
        bool loudnessLineShown;
        bool hovering;          // a hover readout is asked for: the LUFS scale shows
        bool overLoudnessStrip; // the strip's outline lights
        const juce::Array<juce::Rectangle<int>>& occluders;
    };

    /** Paints the scene for the screen component (whose place on the device grid counts). */
    void paint (juce::Graphics& g, const juce::Component& screen, const Scene& scene);

    /** Drops the scrolling traces so that the next paint draws them all again. */
    void redrawTraces() { traceLayer.invalidate(); }

    const juce::Image& getBackground() const noexcept { return background; }
    const juce::String& getBackgroundKey() const noexcept { return backgroundKey; }
    /** The loudness strip (0), the LUFS scale (1) and the GR readout (2). */
    const Overlay& getOverlay (int i) const { return overlays[(size_t) i]; }

private:
    void renderBackground (const ScreenGeometry& geometry, float scale);
    /** Draws a layer, rendered again by painter (in component coordinates) only when its key changes. */
    template <typename Painter>
    void paintCached (juce::Graphics& g, const juce::Component& screen, Overlay& overlay, juce::Rectangle<float> area,
                      float scale, const juce::String& key, Painter&& painter);
    /** The background with the scrolling traces over it, then the ceiling and the loudness line. */
    void paintTraces (juce::Graphics& g, const juce::Component& screen, const Scene& scene, float cacheScale);
    /** The device pixels of the composite that a paint must compose again. */
    juce::RectangleList<int> composedPixels (juce::Graphics& g, const Scene& scene, const juce::Image& backdrop,
                                             float scale);

    juce::Image background;
    velto::onyx::DisplayCopy backgroundDisplay;
    juce::String backgroundKey;
    std::array<Overlay, 3> overlays;
    std::array<Overlay, 3> ceilingOverlays;
    TraceLayer traceLayer;
    // Rows of the composite that may hold traces (1), or only background (0), and what they
    // were composed over.
    std::vector<juce::uint8> composedRows;
    juce::Image composedBackdrop;
    juce::Array<juce::Rectangle<int>> composedOccluders;
};
} // namespace tamrick
