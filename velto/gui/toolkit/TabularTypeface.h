#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velto
{
/**
    A face whose ten digits share one advance, the widest of them, each digit centred in its cell:
    JUCE 7 cannot switch on a font's tabular-figures feature, so this wraps the face instead.

    Its style name carries a " Tabular" suffix: JUCE's glyph cache tells fonts apart by name,
    style and size only, and must not mix these digits with the proportional ones.
*/
class TabularTypeface : public juce::Typeface
{
public:
    /** Wraps a face (which must not be null). */
    explicit TabularTypeface (juce::Typeface::Ptr face);

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                           float fontHeight) override;
    bool isHinted() const override;

private:
    const juce::Typeface::Ptr face;
    int digitGlyphs[10] {};
    float digitOffsets[10] {};
    float cellWidth = 0.0f;

    int digitIndexOf (int glyphNumber) const noexcept;
};
} // namespace velto
