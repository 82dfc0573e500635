#pragma once

#include "velto/gui/onyx/DeviceBlit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tamrick
{
/**
    The scrolling traces of the limiter screen kept in a transparent bitmap at the display's
    own resolution. Its columns form a ring: each paint moves the ring's start by the whole
    device pixels scrolled since the last one and draws only the columns that came in at the
    right, instead of building and filling every trace across the plot again.

    Message thread only.
*/
class TraceLayer
{
public:
    /** What one update does, in device pixels of the layer. */
    struct Plan
    {
        bool full = false; // draw everything again
        int shift = 0;     // move the old content this far left
        int bandLeft = 0;  // then draw the columns from here to the right edge

        bool operator== (const Plan& other) const noexcept
        {
            return full == other.full && shift == other.shift && bandLeft == other.bandLeft;
        }
    };

    /**
        Plans the move from the previous scroll offset to the new one (device pixels scrolled
        since the start) for a layer width pixels wide whose rightmost margin columns are always
        drawn again. Nothing to do gives an empty band (bandLeft == width).
    */
    static Plan plan (bool valid, juce::int64 previous, juce::int64 offset, int width, int margin);

    /** Draws one band: the graphics is clipped to it and maps component coordinates onto the layer. */
    using Renderer = std::function<void (juce::Graphics&, juce::Rectangle<float> band)>;

    /**
        Brings the layer up to date. key names what the picture depends on besides the scroll
        (size, scale, lane range); area is the component area the layer covers, scale the
        device scale; offset is the scroll in whole device pixels.
    */
    Plan update (const juce::String& key, juce::Rectangle<float> area, float scale, juce::int64 offset, int margin,
                 const Renderer& render);

    /**
        Lays the layer over an opaque background at the same device scale whose top-left pixel
        is the component's origin, within areas (background pixels), and returns the result. The
        screen blits this one opaque picture instead of the background and then the layer.
    */
    const juce::Image& compose (const juce::Image& background, const juce::RectangleList<int>& areas);

    /**
        Lays the layer over the background straight into the pixels a blit of the composite
        would write (the background's pixels, moved by the target's offset), skipping the
        composite and its copy. Returns false, and writes nothing, unless the target holds
        ARGB pixels.
    */
    bool composeOnto (const velto::onyx::DeviceTarget& target, const juce::Image& background);

    /** Drops the picture so that the next update draws everything. */
    void invalidate() { key.clear(); }

    /** The component position of the layer's top-left pixel. */
    juce::Point<float> getCorner() const noexcept { return corner; }

private:
    void useBackground (const juce::Image& background);

    /**
        The background's pixels of area, row by row, into out moved by offset (outStride bytes
        a pixel), with the layer blended over them where it covers them (no layer: copied).
    */
    template <int outStride, typename Copy, typename Blend>
    void composeArea (const juce::Image::BitmapData& in, const juce::Image::BitmapData* layer,
                      juce::Image::BitmapData& out, juce::Rectangle<int> area, juce::Point<int> offset, Copy copy,
                      Blend blend) const;

    juce::Image image, composite, compositeBackground, source; // source: the background as RGB
    juce::Point<int> origin;                                   // the layer's top-left pixel in the background
    juce::String key;
    juce::int64 offset = 0;
    int start = 0; // the stored column of the layer's leftmost one
    juce::Point<float> corner;
};
} // namespace tamrick
