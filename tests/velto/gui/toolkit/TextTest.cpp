/*
 * Drives printCase and the velto::text drawing functions and checks what they return or put on the
 * canvas. A drawing test typically sets a font on a RecordingCanvas, calls the function, then
 * reads the recorded glyphs with their characters, positions and fonts. Expected widths are
 * measured with the same font instead of being written as constants, so the cases follow the
 * font's own metrics. The fixture applies the dark skin first, because the fonts that Theme hands
 * out depend on the skin in force. Table-driven tests make a new canvas for each draw or case,
 * which keeps one result out of the next check.
 */
#include "velto/gui/toolkit/Text.h"
#include "../support/RecordingContext.h"
#include "../support/ThemeReset.h"
#include "velto/gui/toolkit/Fonts.h"
#include "velto/gui/toolkit/Theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
using velto::test::RecordingCanvas;

// The explicit UTF-8 pointer is needed because juce::String's plain const char* constructor
// expects ASCII, and one of the printCase rows holds two-byte letters.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// Lays the text out on one line with no width limit and measures the whole run: -1 takes the
// glyphs to the end and true counts whitespace. The font's extra kerning is part of the result, so
// the same text gives different widths with and without tracking.
float naturalWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (font, text, 0, 0);
    return arrangement.getBoundingBox (0, -1, true).getWidth();
}

// Measures the distance to the nearest integer, so values just below a whole number pass as well:
// 2.9995 and 3.0005 are both accepted, 3.01 is not.
bool isWhole (float value, float tolerance = 1.0e-3f)
{
    return std::abs (value - std::round (value)) < tolerance;
}

class TextTest : public ::testing::Test
{
protected:
    // The skin must be set before a test asks Theme for a font, since it decides the face and the
    // height. Under dark, font(13) is 14.56 high.
    void SetUp() override { velto::Theme::apply (velto::Skin::dark, {}); }

    // As a member it is constructed before SetUp and destroyed after the test body, so its scope
    // encloses the theme change made there.
    velto::test::ScopedThemeReset reset;
};
} // namespace

TEST (PrintCase, LowersWordsButKeepsUnitsAndShortCapitals)
{
    // Capitals survive in words of up to five characters here (PEAK5) and are lowered at six
    // (OUTPUT, LUFS-I). The length counts characters, not bytes: the first word of the last row
    // has five letters in six bytes and stays. Units such as dBTP and kHz keep their exact
    // spelling, while Khz is neither a unit nor all capitals and is lowered. Spaces and tabs come
    // back unchanged. The hex escapes end where they should because the next letters, R and g, are
    // not hex digits.
    const std::pair<const char*, const char*> cases[] = {
        { "Gain Reduction", "gain reduction" },
        { "TRUE PEAK", "TRUE PEAK" },
        { "OUTPUT", "output" },
        { "A/B", "A/B" },
        { "Output dBTP", "output dBTP" },
        { "LUFS-I", "lufs-i" },
        { "-6", "-6" },
        { "  Loudness  Range ", "  loudness  range " },
        { "kHz", "kHz" },
        { "KHZ", "KHZ" },
        { "Khz", "khz" },
        { "LUFS LU dB Hz", "LUFS LU dB Hz" },
        { "DBTP", "DBTP" },
        { "dbtp", "dbtp" },
        { "Lufs", "lufs" },
        { "Input\tGain", "input\tgain" },
        { "", "" },
        { " ", " " },
        { "12.5 Ms", "12.5 ms" },
        { "PEAK5", "PEAK5" },
        { "\xc3\x84RGER Fl\xc3\xbcgel", "\xc3\x84RGER fl\xc3\xbcgel" },
    };

    for (const auto& [input, expected] : cases)
        EXPECT_EQ (velto::printCase (utf8 (input)), utf8 (expected)) << input;
}

