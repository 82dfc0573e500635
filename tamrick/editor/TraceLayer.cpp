#include "TraceLayer.h"

#include <cmath>
#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define TRACE_LAYER_SSSE3 1
#else
#define TRACE_LAYER_SSSE3 0
#endif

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

#if TRACE_LAYER_SSSE3
    // The same loop for processors with SSSE3 (about five times faster): the baseline x86-64
    // target has no shuffle that packs four-byte pixels into three. AVX-512 with byte
    // permutes across the whole register halves it again; this blend is a large part of a frame.
    __attribute__ ((target ("ssse3"))) void blendPixelsSsse3 (const juce::uint8* rgb, const juce::uint8* argb,
                                                              juce::uint8* result, int count)
    {
        blendPixels (rgb, argb, result, count);
    }

    __attribute__ ((target ("avx512bw,avx512vl,avx512vbmi"))) void blendPixelsWide (const juce::uint8* rgb,
                                                                                    const juce::uint8* argb,
                                                                                    juce::uint8* result, int count)
    {
        blendPixels (rgb, argb, result, count);
    }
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

const juce::Image& TraceLayer::compose (const juce::Image& background, const juce::RectangleList<int>& areas)
{
    if (! (compositeBackground == background) || composite.getBounds() != background.getBounds())
    {
        // Outside the layer the picture is the background's; copied once.
        compositeBackground = background;
        source = background.convertedToFormat (juce::Image::RGB);
        composite = source.createCopy();
    }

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

void TraceLayer::blendRow (const juce::uint8* rgb, const juce::uint8* argb, juce::uint8* result, int count)
{
#if TRACE_LAYER_SSSE3
    static const bool wide = __builtin_cpu_supports ("avx512bw") && __builtin_cpu_supports ("avx512vl")
        && __builtin_cpu_supports ("avx512vbmi");
    static const bool vectorised = __builtin_cpu_supports ("ssse3");
    if (wide)
    {
        blendPixelsWide (rgb, argb, result, count);
        return;
    }
    if (vectorised)
    {
        blendPixelsSsse3 (rgb, argb, result, count);
        return;
    }
#endif
    blendPixels (rgb, argb, result, count);
}
} // namespace tamrick
