/*
 * Wraps a typeface so that its digits share one cell width and a changing number keeps its length.
 * The constructor measures the ten digits once; afterwards positions, outlines and edge tables
 * come from the wrapped face and are corrected for digits only. Spacing and shapes must stay in
 * step: the cell width sets the advance, and the digit offset centres the outline inside that
 * cell.
 */
#include "TabularTypeface.h"

namespace velto
{
TabularTypeface::TabularTypeface (juce::Typeface::Ptr faceToWrap)
    : juce::Typeface (faceToWrap->getName(), faceToWrap->getStyle() + " Tabular"), face (std::move (faceToWrap))
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face->getGlyphPositions ("0123456789", glyphs, offsets);

    float advances[10] {};
    for (int i = 0; i < 10; ++i)
    {
        // Offsets run one entry longer than glyphs, so both ends of the digit's advance must
        // exist. A digit without them gets glyph -1, which digitIndexOf never matches.
        const bool known = i < glyphs.size() && i + 1 < offsets.size();
        digitGlyphs[i] = known ? glyphs[i] : -1;
        advances[i] = known ? offsets[i + 1] - offsets[i] : 0.0f;
        cellWidth = std::max (cellWidth, advances[i]);
    }

    // With a cell of 0.6, a digit 0.4 wide moves right by (0.6 - 0.4) * 0.5 = 0.1.
    for (int i = 0; i < 10; ++i)
        digitOffsets[i] = (cellWidth - advances[i]) * 0.5f;
}

float TabularTypeface::getAscent() const
{
    return face->getAscent();
}
float TabularTypeface::getDescent() const
{
    return face->getDescent();
}
float TabularTypeface::getHeightToPointsFactor() const
{
    return face->getHeightToPointsFactor();
}
bool TabularTypeface::isHinted() const
{
    return face->isHinted();
}

int TabularTypeface::digitIndexOf (int glyphNumber) const noexcept
{
    for (int i = 0; i < 10; ++i)
        if (digitGlyphs[i] == glyphNumber && glyphNumber >= 0)
            return i;
    return -1;
}

float TabularTypeface::getStringWidth (const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    getGlyphPositions (text, glyphs, offsets);
    return offsets.isEmpty() ? 0.0f : offsets.getLast();
}

void TabularTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs,
                                         juce::Array<float>& xOffsets)
{
    // The caller's arrays may already hold entries; only those appended after these positions are
    // rewritten.
    const auto firstGlyph = glyphs.size();
    const auto firstOffset = xOffsets.size();
    face->getGlyphPositions (text, glyphs, xOffsets);

    // Rebuild the offsets from the advances, giving every digit the common cell.
    float x = firstOffset < xOffsets.size() ? xOffsets[firstOffset] : 0.0f;
    float previous = x;
    for (int i = 0; firstGlyph + i < glyphs.size() && firstOffset + i + 1 < xOffsets.size(); ++i)
    {
        // The face's own offset is read before it is overwritten, so later advances stay right:
        // two digits at 0, 0.4, 1.0 become 0, 0.6, 1.2 with a 0.6 cell.
        const auto next = xOffsets[firstOffset + i + 1];
        const auto advance = digitIndexOf (glyphs[firstGlyph + i]) >= 0 ? cellWidth : next - previous;
        previous = next;
        x += advance;
        xOffsets.set (firstOffset + i + 1, x);
    }
}

bool TabularTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    if (! face->getOutlineForGlyph (glyphNumber, path))
        return false;

    if (const auto digit = digitIndexOf (glyphNumber); digit >= 0)
        path.applyTransform (juce::AffineTransform::translation (digitOffsets[digit], 0.0f));
    return true;
}

juce::EdgeTable* TabularTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                                        float fontHeight)
{
    if (digitIndexOf (glyphNumber) < 0)
        return face->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);

    // The face's own edge table would leave the digit uncentred, so it is built from the shifted
    // outline instead.
    juce::Path path;
    if (! getOutlineForGlyph (glyphNumber, path) || path.isEmpty())
        return nullptr;

    return new juce::EdgeTable (path.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1, 0),
                                path, transform);
}
} // namespace velto
