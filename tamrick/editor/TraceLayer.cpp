/*
 * Keeps a transparent ring bitmap in step with a scroll offset and lays it over an opaque
 * background. An update plans which columns are stale, turns the ring and has the caller's
 * renderer draw only those. Both ways of composing read the ring through the start and origin the
 * last update left, so the update has to come first. One blends into a kept RGB picture, the other
 * into a target's ARGB pixels, through the same row loop.
 */
#include "TraceLayer.h"

#include "velto/gui/onyx/DeviceBlit.h"
#include "velto/gui/onyx/PixelRows.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace tamrick
{
TraceLayer::Plan TraceLayer::plan (bool valid, juce::int64 previous, juce::int64 newOffset, int width, int margin)
{
    const auto delta = newOffset - previous;

    // A scroll back, a new picture or a jump past the kept columns: everything again.
    if (! valid || delta < 0 || delta >= (juce::int64) (width - margin))
        return { true, 0, 0 };

    if (delta == 0)
        return { false, 0, width };

    // The band holds the columns that came in plus the margin: width 1000, margin 10 and a scroll
    // of 3 give bandLeft 987, so 13 columns are drawn. The test above keeps bandLeft above 0.
    return { false, (int) delta, width - (int) delta - margin };
}

TraceLayer::Plan TraceLayer::update (const juce::String& newKey, juce::Rectangle<float> area, float scale,
                                     juce::int64 newOffset, int margin, const Renderer& render)
{
    // Rounded outwards, so that partly covered pixels belong to the layer; at least one pixel each
    // way, as the ring takes remainders by w.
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
        // Same key and same offset: the stored state still holds.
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
    // With w 1000, start 10 and bandLeft 987, the band begins at stored column 997: 3 columns go
    // there and the other 10 at stored column 0. Without a wrap the second count is zero or
    // negative and is skipped.
    const auto pieces = { std::make_pair (p.bandLeft, std::min (length, w - first)),
                          std::make_pair (p.bandLeft + (w - first), length - (w - first)) };

    for (const auto& [column, count] : pieces)
    {
        if (count <= 0)
            continue;

        const auto stored = (start + column) % w;
        // Margin columns still hold their earlier strokes, and translucent drawing over them would
        // add up.
        image.clear ({ stored, 0, count, h });
        juce::Graphics g (image);
        g.reduceClipRegion (stored, 0, count, h);
        // Component positions become device pixels, then move by whole pixels to where the ring
        // stores this column, so both pieces keep the same subpixel position.
        g.addTransform (juce::AffineTransform::scale (scale).translated ((float) (stored - column - x0), (float) -y0));
        render (g, { (float) (x0 + column) / scale, area.getY(), (float) count / scale, area.getHeight() });
    }

    return p;
}

void TraceLayer::useBackground (const juce::Image& background)
{
    // Image equality means shared pixel data, not equal content.
    if (! (compositeBackground == background) || composite.getBounds() != background.getBounds())
    {
        // Outside the layer the picture is the background's; copied once.
        compositeBackground = background;
        // The conversion may hand back the background's own pixels, so the composite needs a real
        // copy: blending writes to it while source must stay unblended.
        source = background.convertedToFormat (juce::Image::RGB);
        composite = source.createCopy();
    }
}

const juce::Image& TraceLayer::compose (const juce::Image& background, const juce::RectangleList<int>& areas)
{
    useBackground (background);

    if (! image.isValid())
        return composite;

    // Reading source rather than the composite lets an area be composed again without blending the
    // traces twice. Pixels outside the areas keep what the last call left.
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData layer (image, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (composite, juce::Image::BitmapData::writeOnly);
    const auto copy = [] (const juce::uint8* rgb, juce::uint8* result, int count) {
        std::memcpy (result, rgb, (size_t) count * 3);
    };

    for (const auto& area : areas)
        composeArea<3> (in, &layer, out, area.getIntersection (composite.getBounds()), {}, copy,
                        velto::onyx::pixels::blendOverRgb);

    return composite;
}

bool TraceLayer::composeOnto (const velto::onyx::DeviceTarget& target, const juce::Image& background)
{
    juce::Image::BitmapData out (target.image, juce::Image::BitmapData::readWrite);
    if (out.pixelFormat != juce::Image::ARGB || out.pixelStride != 4)
        return false;

    useBackground (background);
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    std::optional<juce::Image::BitmapData> layer;
    if (image.isValid())
        layer.emplace (image, juce::Image::BitmapData::readOnly);

    // Each device rectangle in the background's pixels.
    for (const auto& r : target.clip)
        composeArea<4> (in, layer ? &*layer : nullptr, out, r - target.offset, target.offset,
                        velto::onyx::pixels::rgbToArgb, velto::onyx::pixels::blendOverRgbToArgb);

    return true;
}

template <int outStride, typename Copy, typename Blend>
void TraceLayer::composeArea (const juce::Image::BitmapData& in, const juce::Image::BitmapData* layer,
                              juce::Image::BitmapData& out, juce::Rectangle<int> area, juce::Point<int> offset,
                              Copy copy, Blend blend) const
{
    const auto covered = layer != nullptr ? juce::Rectangle<int> (origin.x, origin.y, layer->width, layer->height)
                                          : juce::Rectangle<int>();
    const auto over = area.getIntersection (covered);

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const auto* b = in.getPixelPointer (area.getX(), y);
        auto* o = out.getPixelPointer (area.getX() + offset.x, y + offset.y);

        if (over.isEmpty() || y < over.getY() || y >= over.getBottom())
        {
            copy (b, o, area.getWidth());
            continue;
        }

        // For an area from x 100 to 300 and a layer from 120 to 280, before is 20 and after 180:
        // 20 pixels are copied on each side and the 160 between are blended.
        const auto before = over.getX() - area.getX();
        const auto after = over.getRight() - area.getX();
        copy (b, o, before);
        copy (b + (size_t) after * 3, o + (size_t) after * outStride, area.getWidth() - after);

        // The layer's columns are a ring that may wrap inside the row.
        const auto stored = (start + over.getX() - origin.x) % layer->width;
        const auto head = std::min (over.getWidth(), layer->width - stored);
        const auto* l = layer->getLinePointer (y - origin.y);
        const auto* bo = b + (size_t) before * 3;
        auto* oo = o + (size_t) before * outStride;
        blend (bo, l + (size_t) stored * 4, oo, head);
        if (head < over.getWidth())
            blend (bo + (size_t) head * 3, l, oo + (size_t) head * outStride, over.getWidth() - head);
    }
}
} // namespace tamrick
