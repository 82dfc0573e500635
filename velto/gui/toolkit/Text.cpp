/*
 * Lays out text as glyph arrangements, fits it to the space given, snaps it to device pixels and
 * draws it; a separate helper converts captions to print case. The drawing functions start from
 * the context's current font and work on a local copy, so shrinking never changes the context.
 * Snapping comes last, just before drawing, because justification and moves leave glyphs at
 * fractional positions. Wrapped drawing and line counting share one wrapping helper, so a count
 * agrees with what is drawn before any shrinking.
 */
#include "Text.h"

#include <cmath>

namespace velto
{
namespace
{
    // Units must match the whole word exactly; mixed-case ones such as "dBTP" would otherwise be
    // lower-cased. For other words only the ASCII letters count: "A/B" gives "AB" and is kept,
    // while "RESET" has five letters and is not.
    bool keepsItsCase (const juce::String& word)
    {
        for (const char* unit : { "dB", "Hz", "kHz", "dBTP", "LUFS", "LU" })
            if (word == unit)
                return true;

        juce::String letters;
        for (auto p = word.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
                letters += c;
        }

        // Short capitals are abbreviations ("A/B", "TP"); longer ones are shouted words.
        return letters.isNotEmpty() && letters == letters.toUpperCase() && letters.length() < 5;
    }

    juce::String finishWord (const juce::String& word)
    {
        return keepsItsCase (word) ? word : word.toLowerCase();
    }

    // The bounding box includes whitespace, so leading and trailing spaces add to the width.
    juce::Rectangle<float> stringBounds (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement arrangement;
        arrangement.addLineOfText (font, text, 0.0f, 0.0f);
        return arrangement.getBoundingBox (0, -1, true);
    }

    float measuredWidth (const juce::Font& font, const juce::String& text)
    {
        return std::ceil (stringBounds (font, text).getWidth());
    }

    /** Puts every glyph's baseline on a whole device pixel (halves rounded away from zero). */
    void snapToDevicePixels (juce::Graphics& g, juce::GlyphArrangement& arrangement)
    {
        // The floor keeps the divisions below away from zero. At scale 1.5 a glyph at x = 10.2
        // lies on device pixel 15.3, which rounds to 15, so it moves to 15 / 1.5 = 10.
        const auto scale = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.25f);

        for (int i = 0; i < arrangement.getNumGlyphs(); ++i)
        {
            auto& glyph = arrangement.getGlyph (i);
            const auto x = glyph.getLeft(); // the baseline origin
            const auto y = glyph.getBaselineY();
            glyph.moveBy (std::round (scale * x) / scale - x, std::round (scale * y) / scale - y);
        }
    }

    /** The text broken into lines of at most width between words, the first line's top at 0. */
    struct Wrapped
    {
        juce::GlyphArrangement glyphs;
        std::vector<int> lineStarts; // the first glyph of each line
        size_t firstSplit = 0;       // the first line that starts inside a word (never line 0), else the count
    };

    // Only the horizontal flags are passed on, so lines start at the top and the caller places the
    // block vertically. Lines are found afterwards by watching for a change of baseline between
    // neighbouring glyphs.
    Wrapped wrap (const juce::Font& font, const juce::String& text, float width, juce::Justification justification)
    {
        Wrapped w;
        w.glyphs.addJustifiedText (font, text, 0.0f, font.getAscent(), width, justification.getOnlyHorizontalFlags());

        for (int i = 0; i < w.glyphs.getNumGlyphs(); ++i)
        {
            if (i == 0 || w.glyphs.getGlyph (i).getBaselineY() != w.glyphs.getGlyph (i - 1).getBaselineY())
            {
                if (i > 0 && ! w.glyphs.getGlyph (i - 1).isWhitespace() && w.firstSplit == 0)
                    w.firstSplit = w.lineStarts.size();
                w.lineStarts.push_back (i);
            }
        }

        // With no split, the line count itself is stored, so callers can test firstSplit against
        // the size and also use it as an upper limit.
        if (w.firstSplit == 0)
            w.firstSplit = w.lineStarts.size();

        return w;
    }
} // namespace

// Only the space character ends a word, and runs of spaces survive because an empty word adds
// nothing. "OUTPUT TP Level" becomes "output TP level".
juce::String printCase (const juce::String& text)
{
    juce::String result, word;
    result.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c == ' ')
        {
            result += finishWord (word);
            result += ' ';
            word.clear();
        }
        else
        {
            word += c;
        }
    }

    // The last word has no space after it, so it is finished here.
    return result + finishWord (word);
}

