/*
 * Copies a rectangle of the X screen into a JUCE image. Each call opens its own connection, clips
 * the area to the root window, fetches it in one request and converts it pixel by pixel through
 * the colour masks. The image is freed before the connection closes, as the owners are destroyed
 * in reverse order. On failure the result is a null image, with the reason in error.
 */
#include "ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace offline_host
{
namespace
{
    // Counts the zero bits below the mask, 8 for 0x00ff00. The test for 0 keeps an empty mask from
    // looping forever.
    int shiftOf (unsigned long mask)
    {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0)
        {
            mask >>= 1;
            ++shift;
        }
        return shift;
    }

    // Stretches a colour field of any width to 0..255: with mask 0xf800 the field's maximum is 31,
    // so 31 gives 255 and 16 gives 131.
    juce::uint8 channel (unsigned long pixel, unsigned long mask)
    {
        // An empty mask would make max 0 and the division below fail.
        if (mask == 0)
            return 0;
        const auto value = (pixel & mask) >> shiftOf (mask);
        const auto max = mask >> shiftOf (mask);
        return (juce::uint8) (value * 255 / max);
    }
} // namespace

juce::Image grabScreenArea (juce::Rectangle<int> area, juce::String& error)
{
    std::unique_ptr<Display, int (*) (Display*)> display (XOpenDisplay (nullptr), XCloseDisplay);

    if (display == nullptr)
    {
        error = "no X display to read from (run under xvfb-run)";
        return {};
    }

    const auto root = DefaultRootWindow (display.get());
    XWindowAttributes attributes {};
    XGetWindowAttributes (display.get(), root, &attributes);
    // XGetImage raises an error for an area that reaches outside the screen. The result can
    // therefore be smaller than the area asked for.
    area = area.getIntersection ({ 0, 0, attributes.width, attributes.height });

    if (area.isEmpty())
    {
        error = "the editor lies outside the screen";
        return {};
    }

    // XDestroyImage is a macro, so it is wrapped.
    const auto destroy = [] (XImage* image) { XDestroyImage (image); };
    std::unique_ptr<XImage, decltype (destroy)> shot (XGetImage (display.get(), root, area.getX(), area.getY(),
                                                                 (unsigned) area.getWidth(),
                                                                 (unsigned) area.getHeight(), AllPlanes, ZPixmap),
                                                      destroy);

    if (shot == nullptr)
    {
        error = "the X server returned no image";
        return {};
    }

    // Not cleared, since the loops below set every pixel.
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < area.getHeight(); ++y)
    {
        for (int x = 0; x < area.getWidth(); ++x)
        {
            // Coordinates count from the corner of the clipped area, not of the screen.
            const auto p = XGetPixel (shot.get(), x, y);
            pixels.setPixelColour (x, y,
                                   juce::Colour (channel (p, shot->red_mask), channel (p, shot->green_mask),
                                                 channel (p, shot->blue_mask)));
        }
    }

    return image;
}
} // namespace offline_host
