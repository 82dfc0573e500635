// Every help text the limiter's editor can show, gathered from its live components, reads in full
// in the footer at small, normal and large interface sizes: every character drawn, lines broken
// only between words, every glyph inside the help area, never below the smallest wrapped size.

#include "support/MessagePump.h"
#include "tamrick/TamrickProcessor.h"
#include "tamrick/editor/TamrickEditor.h"
#include "velto/gui/shell/PresetBrowser.h"
#include "velto/gui/support/ControlFixture.h"
#include "velto/gui/support/RecordingContext.h"
#include "velto/gui/support/ThemeReset.h"

#include <gtest/gtest.h>

namespace tamrick::test
{
namespace
{
    using velto::FooterBar;
    using velto::test::mouseEvent;

    /** Adds the help texts of a component and of everything inside it. */
    void gather (juce::Component& c, juce::StringArray& texts)
    {
        if (c.getProperties().contains (FooterBar::helpProperty))
            texts.addIfNotAlreadyThere (c.getProperties()[FooterBar::helpProperty].toString());

        for (auto* child : c.getChildren())
            gather (*child, texts);
    }

    /** Every help text of the editor, in each state a text depends on. */
    juce::StringArray everyHelpText (TamrickProcessor& p, TamrickEditor& e)
    {
        // Header, footer chips, plate, screen, output strip.
        juce::StringArray texts;
        gather (e, texts);

        // The dropdowns show the help of their choice.
        for (const char* id : { "style", "oversampling" })
        {
            auto& parameter = *p.apvts().getParameter (id);
            for (int i = 0; i < parameter.getNumSteps(); ++i)
            {
                parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) i));
                velto::test::pumpMessages (5);
                gather (e.getPlate(), texts);
            }
        }

        // The screen's help over the ceiling line and over the loudness strip.
        auto& screen = e.getScreen();
        const auto ceiling = p.apvts().getRawParameterValue ("ceiling")->load();
        for (const auto at :
             { juce::Point<float> (300.0f, screen.yForDb (ceiling) + 3.0f), screen.loudnessStrip().getCentre() })
        {
            screen.mouseMove (mouseEvent (screen, at));
            gather (screen, texts);
        }
        screen.mouseExit (mouseEvent (screen, { -10.0f, -10.0f }));

        // The preset browser and its keys.
        e.getHeader().showPresetBrowser ({});
        if (auto* browser = e.getHeader().getBrowser())
        {
            gather (*browser, texts);
            e.getHeader().showPresetBrowser ({});
        }

        return texts;
    }

    struct Drawn
    {
        juce::String text; // the glyphs drawn, without white space
        float smallestHeight = 1.0e9f;
        int lines = 0;
    };

    /** Paints the footer showing a help text at a display scale; checks where each glyph lands. */
    Drawn showInFooter (FooterBar& footer, const juce::String& help, float scale)
    {
        juce::Component helped;
        helped.getProperties().set (FooterBar::helpProperty, help);
        footer.mouseEnter (mouseEvent (helped, {}));
        EXPECT_EQ (footer.getHelp(), help);

        velto::test::RecordingCanvas canvas ((int) std::ceil ((float) footer.getWidth() * scale),
                                             (int) std::ceil ((float) footer.getHeight() * scale));
        canvas.g.addTransform (juce::AffineTransform::scale (scale));
        footer.paint (canvas.g);
        footer.mouseExit (mouseEvent (helped, {}));

        // Glyph baselines are snapped to device pixels: half a device pixel of play.
        const auto area = footer.textArea().toFloat().expanded (0.5f / scale + 0.01f);
        const auto withoutSpaces = help.removeCharacters (" ");
        Drawn drawn;
        float lastBaseline = -1.0f;

        for (const auto& glyph : canvas.context.glyphs)
        {
            const auto c = (juce::juce_wchar) glyph.glyph;
            const auto& font = glyph.font;
            const juce::Rectangle<float> box (glyph.x, glyph.y - font.getAscent(),
                                              font.getStringWidthFloat (juce::String::charToString (c)),
                                              font.getHeight());
            EXPECT_TRUE (area.contains (box)) << box.toString() << " '" << juce::String::charToString (c) << "'";
            drawn.smallestHeight = juce::jmin (drawn.smallestHeight, font.getHeight());

            // A new line starts only where the text has a space.
            if (glyph.y != lastBaseline)
            {
                const int at = drawn.text.length();
                if (at > 0 && at < withoutSpaces.length())
                {
                    int index = -1;
                    for (int seen = -1; seen < at;)
                        seen += help[++index] != ' ' ? 1 : 0;
                    EXPECT_EQ (help[index - 1], ' ')
                        << "a line starts inside a word at \"" << help.substring (index, index + 12) << "\"";
                }
                ++drawn.lines;
                lastBaseline = glyph.y;
            }
            drawn.text += c;
        }

        return drawn;
    }

    class FooterHelp : public testing::Test
    {
    protected:
        velto::test::ScopedThemeReset theme;
        TamrickProcessor processor;
    };
} // namespace

TEST_F (FooterHelp, EveryHelpTextReadsInFullAtEverySize)
{
    auto editor = std::unique_ptr<TamrickEditor> (dynamic_cast<TamrickEditor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);
    auto& footer = editor->footer;
    ASSERT_EQ (footer.textArea(), juce::Rectangle<int> (14, 2, 486, 30));

    const auto texts = everyHelpText (processor, *editor);

    // Knobs, dropdown choices, dither, screen (three), output strip, header, chips, browser and keys.
    EXPECT_GE (texts.size(), 37) << texts.joinIntoString ("\n");
    for (const char* start :
         { "Release: how fast", "Peaks: input grey", "Ceiling: drag the line", "Loudness (EBU R128)", "Style Safe",
           "True Peak 16x", "Presets: type to filter", "Revert: discard" })
        EXPECT_TRUE (texts.joinIntoString ("\n").contains (start)) << start;

    const auto longest = *std::max_element (texts.begin(), texts.end(),
                                            [] (const auto& a, const auto& b) { return a.length() < b.length(); });

    for (const float scale : { 0.6f, 1.0f, 2.0f })
    {
        for (const auto& help : texts)
        {
            SCOPED_TRACE (juce::String (scale) + ": " + help.substring (0, 40));
            const auto drawn = showInFooter (footer, help, scale);
            EXPECT_EQ (drawn.text, help.removeCharacters (" "));
            EXPECT_GE (drawn.smallestHeight, FooterBar::smallestWrappedSize);

            // Only the longest text needs more than two lines and a size below 11.
            if (help != longest)
            {
                EXPECT_LE (drawn.lines, 2);
                EXPECT_GE (drawn.smallestHeight, 11.0f);
            }
        }
    }
}
} // namespace tamrick::test