namespace text
{
    void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, bool useEllipsis)
    {
        if (text.isEmpty() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f
            || ! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
            return;

        auto font = g.getCurrentFont();

        if (measuredWidth (font, text) > area.getWidth())
        {
            // Positive kerning is dropped but negative kerning stays, since removing that would
            // make the text wider.
            font = font.withExtraKerningFactor (std::min (font.getExtraKerningFactor(), 0.0f));
            const auto width = measuredWidth (font, text);

            // In an area 100 wide, text measuring 110 is scaled by 100 / 110, about 0.91. Text
            // measuring 150 would need 0.67, so it stops at 0.8 and is curtailed below.
            if (width > area.getWidth())
                font = font.withHeight (font.getHeight() * std::max (area.getWidth() / width, 0.8f));
        }

        juce::GlyphArrangement arrangement;
        arrangement.addCurtailedLineOfText (font, text, 0.0f, 0.0f, area.getWidth(), useEllipsis);
        arrangement.justifyGlyphs (0, arrangement.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(),
                                   area.getHeight(), justification);
        snapToDevicePixels (g, arrangement);
        arrangement.draw (g);
    }

    void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                   juce::Justification justification, bool useEllipsis)
    {
        drawText (g, text, area.toFloat(), justification, useEllipsis);
    }

    void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                         juce::Justification justification, int maximumLines, float minimumHorizontalScale)
    {
        if (text.isEmpty() || area.getWidth() <= 0 || area.getHeight() <= 0 || ! g.clipRegionIntersects (area))
            return;

        juce::GlyphArrangement arrangement;
        arrangement.addFittedText (g.getCurrentFont(), text, (float) area.getX(), (float) area.getY(),
                                   (float) area.getWidth(), (float) area.getHeight(), justification, maximumLines,
                                   minimumHorizontalScale);
        snapToDevicePixels (g, arrangement);
        arrangement.draw (g);
    }

    void drawWrappedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                          juce::Justification justification, float minimumHeight)
    {
        if (text.isEmpty() || area.getWidth() <= 0 || area.getHeight() <= 0 || ! g.clipRegionIntersects (area))
            return;

        const auto width = (float) area.getWidth(), height = (float) area.getHeight();
        auto font = g.getCurrentFont();
        auto w = wrap (font, text, width, justification);

        // Smaller in quarter pixels until every word fits in the lines the height holds.
        while ((w.firstSplit < w.lineStarts.size() || (float) w.lineStarts.size() * font.getHeight() > height)
               && font.getHeight() > minimumHeight)
        {
            // Each step wraps again, since a smaller font can change the breaks. Three lines at 14
            // need 42 and miss a height of 40; if they stay three lines, the loop stops at 13.25,
            // needing 39.75. The clamp to minimumHeight guarantees an end, and a font already at
            // or below it is not changed.
            font = font.withHeight (std::max (font.getHeight() - 0.25f, minimumHeight));
            w = wrap (font, text, width, justification);
        }

        // Still too long at the smallest size: the last line that fits, or the one before a word
        // would be split, ends in an ellipsis.
        const auto lines = std::max (1, std::min ((int) w.firstSplit, (int) (height / font.getHeight())));

        // Five lines in a height of 40 at font height 12 leave three, fewer if a word is split
        // earlier. At least one line is kept, even when the height holds none or the first word is
        // split.
        if (lines < (int) w.lineStarts.size())
        {
            // The glyph index also serves as the character index into the text, which relies on
            // one glyph per character. The baseline is read before the glyphs are removed.
            const auto last = w.lineStarts[(size_t) lines - 1];
            const auto baseline = w.glyphs.getGlyph (last).getBaselineY();
            w.glyphs.removeRangeOfGlyphs (last, -1);
            juce::GlyphArrangement tail;
            // The tail gets the whole remaining text, not just this line's words, so that it
            // overflows and the ellipsis appears.
            tail.addCurtailedLineOfText (font, text.substring (last).trimStart(), 0.0f, baseline, width, true);
            tail.justifyGlyphs (0, tail.getNumGlyphs(), 0.0f, baseline - font.getAscent(), width, font.getHeight(),
                                justification.getOnlyHorizontalFlags() | juce::Justification::top);
            w.glyphs.addGlyphArrangement (tail);
        }

        // A block taller than the area gives a negative offset when centred: one line of 12 in a
        // height of 10 starts at -1 and overflows equally above and below.
        const auto used = (float) lines * font.getHeight();
        const auto top = justification.testFlags (juce::Justification::top) ? 0.0f
            : justification.testFlags (juce::Justification::bottom)         ? height - used
                                                                            : (height - used) / 2.0f;
        w.glyphs.moveRangeOfGlyphs (0, -1, (float) area.getX(), (float) area.getY() + top);
        snapToDevicePixels (g, w.glyphs);
        w.glyphs.draw (g);
    }

    LineCount wrappedLineCount (const juce::Font& font, const juce::String& text, float width)
    {
        if (text.isEmpty())
            return {};

        // Empty text has already returned as zero lines with its words whole. The justification
        // chosen here does not matter, as only the breaks are counted.
        const auto w = wrap (font, text, width, juce::Justification::left);
        return { (int) w.lineStarts.size(), w.firstSplit == w.lineStarts.size() };
    }

    void drawSingleLineText (juce::Graphics& g, const juce::String& text, int startX, int baselineY,
                             juce::Justification justification)
    {
        if (text.isEmpty())
            return;

        juce::GlyphArrangement arrangement;
        arrangement.addLineOfText (g.getCurrentFont(), text, (float) startX, (float) baselineY);

        // With startX 100 and a width of 30, right justification covers 70 to 100 and centred
        // covers 85 to 115.
        const auto width = arrangement.getBoundingBox (0, -1, true).getWidth();
        if (justification.testFlags (juce::Justification::right))
            arrangement.moveRangeOfGlyphs (0, -1, -width, 0.0f);
        else if (justification.testFlags (juce::Justification::horizontallyCentred))
            arrangement.moveRangeOfGlyphs (0, -1, -width * 0.5f, 0.0f);

        snapToDevicePixels (g, arrangement);
        arrangement.draw (g);
    }

    // Returned unrounded, whereas drawText compares the width rounded up to a whole number.
    float width (const juce::Font& font, const juce::String& text)
    {
        return stringBounds (font, text).getWidth();
    }
} // namespace text
} // namespace velto
