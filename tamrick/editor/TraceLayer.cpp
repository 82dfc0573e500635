#include "TraceLayer.h"

#include "velto/gui/onyx/ByteShuffles.h"
#include "velto/gui/onyx/DeviceBlit.h"

#include <cmath>
#include <cstring>

namespace tamrick
{
namespace
{
    /**
        Premultiplied ARGB pixels over RGB ones, as the renderer blends them. The sums stay
        within a byte for premultiplied pixels. Written per byte so that the compiler turns it
        into vector code where the target has byte shuffles.
    */
    forcedinline void blendPixels (const juce::uint8* __restrict rgb, const juce::uint8* __restrict argb,
                                   juce::uint8* __restrict result, int count)
    {
        for (int n = 0; n < count; ++n)
        {
            const auto keep = 256u - argb[4 * n + 3];
            result[3 * n] = (juce::uint8) (argb[4 * n] + ((rgb[3 * n] * keep) >> 8));
            result[3 * n + 1] = (juce::uint8) (argb[4 * n + 1] + ((rgb[3 * n + 1] * keep) >> 8));
            result[3 * n + 2] = (juce::uint8) (argb[4 * n + 2] + ((rgb[3 * n + 2] * keep) >> 8));
        }
    }

    /** The same blend into ARGB pixels with full alpha: the opaque result as a window holds it. */
    forcedinline void blendPixelsOpaque (const juce::uint8* __restrict rgb, const juce::uint8* __restrict argb,
                                         juce::uint8* __restrict result, int count)
    {
        for (int n = 0; n < count; ++n)
        {
            const auto keep = 256u - argb[4 * n + 3];
            result[4 * n] = (juce::uint8) (argb[4 * n] + ((rgb[3 * n] * keep) >> 8));
            result[4 * n + 1] = (juce::uint8) (argb[4 * n + 1] + ((rgb[3 * n + 1] * keep) >> 8));
            result[4 * n + 2] = (juce::uint8) (argb[4 * n + 2] + ((rgb[3 * n + 2] * keep) >> 8));
            result[4 * n + 3] = 255;
        }
    }

#if VELTO_BYTE_SHUFFLES
    // The same loops for processors with byte shuffles (about five times faster, and twice
    // that again with AVX-512's permutes): the baseline x86-64 target has none that packs
    // four-byte pixels into three. These blends are a large part of a frame.
    VELTO_TARGET_SSSE3 void blendPixelsSsse3 (const juce::uint8* rgb, const juce::uint8* argb, juce::uint8* result,
                                              int count)
    {
        blendPixels (rgb, argb, result, count);
    }

    VELTO_TARGET_WIDE_SHUFFLES void blendPixelsWide (const juce::uint8* rgb, const juce::uint8* argb,
                                                     juce::uint8* result, int count)
    {
        blendPixels (rgb, argb, result, count);
    }

    VELTO_TARGET_SSSE3 void blendPixelsOpaqueSsse3 (const juce::uint8* rgb, const juce::uint8* argb,
                                                    juce::uint8* result, int count)
    {
        blendPixelsOpaque (rgb, argb, result, count);
    }

    VELTO_TARGET_WIDE_SHUFFLES void blendPixelsOpaqueWide (const juce::uint8* rgb, const juce::uint8* argb,
                                                           juce::uint8* result, int count)
    {
        blendPixelsOpaque (rgb, argb, result, count);
    }
#endif

    using Blend = void (*) (const juce::uint8*, const juce::uint8*, juce::uint8*, int);

