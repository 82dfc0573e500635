/*
 * Copies a cached picture straight into the software renderer's bitmap when the result would match
 * the renderer's own drawing. DeviceTarget::find checks the context, the clip and the transform,
 * and works out the offset and the rectangles to write. drawOnDevice then picks one row writer for
 * the pair of pixel formats and runs it over each row of each rectangle. All checks come before
 * the first write, so a false result leaves the bitmap untouched and the caller can fall back to
 * an ordinary draw.
 */
#include "DeviceBlit.h"

#include "PixelRows.h"

#include <cmath>
#include <cstring>

namespace velto::onyx
{
namespace
{
    using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;
    using RectangleRegion = juce::RenderingHelpers::ClipRegions<SavedState>::RectangleListRegion;

    // The software renderer keeps its state stack to itself; a pointer to the member, named
    // through a class derived from it, reads it from any renderer.
    struct RendererState : juce::LowLevelGraphicsSoftwareRenderer
    {
        static SavedState& of (juce::LowLevelGraphicsSoftwareRenderer& renderer)
        {
            // The inner expression yields the renderer's state stack, and the outer dereference
            // its current state, so the reference is only good until the stack changes.
            return *(renderer.*(&RendererState::stack));
        }
    };

    // The renderer's own test for a transform it blits without resampling.
    bool isOnlyTranslation (const juce::AffineTransform& t)
    {
        constexpr float tolerance = 0.002f;
        return std::abs (t.mat01) < tolerance && std::abs (t.mat10) < tolerance && std::abs (t.mat00 - 1.0f) < tolerance
            && std::abs (t.mat11 - 1.0f) < tolerance;
    }

    // Pixel by pixel with the renderer's own blend, for the formats without a faster copy.
    template <typename Dest, typename Source>
    void blendRow (juce::uint8* dest, int destStride, const juce::uint8* source, int sourceStride, int count)
    {
        for (int n = 0; n < count; ++n)
            reinterpret_cast<Dest*> (dest + n * destStride)
                ->blend (*reinterpret_cast<const Source*> (source + n * sourceStride));
    }

    using RowWriter = void (*) (juce::uint8*, int, const juce::uint8*, int, int);

    // Picks the writer once per draw, so the format tests stay out of the row loop. The special
    // cases need exact pixel strides, and other strides fall through to the per-pixel blend.
    // Formats other than ARGB and RGB give null.
    RowWriter writerFor (const juce::Image::BitmapData& dest, const juce::Image::BitmapData& source)
    {
        const auto argbDest = dest.pixelFormat == juce::Image::ARGB;
        const auto argbSource = source.pixelFormat == juce::Image::ARGB;

        if ((! argbDest && dest.pixelFormat != juce::Image::RGB)
            || (! argbSource && source.pixelFormat != juce::Image::RGB))
            return nullptr;

        if (argbDest && ! argbSource && dest.pixelStride == 4 && source.pixelStride == 3)
            return [] (juce::uint8* d, int, const juce::uint8* s, int, int count) { pixels::rgbToArgb (s, d, count); };

        if (argbDest && argbSource && dest.pixelStride == 4 && source.pixelStride == 4)
            return
                [] (juce::uint8* d, int, const juce::uint8* s, int, int count) { pixels::blendOverArgb (s, d, count); };

        // RGB has no alpha, so blending it at full opacity is the same as copying. Equal strides
        // let a whole row go in one copy.
        if (! argbDest && ! argbSource && dest.pixelStride == source.pixelStride)
            return [] (juce::uint8* d, int stride, const juce::uint8* s, int, int count) {
                std::memcpy (d, s, (size_t) count * (size_t) stride);
            };

        if (argbDest)
            return argbSource ? &blendRow<juce::PixelARGB, juce::PixelARGB>
                              : &blendRow<juce::PixelARGB, juce::PixelRGB>;
        return argbSource ? &blendRow<juce::PixelRGB, juce::PixelARGB> : &blendRow<juce::PixelRGB, juce::PixelRGB>;
    }
} // namespace

DeviceTarget DeviceTarget::find (juce::Graphics& g, juce::Point<int> size, const juce::AffineTransform& transform)
{
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
    if (renderer == nullptr)
        return {};

    auto& state = RendererState::of (*renderer);
    const auto* rectangles = dynamic_cast<const RectangleRegion*> (state.clip.get());
    const auto t = state.transform.getTransformWith (transform);

    // A null clip also ends here, since casting a null pointer gives null.
    if (rectangles == nullptr || ! isOnlyTranslation (t))
        return {};

    // Where the renderer puts it: the translation rounded to whole pixels when its fraction,
    // in 256ths, is small enough to ignore.
    auto tx = (int) (t.getTranslationX() * 256.0f);
    auto ty = (int) (t.getTranslationY() * 256.0f);
    // The mask 224 covers the fraction bits worth 32 and more, so only fractions below 32/256
    // pass. A translation of 10.1 becomes 2585, whose fraction of 25 passes, and rounds to 10. A
    // translation of 10.5 has a fraction of 128 and is refused, unless the quality is low, where
    // it rounds to 11.
    if (state.interpolationQuality != juce::Graphics::lowResamplingQuality && ((tx | ty) & 224) != 0)
        return {};

    DeviceTarget target;
    target.offset = { (tx + 128) >> 8, (ty + 128) >> 8 };
    // Copying a juce::Image shares its pixels, so writes through the target reach the renderer's
    // own bitmap.
    target.image = state.image;
    target.clip = rectangles->clip;
    // Keeps every rectangle inside both the drawn image and the bitmap. The row loop relies on
    // this, as it checks no bounds itself.
    target.clip.clipTo (juce::Rectangle<int> (target.offset.x, target.offset.y, size.x, size.y)
                            .getIntersection (state.image.getBounds()));
    return target;
}

bool drawOnDevice (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform)
{
    if (! image.isValid())
        return false;

    const auto target = DeviceTarget::find (g, { image.getWidth(), image.getHeight() }, transform);
    if (! target.isValid())
        return false;

    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dest (target.image, juce::Image::BitmapData::readWrite);
    const auto write = writerFor (dest, source);
    if (write == nullptr)
        return false;

    // Rectangles are in device pixels, so the offset is taken away to find the source. With an
    // offset of (10, 20), device pixel (15, 22) reads source pixel (5, 2).
    for (const auto& r : target.clip)
        for (int y = r.getY(); y < r.getBottom(); ++y)
            write (dest.getPixelPointer (r.getX(), y), dest.pixelStride,
                   source.getPixelPointer (r.getX() - target.offset.x, y - target.offset.y), source.pixelStride,
                   r.getWidth());

    return true;
}

} // namespace velto::onyx
