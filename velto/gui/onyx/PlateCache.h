#pragma once

#include "Finish.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velto::onyx
{
/**
    The render scale for a bitmap cache of a component: the display's physical scale clamped to
    [minimum, maximum], then asked of the nearest enclosing CacheScaleSource and clamped again.
*/
float cacheScale (juce::Graphics& g, const juce::Component& component, float minimum, float maximum);

/**
    The transform that draws an image rendered at a scale with its top-left corner at corner,
    moved onto the nearest whole device pixel of the window.
*/
juce::AffineTransform pixelExactPlacement (const juce::Component& component, juce::Point<float> corner, float scale);

/** Draws an image rendered at a scale so that its top-left corner lands on a whole device pixel. */
void drawPixelExact (juce::Graphics& g, const juce::Component& component, const juce::Image& image,
                     juce::Point<float> corner, float scale);

/**
    A copy of a cached bitmap resampled once to the display's own scale. A bitmap rendered at the
    cache scale (at least 2) is drawn on a display of another scale through this copy, so each
    repaint is a plain blit instead of a resampling of the whole bitmap.
*/
struct DisplayCopy
{
    juce::Image image;  // the copy, at scale
    juce::Image source; // the bitmap it was made from
    float scale = 0.0f;

    /** Draws cached (rendered at cacheScale) pixel-exact at corner, through the copy when the scales differ. */
    void draw (juce::Graphics& g, const juce::Component& component, const juce::Image& cached,
               juce::Point<float> corner, float cacheScale);

    /** The bitmap at the display's scale: cached itself when the scales match, else the copy. */
    const juce::Image& at (const juce::Image& cached, float cacheScale, float displayScale);
};

/** One painted plate's bitmap, re-rendered only when its size, scale, finish or variant change. */
struct PlateCache
{
    DisplayCopy display;
    juce::Image image;
    juce::Image shown; // the part of image that is not (nearly) transparent
    juce::Point<int> shownOffset;
    juce::Point<int> size;
    float scale = 0.0f;
    int finish = 0;
    int variant = 0;

    /** What is engraved on a plate besides its finish, drawn in the component's coordinates. */
    using Engraving = std::function<void (juce::Graphics&)>;

    /**
        Paints the plate whose outline is given in the component's coordinates; the engraving,
        when given, is drawn into the bitmap with it, so it costs nothing on later paints.
    */
    void paint (juce::Graphics& g, const juce::Component& component, juce::Rectangle<int> plate, Finish finish,
                int variant, const Engraving& engraving = {});

    /** The bounds of the pixels whose alpha exceeds threshold, grown to multiples of step. */
    static juce::Rectangle<int> visibleBounds (const juce::Image& image, int threshold, int step);
};

/** The scale bounds every cache of this toolkit renders within. */
constexpr float minimumCacheScale = 2.0f;
constexpr float maximumCacheScale = 4.0f;
} // namespace velto::onyx
