#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velto::onyx
{
/**
    Where an image drawn at full opacity lands when the graphics renders in software, its clip
    is a list of rectangles and the draw falls on whole device pixels: the renderer's bitmap,
    the device rectangles of it the image covers, and the device position of the image's
    top-left pixel. Writing those pixels directly skips the renderer's edge tables and its
    per-pixel copy, which are most of the cost of showing a large cached picture every frame.
*/
struct DeviceTarget
{
    juce::Image image;             // the renderer's bitmap (a window's, an image's or a layer's)
    juce::RectangleList<int> clip; // device rectangles to write, within the image and the drawn one
    juce::Point<int> offset;       // device position of the drawn image's top-left pixel

    bool isValid() const noexcept { return image.isValid(); }

    /**
        The target of g.drawImageTransformed for an image of this size, or an invalid one where
        the renderer would do something else with it (resample it, clip it to a path, or render
        through another kind of context).
    */
    static DeviceTarget find (juce::Graphics& g, juce::Point<int> size, const juce::AffineTransform& transform);
};

/**
    Draws image as g.drawImageTransformed (image, transform) does at full opacity, the same
    pixels, by writing them directly when DeviceTarget finds where they go. Returns false, and
    draws nothing, when it cannot.
*/
bool drawOnDevice (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform);
} // namespace velto::onyx