    /** The fastest build of a blend this processor runs. */
    Blend pick (Blend plain, [[maybe_unused]] Blend ssse3, [[maybe_unused]] Blend wide)
    {
#if VELTO_BYTE_SHUFFLES
        switch (velto::onyx::byteShuffles())
        {
        case velto::onyx::ByteShuffles::wide:
            return wide;
        case velto::onyx::ByteShuffles::ssse3:
            return ssse3;
        case velto::onyx::ByteShuffles::none:
            break;
        }
#endif
        return plain;
    }

#if VELTO_BYTE_SHUFFLES
    const Blend intoRgb = pick (blendPixels, blendPixelsSsse3, blendPixelsWide);
    const Blend intoArgb = pick (blendPixelsOpaque, blendPixelsOpaqueSsse3, blendPixelsOpaqueWide);
#else
    const Blend intoRgb = pick (blendPixels, blendPixels, blendPixels);
    const Blend intoArgb = pick (blendPixelsOpaque, blendPixelsOpaque, blendPixelsOpaque);
#endif
} // namespace

TraceLayer::Plan TraceLayer::plan (bool valid, juce::int64 previous, juce::int64 newOffset, int width, int margin)
{
    const auto delta = newOffset - previous;

    // A scroll back, a new picture or a jump past the kept columns: everything again.
    if (! valid || delta < 0 || delta >= (juce::int64) (width - margin))
        return { true, 0, 0 };

    if (delta == 0)
        return { false, 0, width };

    return { false, (int) delta, width - (int) delta - margin };
}

TraceLayer::Plan TraceLayer::update (const juce::String& newKey, juce::Rectangle<float> area, float scale,
                                     juce::int64 newOffset, int margin, const Renderer& render)
{
    const auto x0 = (int) std::floor (area.getX() * scale);
    const auto y0 = (int) std::floor (area.getY() * scale);
    const auto w = std::max (1, (int) std::ceil (area.getRight() * scale) - x0);
    const auto h = std::max (1, (int) std::ceil (area.getBottom() * scale) - y0);
    const auto fullKey =
        newKey + "|" + juce::String (x0) + "," + juce::String (y0) + "," + juce::String (w) + "," + juce::String (h);

    const auto valid = image.isValid() && fullKey == key;
    auto p = plan (valid, offset, newOffset, w, margin);

    if (p.full)
    {
        if (image.getWidth() == w && image.getHeight() == h)
            image.clear (image.getBounds());
        else
            image = juce::Image (juce::Image::ARGB, w, h, true);
        start = 0;
    }
    else if (p.bandLeft >= w)
    {
        return p;
    }
    else
    {
        // The columns form a ring: scrolling moves where it starts, nothing is copied.
        start = (start + p.shift) % w;
    }

    key = fullKey;
    offset = newOffset;
    origin = { x0, y0 };
    corner = { (float) x0 / scale, (float) y0 / scale };

    // The band in the ring's columns: one piece, or two where it wraps.
    const auto first = (start + p.bandLeft) % w;
    const auto length = w - p.bandLeft;
    const auto pieces = { std::make_pair (p.bandLeft, std::min (length, w - first)),
                          std::make_pair (p.bandLeft + (w - first), length - (w - first)) };

    for (const auto& [column, count] : pieces)
    {
        if (count <= 0)
            continue;

        const auto stored = (start + column) % w;
        image.clear ({ stored, 0, count, h });
        juce::Graphics g (image);
        g.reduceClipRegion (stored, 0, count, h);
        g.addTransform (juce::AffineTransform::scale (scale).translated ((float) (stored - column - x0), (float) -y0));
        render (g, { (float) (x0 + column) / scale, area.getY(), (float) count / scale, area.getHeight() });
    }

    return p;
}

void TraceLayer::useBackground (const juce::Image& background)
{
    if (! (compositeBackground == background) || composite.getBounds() != background.getBounds())
    {
        // Outside the layer the picture is the background's; copied once.
        compositeBackground = background;
        source = background.convertedToFormat (juce::Image::RGB);
        composite = source.createCopy();
    }
}

const juce::Image& TraceLayer::compose (const juce::Image& background, const juce::RectangleList<int>& areas)
{
    useBackground (background);

    if (! image.isValid())
        return composite;

    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData layer (image, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (composite, juce::Image::BitmapData::writeOnly);
    const juce::Rectangle<int> covered (origin.x, origin.y, layer.width, layer.height);

    for (auto area : areas)
    {
        area = area.getIntersection (composite.getBounds());
        const auto over = area.getIntersection (covered);
        const auto width = (size_t) area.getWidth() * 3;

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const auto* b = in.getPixelPointer (area.getX(), y);
            auto* o = out.getPixelPointer (area.getX(), y);

            if (over.isEmpty() || y < over.getY() || y >= over.getBottom())
            {
                std::memcpy (o, b, width);
                continue;
            }

            const auto before = (size_t) (over.getX() - area.getX()) * 3;
            const auto after = (size_t) (over.getRight() - area.getX()) * 3;
            std::memcpy (o, b, before);
            std::memcpy (o + after, b + after, width - after);
            // The layer's columns are a ring that may wrap inside the row.
            const auto column = over.getX() - origin.x;
            const auto stored = (start + column) % layer.width;
            const auto head = std::min (over.getWidth(), layer.width - stored);
            const auto* l = layer.getLinePointer (y - origin.y);
            blendRow (b + before, l + (size_t) stored * 4, o + before, head);
            if (head < over.getWidth())
                blendRow (b + before + (size_t) head * 3, l, o + before + (size_t) head * 3, over.getWidth() - head);
        }
    }

    return composite;
}

bool TraceLayer::composeOnto (const velto::onyx::DeviceTarget& target, const juce::Image& background)
{
    juce::Image::BitmapData out (target.image, juce::Image::BitmapData::readWrite);
    if (out.pixelFormat != juce::Image::ARGB || out.pixelStride != 4)
        return false;

    useBackground (background);
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const auto layer = image.isValid() ? image : juce::Image (juce::Image::ARGB, 1, 1, true);
    const juce::Image::BitmapData traces (layer, juce::Image::BitmapData::readOnly);
    const auto covered = image.isValid() ? juce::Rectangle<int> (origin.x, origin.y, traces.width, traces.height)
                                         : juce::Rectangle<int>();

    for (const auto& r : target.clip)
    {
        // The device rectangle in the background's pixels.
        const auto area = r - target.offset;
        const auto over = area.getIntersection (covered);

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const auto* b = in.getPixelPointer (area.getX(), y);
            auto* o = out.getPixelPointer (r.getX(), y + target.offset.y);

            if (over.isEmpty() || y < over.getY() || y >= over.getBottom())
            {
                velto::onyx::opaqueToArgb (b, o, area.getWidth());
                continue;
            }

            const auto before = over.getX() - area.getX();
            const auto after = over.getRight() - area.getX();
            velto::onyx::opaqueToArgb (b, o, before);
            velto::onyx::opaqueToArgb (b + (size_t) after * 3, o + (size_t) after * 4, area.getWidth() - after);
            // The layer's columns are a ring that may wrap inside the row.
            const auto stored = (start + over.getX() - origin.x) % traces.width;
            const auto head = std::min (over.getWidth(), traces.width - stored);
            const auto* l = traces.getLinePointer (y - origin.y);
            const auto* bo = b + (size_t) before * 3;
            auto* oo = o + (size_t) before * 4;
            blendRowOpaque (bo, l + (size_t) stored * 4, oo, head);
            if (head < over.getWidth())
                blendRowOpaque (bo + (size_t) head * 3, l, oo + (size_t) head * 4, over.getWidth() - head);
        }
    }

    return true;
}

void TraceLayer::blendRow (const juce::uint8* rgb, const juce::uint8* argb, juce::uint8* result, int count)
{
    intoRgb (rgb, argb, result, count);
}

void TraceLayer::blendRowOpaque (const juce::uint8* rgb, const juce::uint8* argb, juce::uint8* result, int count)
{
    intoArgb (rgb, argb, result, count);
}
} // namespace tamrick
