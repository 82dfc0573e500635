/*
 * Keeps rendered plates as bitmaps and draws them aligned to the device's pixels, so that repaints
 * copy pixels instead of rendering or resampling. PlateCache::paint picks a scale, re-renders the
 * plate if its key has changed, trims the nearly transparent border and hands the rest to
 * DisplayCopy. DisplayCopy swaps in a resampled copy when the display's scale differs from the
 * cache's. Both that path and drawPixelExact end in blit, which places the image through
 * pixelExactPlacement. Scales are bitmap pixels per component unit, and offsets must be divided by
 * them before they are added to component coordinates.
 */
#include "PlateCache.h"

#include "CacheScaleSource.h"
#include "DeviceBlit.h"
#include "PlateRenderer.h"

#include <cmath>

namespace velto::onyx
{
namespace
{
    // The minimum is tested first and so wins if the bounds ever cross. Within 2 to 4, a scale of
    // 1.5 becomes 2 and 5 becomes 4.
    float clampScale (float s, float minimum, float maximum)
    {
        return s < minimum ? minimum : std::min (maximum, s);
    }

    void blit (juce::Graphics& g, const juce::Component& component, const juce::Image& image, juce::Point<float> corner,
               float scale)
    {
        // Both ways of drawing use the same placement, so the picture does not shift when the
        // direct route declines and the Graphics call takes over.
        const auto placed = pixelExactPlacement (component, corner, scale);
        if (drawOnDevice (g, image, placed))
            return;

        // An image is drawn with the opacity of the last colour set; a cached picture is
        // shown as it was rendered, whatever the caller drew before it.
        const juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (1.0f);
        g.drawImageTransformed (image, placed, false);
    }
} // namespace

juce::AffineTransform pixelExactPlacement (const juce::Component& component, juce::Point<float> corner, float scale)
{
    // The device raster is the top-level component's, scaled by the display: a scaled
    // editor inside it (a host's display scale) scales its children's positions too.
    const auto* top = component.getTopLevelComponent();
    // Converts from the component to its top-level component; a component that is itself the top
    // level needs no conversion.
    const auto toTop = [&] (juce::Point<float> p) {
        return top != nullptr && top != &component ? top->getLocalPoint (&component, p) : p;
    };
    const auto inTop = toTop (corner);
    // The length of one component unit measured in the top-level component. With an editor
    // enlarged 1.5 times and a scale of 3, unit is 1.5 and device is 2 pixels per top-level unit.
    // A unit that is not positive cannot be divided by usefully, so scale is taken as it is.
    const auto unit = toTop (corner + juce::Point<float> (1.0f, 0.0f)).x - inTop.x;
    const auto device = unit > 0.0f ? scale / unit : scale;

    // A sixty-fourth of a device pixel past the grid point: JUCE blits an image as it is
    // only when the translation's fraction is small and positive, and float rounding can
    // leave it just below a whole pixel, which would resample the image.
    const auto snap = [device] (float p) { return ((float) std::round (p * device) + 1.0f / 64.0f) / device; };
    // For example, 10.3 at 2 pixels per unit is 20.6, rounds to 21, and returns as 21.015625 / 2,
    // about 10.508.
    const juce::Point<float> snappedTop (snap (inTop.x), snap (inTop.y));
    const auto snapped = top != nullptr && top != &component ? component.getLocalPoint (top, snappedTop) : snappedTop;
    // The image is shrunk to component units first and moved afterwards, so the translation is not
    // scaled.
    return juce::AffineTransform::scale (1.0f / scale).translated (snapped);
}

float cacheScale (juce::Graphics& g, const juce::Component& component, float minimum, float maximum)
{
    const auto own = clampScale (g.getInternalContext().getPhysicalPixelScaleFactor(), minimum, maximum);

    // The walk starts at the parent, so a component that is a source itself is not asked, and it
    // stops at the nearest source. The answer is clamped again because a source may return a scale
    // outside the bounds.
    for (auto* parent = component.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* source = dynamic_cast<CacheScaleSource*> (parent))
            return clampScale (source->scaleForCaches (own), minimum, maximum);

    return own;
}

void drawPixelExact (juce::Graphics& g, const juce::Component& component, const juce::Image& image,
                     juce::Point<float> corner, float scale)
{
    blit (g, component, image, corner, scale);
}

void PlateCache::paint (juce::Graphics& g, const juce::Component& component, juce::Rectangle<int> plate,
                        Finish newFinish, int newVariant, const Engraving& engraving)
{
    const auto r = cacheScale (g, component, minimumCacheScale, maximumCacheScale);
    const juce::Point<int> plateSize (plate.getWidth(), plate.getHeight());
    // The bitmap begins plateMargin units above and left of the plate's outline.
    const auto corner = (plate.getPosition() - juce::Point<int> (plateMargin, plateMargin)).toFloat();

    // These values are the cache's key. The plate's position is left out, so moving a plate reuses
    // its bitmap. The engraving is not compared either: one that draws something different appears
    // only once another of these values changes.
    if (! image.isValid() || size != plateSize || std::abs (r - scale) > 0.01f || finish != (int) newFinish
        || variant != newVariant)
    {
        size = plateSize;
        scale = r;
        finish = (int) newFinish;
        variant = newVariant;
        const juce::Point<float> light (0.3f * (float) plate.getWidth(), 6.4f);
        image = renderPlate (size, scale, newFinish, variant, light, plate.getWidth() < 120 ? 12.0f : 18.0f);

        if (engraving)
        {
            juce::Graphics engraver (image);
            // Maps component coordinates to bitmap pixels: the point at corner becomes pixel (0,
            // 0), and at scale 2 a point 10 units to its right becomes pixel 20.
            engraver.addTransform (juce::AffineTransform::translation (-corner).scaled (scale));
            engraving (engraver);
        }

        // The far ends of the shadow are below a percent: every paint blends only the rest.
        const auto visible = visibleBounds (image, 2, 4);
        shown = image.getClippedImage (visible);
        shownOffset = visible.getPosition();
    }

    // The offset is in bitmap pixels, so 12 pixels at scale 2 move the trimmed part 6 units. The
    // stored scale is used rather than r, because a reused bitmap may have been rendered at a
    // slightly different one.
    display.draw (g, component, shown, corner + shownOffset.toFloat() / scale, scale);
}

juce::Rectangle<int> PlateCache::visibleBounds (const juce::Image& image, int threshold, int step)
{
    if (! image.hasAlphaChannel())
        return image.getBounds();

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // The bounds start inside out, so if no pixel passes the threshold, left stays at or above
    // right and the result is empty. Right and bottom are exclusive, hence the + 1 below.
    int left = data.width, right = 0, top = data.height, bottom = 0;

    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (data.getPixelPointer (x, y)[data.pixelFormat == juce::Image::ARGB ? 3 : 0] > threshold)
            {
                left = std::min (left, x);
                right = std::max (right, x + 1);
                top = std::min (top, y);
                bottom = std::max (bottom, y + 1);
            }

    if (left >= right)
        return {};

    // Edges move outwards to multiples of step, which must be positive: with a step of 4, 13 to 50
    // becomes 12 to 52. The far edges are then held within the image.
    const auto down = [step] (int v) { return v / step * step; };
    const auto up = [step] (int v) { return (v + step - 1) / step * step; };
    return juce::Rectangle<int>::leftTopRightBottom (down (left), down (top), std::min (up (right), data.width),
                                                     std::min (up (bottom), data.height));
}

void DisplayCopy::draw (juce::Graphics& g, const juce::Component& component, const juce::Image& cached,
                        juce::Point<float> corner, float cacheScale)
{
    const auto device = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto& shown = at (cached, cacheScale, device);
    // Comparing addresses tells which image at() returned, and so which scale it was made for.
    // This works only while at() returns references.
    blit (g, component, shown, corner, &shown == &cached ? cacheScale : scale);
}

const juce::Image& DisplayCopy::at (const juce::Image& cached, float cacheScale, float device)
{
    // The bitmap itself is returned when the scales match, and also when there is no usable
    // display scale or nothing to resample.
    if (device <= 0.0f || std::abs (device - cacheScale) < 0.01f || ! cached.isValid())
        return cached;

    // JUCE images compare equal when they share the same pixel data, so this check is cheap.
    // Holding source keeps that data alive, so a new bitmap cannot appear at the old one's address
    // and pass for it.
    if (! (source == cached) || std::abs (device - scale) > 0.001f)
    {
        source = cached;
        scale = device;
        // A bitmap made at scale 2 for a display at 1.5 has a ratio of 0.75, so 400 pixels become
        // 300. The lower limit of 1 keeps a tiny bitmap from rounding to an empty image.
        const auto ratio = device / cacheScale;
        image = juce::Image (cached.getFormat(), std::max (1, (int) std::round ((float) cached.getWidth() * ratio)),
                             std::max (1, (int) std::round ((float) cached.getHeight() * ratio)), true);
        juce::Graphics copy (image);
        copy.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        copy.drawImageTransformed (cached, juce::AffineTransform::scale (ratio));
    }

    return image;
}
} // namespace velto::onyx
