#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace velto::test
{
/**
    An image-backed graphics context that also records what is drawn: every glyph with its
    baseline position and font, and every filled shape with its bounds and fill. Positions are in
    the coordinates the painter used (before the context's own transform).
*/
class RecordingContext : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct Glyph
    {
        int glyph;
        float x, y;
        juce::Font font;
        juce::Colour colour;
    };

    struct Fill
    {
        juce::Rectangle<float> bounds;
        juce::Colour colour; // the gradient's first colour for gradient fills
        bool isGradient;
    };

    explicit RecordingContext (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    std::vector<Glyph> glyphs;
    std::vector<Fill> fills;

    void setFill (const juce::FillType& fill) override
    {
        currentFill = fill;
        juce::LowLevelGraphicsSoftwareRenderer::setFill (fill);
    }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        glyphs.push_back ({ glyphNumber, t.getTranslationX(), t.getTranslationY(), getFont(), fillColour() });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        record (r.toFloat());
        juce::LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
    }

    void fillRect (const juce::Rectangle<float>& r) override
    {
        record (r);
        juce::LowLevelGraphicsSoftwareRenderer::fillRect (r);
    }

    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        record (path.getBoundsTransformed (t));
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
    }

    /** The text of the recorded glyphs, for faces whose glyph numbers are character codes. */
    juce::String glyphText() const
    {
        juce::String s;
        for (const auto& g : glyphs)
            s += (juce::juce_wchar) g.glyph;
        return s;
    }

private:
    juce::FillType currentFill;

    juce::Colour fillColour() const
    {
        return currentFill.isGradient() ? currentFill.gradient->getColour (0) : currentFill.colour;
    }

    void record (juce::Rectangle<float> bounds)
    {
        fills.push_back ({ bounds, fillColour(), currentFill.isGradient() });
    }
};

/** A transparent image with a recording context and a Graphics on it. */
struct RecordingCanvas
{
    explicit RecordingCanvas (int width = 400, int height = 100)
        : image (juce::Image::ARGB, width, height, true), context (image), g (context)
    {
    }

    juce::Image image;
    RecordingContext context;
    juce::Graphics g;
};
} // namespace velto::test
