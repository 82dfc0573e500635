/*
 * Draws soft shadows from stored images, so the blur runs only when a key is not yet held. A draw
 * reduces the path's bounds, colour, radius, offset and tag to a text key and, on a miss, renders
 * the shadow at a quarter-unit position into a new image. That image is then placed at whole
 * units, which puts the shadow back to the nearest quarter. The outline itself is not in the key,
 * so tags must keep shapes of equal bounds apart.
 */
#include "ShadowCache.h"

#include "SoftShadow.h"

#include <cmath>

namespace velto::onyx
{
ShadowCache* ShadowCache::instance = nullptr;

namespace
{
    /** The fraction of a coordinate above its whole unit, to a quarter unit (0 .. 1). */
    float quarterFraction (float v)
    {
        // Rounding can reach the next whole unit: 0.9 becomes 3.6, then 4, then 1.0, and the shape
        // sits one unit further on in its image instead of jumping back to 0.
        return (float) std::round ((v - std::floor (v)) * 4.0f) * 0.25f;
    }
} // namespace

ShadowCache::~ShadowCache()
{
    instance = nullptr;
}

ShadowCache& ShadowCache::get()
{
    if (instance == nullptr)
        instance = new ShadowCache();
    return *instance;
}

ShadowCache* ShadowCache::existing()
{
    return instance;
}

juce::String ShadowCache::keyFor (juce::Rectangle<float> b, juce::Colour colour, int radius, juce::Point<int> offset,
                                  const char* tag)
{
    // Sizes count in quarter units, so widths 10.0 and 10.1 both give 40 and share an image.
    return juce::String (tag) + ":" + juce::String (juce::roundToInt (4.0f * b.getWidth())) + "x"
        + juce::String (juce::roundToInt (4.0f * b.getHeight())) + ":" + juce::String (quarterFraction (b.getX())) + ","
        + juce::String (quarterFraction (b.getY())) + ":" + juce::String (colour.getARGB()) + ":"
        + juce::String (radius) + ":" + juce::String (offset.x) + "," + juce::String (offset.y);
}

void ShadowCache::draw (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                        juce::Point<int> offset, const char* tag)
{
    const auto b = path.getBounds();
    const auto key = keyFor (b, colour, radius, offset, tag);
    const auto pad = (float) (radius + 2);
    // A shadow moved left or up needs room on that side: an x offset of -3 shifts the shape 3
    // units right in the image, and the draw position takes them off again.
    const auto shiftX = (float) std::max (0, -offset.x), shiftY = (float) std::max (0, -offset.y);

    auto found = images.find (key);
    if (found == images.end())
    {
        if (images.size() > capacity)
            images.clear();

        juce::Image image (juce::Image::ARGB, std::abs (offset.x) + (int) std::ceil (b.getWidth() + 2.0f * pad) + 2,
                           std::abs (offset.y) + (int) std::ceil (b.getHeight() + 2.0f * pad) + 2, true);
        {
            juce::Graphics ig (image);
            auto shape = path;
            shape.applyTransform (
                juce::AffineTransform::translation (shiftX + quarterFraction (b.getX()) + pad - b.getX(),
                                                    shiftY + quarterFraction (b.getY()) + pad - b.getY()));
            detail::drawSoftShadow (ig, shape, colour, radius, offset);
        }
        found = images.emplace (key, image).first;
    }

    // An image is drawn with the opacity of the last colour set: the shadow's own alpha is
    // its colour's, whatever the caller drew before it.
    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.drawImageAt (found->second, (int) (std::floor (b.getX()) - shiftX - pad),
                   (int) (std::floor (b.getY()) - shiftY - pad), false);
}
} // namespace velto::onyx