// Walks through the fitting steps in order: drop positive tracking, shrink to no less than 0.8 of
// the height, then cut. The area widths are derived from the measured text, so each case lands in
// its intended step.
TEST_F (TextTest, DrawTextFitsByKerningThenShrinkThenCut)
{
    const juce::String text ("Short-term loudness readout");
    // withExtraKerningFactor replaces the label's own tracking and does not add to it, so the
    // factor is exactly 0.02.
    const auto tracked = velto::Theme::label (12).withExtraKerningFactor (0.02f);
    const auto plain = tracked.withExtraKerningFactor (0.0f);
    // Rounding up keeps the area at least as wide as the text; an area a fraction too narrow would
    // push the case into the next step.
    const auto trackedWidth = std::ceil (naturalWidth (tracked, text));
    const auto plainWidth = std::ceil (naturalWidth (plain, text));
    // The second case relies on this: if removing the tracking saved no whole pixel, the tracked
    // text would fit too and nothing would have to be dropped.
    ASSERT_LT (plainWidth, trackedWidth);

    struct Case
    {
        const char* name;
        juce::Font font;
        float areaWidth;
        bool ellipsis;
        float expectedHeight, expectedKerning;
        bool whole; // every character drawn, nothing cut
    };

    // A shrunk height is the plain height times area over width: for a plain width of 150 the area
    // is 135 and the factor 0.9. The last two cases would need about 0.6 and a third or so, below
    // the 0.8 limit, so their height stops at 0.8 and the text is cut. Negative tracking already
    // narrows the text, so it is kept while shrinking.
    const Case cases[] = {
        { "fits", tracked, trackedWidth, true, tracked.getHeight(), 0.02f, true },
        { "fits without its tracking", tracked, plainWidth, true, tracked.getHeight(), 0.0f, true },
        { "shrinks a little", plain, std::round (plainWidth * 0.9f), true,
          plain.getHeight() * std::round (plainWidth * 0.9f) / plainWidth, 0.0f, true },
        { "negative tracking is kept", plain.withExtraKerningFactor (-0.01f), std::round (plainWidth * 0.6f), false,
          plain.getHeight() * 0.8f, -0.01f, false },
        { "three times too wide", tracked, std::round (trackedWidth / 3), true, tracked.getHeight() * 0.8f, 0.0f,
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingCanvas canvas;
        canvas.g.setFont (c.font);
        const juce::Rectangle<float> area (10.0f, 10.0f, c.areaWidth, 30.0f);
        velto::text::drawText (canvas.g, text, area, juce::Justification::centredLeft, c.ellipsis);

        const auto& glyphs = canvas.context.glyphs;
        ASSERT_FALSE (glyphs.empty());
        // The dots of an ellipsis are recorded glyphs too and must share the shrunk height and the
        // kerning of the text before them.
        for (const auto& g : glyphs)
        {
            EXPECT_NEAR (g.font.getHeight(), c.expectedHeight, 1.0e-3f);
            EXPECT_FLOAT_EQ (g.font.getExtraKerningFactor(), c.expectedKerning);
        }

        // Compared without spaces, because the recorded text contains none.
        const auto drawn = canvas.context.glyphText();
        if (c.whole)
        {
            EXPECT_EQ (drawn, text.removeCharacters (" "));
        }
        else
        {
            // The three dots count towards the length, so the cut has to remove more characters
            // than the ellipsis adds. The ellipsis is three full stops, not the single ellipsis
            // character, and appears only if it was asked for.
            EXPECT_LT (drawn.length(), text.removeCharacters (" ").length());
            EXPECT_EQ (drawn.endsWith ("..."), c.ellipsis) << drawn;
        }

        // Whatever happened, the text stays inside its area.
        EXPECT_GE (glyphs.front().x, area.getX() - 0.5f);
        // A glyph's x is where it starts, so the advance of the last one is added to get the right
        // end of the text. The slack on both sides leaves room for positions rounded to whole
        // pixels.
        const auto& last = glyphs.back();
        const auto lastAdvance =
            last.font.getStringWidthFloat (juce::String::charToString ((juce::juce_wchar) last.glyph));
        EXPECT_LE (last.x + lastAdvance, area.getRight() + 1.0f);
    }
}

TEST_F (TextTest, DrawTextJustifiesIntoTheArea)
{
    const juce::String text ("Ceiling");
    const auto font = velto::Theme::font (13, velto::Regular);
    const auto w = naturalWidth (font, text);
    const juce::Rectangle<float> area (20.0f, 10.0f, 200.0f, 30.0f);

    struct Case
    {
        juce::Justification justification;
        float expectedLeft;
    };

    // The area runs from 20 to 220 with its centre at 120. For a text 40 wide the expected starts
    // are 20, 100 and 180; half a pixel of tolerance covers the snapping to device pixels.
    const Case cases[] = {
        { juce::Justification::centredLeft, area.getX() },
        { juce::Justification::centred, area.getCentreX() - w / 2 },
        { juce::Justification::centredRight, area.getRight() - w },
    };

    for (const auto& c : cases)
    {
        RecordingCanvas canvas;
        canvas.g.setFont (font);
        velto::text::drawText (canvas.g, text, area, c.justification, true);
        ASSERT_FALSE (canvas.context.glyphs.empty());
        EXPECT_NEAR (canvas.context.glyphs.front().x, c.expectedLeft, 0.5f);
    }
}

TEST_F (TextTest, NothingIsDrawnForEmptyTextOrAreaOrAClippedArea)
{
    struct Case
    {
        const char* name;
        juce::String text;
        juce::Rectangle<float> area;
    };

    const Case cases[] = {
        { "empty text", {}, { 0, 0, 100, 20 } },
        { "zero width", "Gain", { 0, 0, 0, 20 } },
        { "negative height", "Gain", { 0, 0, 100, -1 } },
        { "outside the clip", "Gain", { 300, 0, 100, 20 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingCanvas canvas;
        // Limits the clip to x below 200, which puts the last case's area, starting at 300, wholly
        // outside it. The other cases have to be rejected for their own text or size.
        canvas.g.reduceClipRegion (0, 0, 200, 100);
        canvas.g.setFont (velto::Theme::font (13, velto::Regular));
        // The three area-based functions share one canvas, so a single glyph from any of them
        // fails the check below.
        velto::text::drawText (canvas.g, c.text, c.area, juce::Justification::centred, true);
        velto::text::drawFittedText (canvas.g, c.text, c.area.toNearestInt(), juce::Justification::centred, 1, 0.0f);
        velto::text::drawWrappedText (canvas.g, c.text, c.area.toNearestInt(), juce::Justification::centred, 8.0f);
        EXPECT_TRUE (canvas.context.glyphs.empty());
    }

    // Takes a point instead of an area, so empty text is the one case of the table that applies to
    // it.
    RecordingCanvas canvas;
    velto::text::drawSingleLineText (canvas.g, {}, 10, 10, juce::Justification::left);
    EXPECT_TRUE (canvas.context.glyphs.empty());
}

// Covers the four drawing functions at several scales. Both coordinates of each recorded glyph are
// checked, not only the baseline's y.
TEST_F (TextTest, BaselinesLandOnWholeDevicePixels)
{
    struct Case
    {
        float scale;
        float effective; // the scale the snapping uses
    };

    // 0.1 is raised to 0.25: baselines on multiples of 4 logical pixels.
    const Case cases[] = { { 1.0f, 1.0f }, { 1.5f, 1.5f }, { 2.0f, 2.0f }, { 0.1f, 0.25f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        using Draw = std::function<void (juce::Graphics&)>;
        // Odd sizes and fractional edges make unsnapped positions unlikely to be whole by chance.
        const Draw draws[] = {
            [] (juce::Graphics& g) {
                velto::text::drawText (g, "Release 120 ms", juce::Rectangle<float> (3.3f, 7.7f, 180.4f, 21.1f),
                                       juce::Justification::centred, true);
            },
            [] (juce::Graphics& g) {
                velto::text::drawFittedText (g, "Lookahead 5.0 ms", { 3, 7, 181, 21 }, juce::Justification::centred, 1,
                                             0.0f);
            },
            [] (juce::Graphics& g) {
                velto::text::drawSingleLineText (g, "-14.2 LUFS", 181, 23, juce::Justification::horizontallyCentred);
            },
            [] (juce::Graphics& g) {
                velto::text::drawWrappedText (g, "Release: how fast gain reduction recovers", { 3, 7, 121, 41 },
                                              juce::Justification::centredLeft, 8.0f);
            },
        };

        for (const auto& draw : draws)
        {
            RecordingCanvas canvas (800, 800);
            // The scale goes on before drawing because the snapping depends on the transform in
            // force at that moment.
            canvas.g.addTransform (juce::AffineTransform::scale (c.scale));
            canvas.g.setFont (velto::Theme::display (13.7f, 500));
            draw (canvas.g);

            ASSERT_FALSE (canvas.context.glyphs.empty());
            for (const auto& g : canvas.context.glyphs)
            {
                // Recorded positions are logical, so they are multiplied by the scale to reach
                // device pixels. At 1.5 a baseline at y 22 is device row 33 and passes, while 23
                // gives 34.5 and fails.
                EXPECT_TRUE (isWhole (g.x * c.effective)) << g.x;
                EXPECT_TRUE (isWhole (g.y * c.effective)) << g.y;
            }
        }
    }
}

TEST_F (TextTest, SingleLineTextMovesLeftForRightAndCentredJustification)
{
    const juce::String text ("Gain 6.0 dB");
    const auto font = velto::Theme::font (14, velto::Medium);
    const auto w = naturalWidth (font, text);
    constexpr int startX = 200, baseline = 40;

    struct Case
    {
        const char* name;
        juce::Justification justification;
        float expectedLeft;
    };

    // startX is an anchor, not the left edge of an area: the text starts there, is centred on it
    // or ends at it. With a width of 80 the starts are 200, 160 and 120.
    const Case cases[] = {
        { "left", juce::Justification::left, (float) startX },
        { "centred", juce::Justification::horizontallyCentred, startX - w / 2 },
        { "right", juce::Justification::right, startX - w },
        { "right and centred: the right flag wins",
          juce::Justification (juce::Justification::right | juce::Justification::horizontallyCentred), startX - w },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingCanvas canvas;
        canvas.g.setFont (font);
        velto::text::drawSingleLineText (canvas.g, text, startX, baseline, c.justification);

        ASSERT_FALSE (canvas.context.glyphs.empty());
        EXPECT_NEAR (canvas.context.glyphs.front().x, c.expectedLeft, 0.5f);
        // Compared without pixel slack: at scale 1 a whole baseline is already on a device pixel,
        // so snapping must leave it alone.
        EXPECT_FLOAT_EQ (canvas.context.glyphs.front().y, (float) baseline);
        // There is no width to fit into, so the text must come out complete.
        EXPECT_EQ (canvas.context.glyphText(), text.removeCharacters (" "));
    }
}

TEST_F (TextTest, FittedTextStaysInsideItsArea)
{
    RecordingCanvas canvas;
    canvas.g.setFont (velto::Theme::font (13, velto::Regular));
    // Spans x from 10 to 70, too narrow for the sentence on its single allowed line.
    const juce::Rectangle<int> area (10, 5, 60, 20);
    velto::text::drawFittedText (canvas.g, "A rather long menu item text", area, juce::Justification::centredLeft, 1,
                                 0.0f);

    const auto& glyphs = canvas.context.glyphs;
    ASSERT_FALSE (glyphs.empty());
    EXPECT_GE (glyphs.front().x, area.getX() - 0.5f);
    for (const auto& g : glyphs)
        EXPECT_LE (g.x, area.getRight() + 0.5f);
}

TEST_F (TextTest, WrappedTextBreaksBetweenWordsAndShrinksOnlyAsFarAsItMust)
{
    const auto font = velto::Theme::font (13, velto::Regular);
    // The upper end of the size range; the calls below pass 12 as the lower end.
    const float full = font.getHeight();

    struct Case
    {
        const char* name;
        juce::String text;
        juce::Rectangle<int> area;
        int lines;
        bool shrinks, cut;
    };

    const juce::String sentence ("Gain drives the signal into the limiter and the ceiling holds the output below it");
    // The font is 14.56 high and the area 40. Two lines need about 29 and fit; three need almost
    // 44, so the size must fall to about 13.3 or less, still above the minimum of 12. A single
    // word that is too wide shrinks first and loses its end only when 12 is not small enough.
    const Case cases[] = {
        { "one line at full size", "Gain into the limiter", { 10, 5, 300, 40 }, 1, false, false },
        { "two lines between words", sentence, { 10, 5, 400, 40 }, 2, false, false },
        { "more lines at a smaller size", sentence, { 10, 5, 150, 40 }, 3, true, false },
        { "a word wider than the line shrinks whole", "Lookaheadlookahead", { 10, 5, 100, 40 }, 1, true, false },
        { "a word too wide even then is cut, not split",
          "Lookaheadlookaheadlookahead",
          { 10, 5, 100, 40 },
          1,
          true,
          true },
        { "too long at the smallest size ends in an ellipsis",
          sentence + " " + sentence,
          { 10, 5, 120, 40 },
          3,
          true,
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingCanvas canvas;
        canvas.g.setFont (font);
        velto::text::drawWrappedText (canvas.g, c.text, c.area, juce::Justification::centredLeft, 12.0f);

        const auto& glyphs = canvas.context.glyphs;
        ASSERT_FALSE (glyphs.empty());
        const auto height = glyphs.front().font.getHeight();
        EXPECT_EQ (height < full, c.shrinks) << height;
        EXPECT_GE (height, 12.0f);

        // Glyphs of one line share the same snapped y, so the number of distinct values is the
        // number of lines. The set is ordered, which makes its first element the top line and its
        // last the bottom one.
        std::set<float> baselines;
        for (const auto& g : glyphs)
        {
            baselines.insert (g.y);
            // Ascent and descent are included, so whole lines and not just baselines must lie
            // between the top and bottom of the area.
            EXPECT_GE (g.y - g.font.getAscent(), (float) c.area.getY() - 0.5f);
            EXPECT_LE (g.y + g.font.getDescent(), (float) c.area.getBottom() + 0.5f);
            EXPECT_LE (g.x, (float) c.area.getRight());
        }
        EXPECT_EQ ((int) baselines.size(), c.lines);

        // Every line but a cut one ends where the text has a space; nothing is lost.
        const auto drawn = canvas.context.glyphText();
        if (c.cut)
            EXPECT_TRUE (drawn.endsWith ("...")) << drawn;
        else
            EXPECT_EQ (drawn, c.text.removeCharacters (" "));

        // Follows the source text in step with the glyphs, skipping the spaces that have none.
        // After the four glyphs of "Gain" the index is 4, the space; if the next glyph has a new
        // y, that space proves the break fell between words. Cut texts are left out because their
        // dots do not occur in the source.
        int index = 0;
        for (size_t i = 1; i < glyphs.size() && ! c.cut; ++i)
        {
            while (c.text[index] == ' ')
                ++index;
            ++index;
            if (glyphs[i].y != glyphs[i - 1].y)
                EXPECT_EQ (c.text[index], ' ') << "a line starts inside a word at glyph " << i;
        }

        // The lines sit in the middle of the area's height.
        const auto top = *baselines.begin() - glyphs.front().font.getAscent();
        const auto bottom = *baselines.rbegin() + glyphs.front().font.getDescent();
        // Snapping can move the block by half a pixel, which widens one gap and narrows the other,
        // so they may differ by 1 without being wrong.
        EXPECT_NEAR (top - (float) c.area.getY(), (float) c.area.getBottom() - bottom, 1.5f);
    }
}

TEST_F (TextTest, WrappedLineCountIsWhatWrappedTextDrawsAtFullSize)
{
    const auto font = velto::Theme::font (13, velto::Regular);
    const juce::String sentence ("Gain drives the signal into the limiter and the ceiling holds the output below it");

    struct Case
    {
        const char* name;
        juce::String text;
        int width;
        bool wordsWhole;
        int lines; // 0: more than two
    };

    // The last case has two words but more than two lines: the count breaks inside a word that is
    // wider than the line and reports this through wordsWhole.
    const Case cases[] = {
        { "one line", "Gain into the limiter", 300, true, 1 },
        { "two lines", sentence, 400, true, 2 },
        { "many lines", sentence, 120, true, 0 },
        { "a word wider than the line", "Lookaheadlookahead lookahead", 60, false, 0 },
    };

    // Empty text counts as no lines, not as one blank line.
    EXPECT_EQ (velto::text::wrappedLineCount (font, {}, 100.0f).lines, 0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto count = velto::text::wrappedLineCount (font, c.text, (float) c.width);
        EXPECT_EQ (count.wordsWhole, c.wordsWhole);
        if (c.lines > 0)
            EXPECT_EQ (count.lines, c.lines);
        else
            EXPECT_GT (count.lines, 2);

        // Drawn without shrinking in an area tall enough: exactly that many lines.
        RecordingCanvas canvas (800, 800);
        canvas.g.setFont (font);
        // Passing the full height as the minimum rules out shrinking, and 700 pixels hold far more
        // lines than these texts need, so width alone decides the breaks.
        velto::text::drawWrappedText (canvas.g, c.text, { 0, 0, c.width, 700 }, juce::Justification::topLeft,
                                      font.getHeight());
        std::set<float> baselines;
        for (const auto& g : canvas.context.glyphs)
            baselines.insert (g.y);

        // With a word wider than the line the two differ by design: the count splits the word,
        // whereas drawing cuts it. Only texts whose words stay whole can be compared.
        if (c.wordsWhole)
        {
            EXPECT_EQ ((int) baselines.size(), count.lines);
            EXPECT_EQ (canvas.context.glyphText(), c.text.removeCharacters (" "));
        }
    }
}
