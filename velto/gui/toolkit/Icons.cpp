#include "Icons.h"

namespace velto::icons
{
namespace
{
    juce::Path line (float x1, float y1, float x2, float y2)
    {
        juce::Path p;
        p.startNewSubPath (x1, y1);
        p.lineTo (x2, y2);
        return p;
    }

    juce::Path arrowHead (juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
    {
        juce::Path p;
        p.startNewSubPath (a);
        p.lineTo (b);
        p.lineTo (c);
        return p;
    }

    juce::Path tamrickGlyph()
    {
        // A jagged signal held under a flat line.
        auto p = line (2.5f, 4.0f, 21.5f, 4.0f);
        p.addPath (polyline ({ { 3.0f, 15.0f },
                               { 5.5f, 9.0f },
                               { 8.0f, 18.0f },
                               { 10.5f, 6.8f },
                               { 13.0f, 19.0f },
                               { 15.5f, 6.8f },
                               { 18.0f, 15.5f },
                               { 21.0f, 10.0f } }));
        return p;
    }

    struct ProductGlyph
    {
        const char* key;
        juce::Path (*make)();
    };

    // One glyph per product of the family.
    const ProductGlyph productGlyphs[] = {
        { "tamrick", tamrickGlyph },
    };

    juce::AffineTransform gridToArea (juce::Rectangle<float> area)
    {
        const auto s = std::min (area.getWidth(), area.getHeight()) / 24.0f;
        return juce::AffineTransform::scale (s).translated (area.getCentreX() - 12.0f * s,
                                                            area.getCentreY() - 12.0f * s);
    }
} // namespace

juce::Path polyline (std::initializer_list<juce::Point<float>> points)
{
    juce::Path p;
    bool first = true;
    for (auto point : points)
    {
        if (first)
            p.startNewSubPath (point);
        else
            p.lineTo (point);
        first = false;
    }
    return p;
}

juce::Path chevronLeft()
{
    return arrowHead ({ 15.0f, 5.0f }, { 8.0f, 12.0f }, { 15.0f, 19.0f });
}
juce::Path chevronRight()
{
    return arrowHead ({ 9.0f, 5.0f }, { 16.0f, 12.0f }, { 9.0f, 19.0f });
}
juce::Path chevronDown()
{
    return arrowHead ({ 6.0f, 9.0f }, { 12.0f, 15.0f }, { 18.0f, 9.0f });
}

juce::Path undo()
{
    auto p = arrowHead ({ 9.0f, 5.0f }, { 4.0f, 10.0f }, { 9.0f, 15.0f });
    p.startNewSubPath (4.0f, 10.0f);
    p.lineTo (14.0f, 10.0f);
    p.cubicTo (18.0f, 10.0f, 20.5f, 12.5f, 20.5f, 15.0f);
    p.cubicTo (20.5f, 17.5f, 18.0f, 20.0f, 14.0f, 20.0f);
    p.lineTo (11.0f, 20.0f);
    return p;
}

juce::Path redo()
{
    auto p = undo();
    p.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (24.0f, 0.0f));
    return p;
}

juce::Path headphones()
{
    juce::Path p;
    p.startNewSubPath (4.5f, 16.0f);
    p.lineTo (4.5f, 12.5f);
    p.cubicTo (4.5f, 8.0f, 7.8f, 4.5f, 12.0f, 4.5f);
    p.cubicTo (16.2f, 4.5f, 19.5f, 8.0f, 19.5f, 12.5f);
    p.lineTo (19.5f, 16.0f);
    p.addRoundedRectangle (3.5f, 13.5f, 4.5f, 6.5f, 1.5f);
    p.addRoundedRectangle (16.0f, 13.5f, 4.5f, 6.5f, 1.5f);
    return p;
}

juce::Path cross()
{
    auto p = line (7.0f, 7.0f, 17.0f, 17.0f);
    p.addPath (line (17.0f, 7.0f, 7.0f, 17.0f));
    return p;
}

juce::Path save()
{
    auto p = line (12.0f, 4.0f, 12.0f, 15.0f);
    p.addPath (arrowHead ({ 7.5f, 10.5f }, { 12.0f, 15.0f }, { 16.5f, 10.5f }));
    p.addPath (polyline ({ { 4.5f, 15.5f }, { 4.5f, 19.5f }, { 19.5f, 19.5f }, { 19.5f, 15.5f } }));
    return p;
}

juce::Path settings()
{
    auto p = line (4.0f, 7.0f, 20.0f, 7.0f);
    p.addPath (line (4.0f, 12.0f, 20.0f, 12.0f));
    p.addPath (line (4.0f, 17.0f, 20.0f, 17.0f));
    p.addEllipse (13.0f, 5.0f, 4.0f, 4.0f);
    p.addEllipse (6.0f, 10.0f, 4.0f, 4.0f);
    p.addEllipse (11.0f, 15.0f, 4.0f, 4.0f);
    return p;
}

juce::Path power()
{
    juce::Path p;
    p.addCentredArc (12.0f, 13.0f, 7.5f, 7.5f, 0.0f, 0.6981317f, 5.5850534f, true);
    p.addPath (line (12.0f, 3.5f, 12.0f, 11.5f));
    return p;
}

juce::Path copy()
{
    auto p = line (4.0f, 12.0f, 19.0f, 12.0f);
    p.addPath (arrowHead ({ 14.0f, 7.0f }, { 19.0f, 12.0f }, { 14.0f, 17.0f }));
    return p;
}

juce::Path logoMark()
{
    auto p = polyline ({ { 12.0f, 2.5f }, { 21.5f, 12.0f }, { 12.0f, 21.5f }, { 2.5f, 12.0f } });
    p.closeSubPath();
    p.addPath (line (9.0f, 15.0f, 15.0f, 9.0f));
    return p;
}

juce::Path brandMark()
{
    auto p = polyline ({ { 6.0f, 7.0f },
                         { 20.5f, 7.0f },
                         { 20.5f, 10.0f },
                         { 16.0f, 11.5f },
                         { 15.0f, 15.0f },
                         { 18.0f, 17.0f },
                         { 18.0f, 19.0f },
                         { 6.5f, 19.0f },
                         { 6.5f, 17.0f },
                         { 9.5f, 15.0f },
                         { 8.5f, 11.5f } });
    p.quadraticTo (4.0f, 11.0f, 2.0f, 8.2f);
    p.quadraticTo (3.5f, 7.0f, 6.0f, 7.0f);
    p.closeSubPath();

    // A small four-pointed spark.
    p.addPath (line (20.0f, 1.2f, 20.0f, 4.4f));
    p.addPath (line (18.4f, 2.8f, 21.6f, 2.8f));
    return p;
}

juce::Path product (const juce::String& key)
{
    const auto lower = key.toLowerCase();
    for (const auto& entry : productGlyphs)
        if (lower == entry.key)
            return entry.make();
    return brandMark();
}

void draw (juce::Graphics& g, const juce::Path& icon, juce::Rectangle<float> area, juce::Colour colour,
           float strokeWidth)
{
    g.setColour (colour);
    // The path is transformed before stroking, so the width stays in output pixels.
    g.strokePath (icon, juce::PathStrokeType (strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  gridToArea (area));
}

void drawGlyph (juce::Graphics& g, const juce::Path& icon, juce::Rectangle<float> area, juce::Colour colour,
                float strokeWidth)
{
    draw (g, icon, area, colour, strokeWidth);
}

void drawBadge (juce::Graphics& g, const juce::String& key, juce::Rectangle<float> area, juce::Colour base,
                juce::Colour ink)
{
    const auto s = std::min (area.getWidth(), area.getHeight());
    const juce::Point<float> q (area.getX() + (area.getWidth() - s) / 2.0f,
                                area.getY() + (area.getHeight() - s) / 2.0f);
    const auto radius = 0.28f * s;

    const struct
    {
        float alpha, spread, drop;
    } shadows[] = { { 0.05f, 1.8f, 0.6f }, { 0.1f, 1.2f, 0.4f }, { 0.15f, 0.6f, 0.2f } };

    for (const auto& shadow : shadows)
    {
        const auto size = std::max (s + 2.0f * shadow.spread, 0.0f);
        g.setColour (juce::Colours::black.withAlpha (shadow.alpha));
        g.fillRoundedRectangle (q.x - shadow.spread, q.y + shadow.drop, size, size, radius);
    }

    g.setGradientFill (
        juce::ColourGradient (base.brighter (0.18f), 0.0f, q.y, base.darker (0.12f), 0.0f, q.y + s, false));
    g.fillRoundedRectangle (q.x, q.y, s, s, radius);

    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.35f), 0.0f, q.y,
                                             juce::Colours::white.withAlpha (0.0f), 0.0f, q.y + s / 2.0f, false));
    g.drawRoundedRectangle (q.x + 0.6f, q.y + 0.6f, std::max (s - 1.2f, 0.0f), std::max (s - 1.2f, 0.0f), radius, 1.0f);

    g.setColour (ink);
    const auto inner = 0.6f * s / 24.0f;
    g.strokePath (product (key),
                  juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::scale (inner).translated (q.x + 0.2f * s, q.y + 0.2f * s));
}
} // namespace velto::icons
