// Every help text the limiter's editor can show, found on its live components, reads in full at
// small, normal and large interface sizes: in the footer when it fits the footer's two lines,
// else in the panel that rises over the editor. Every character drawn, lines broken only between
// words, every glyph inside its box, never below the footer's wrapped size; the panel inside the
// editor and clear of the control the text belongs to.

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
    using Visit = std::function<void (juce::Component&)>;

    /** Visits every component inside c (c too) whose help text has not been seen yet. */
    void visitNewHelp (juce::Component& c, juce::StringArray& seen, const Visit& visit)
    {
        if (c.getProperties().contains (FooterBar::helpProperty))
        {
            const auto help = c.getProperties()[FooterBar::helpProperty].toString();
            if (! seen.contains (help))
            {
                seen.add (help);
                visit (c);
            }
        }

        // A copy: the help panel comes to the front of its siblings while a visit shows it.
        const auto children = c.getChildren();
        for (auto* child : children)
            visitNewHelp (*child, seen, visit);
    }

    /** Visits a component of every help text of the editor, in the state that shows that text. */
    juce::StringArray visitEveryHelp (TamrickProcessor& p, TamrickEditor& e, const Visit& visit)
    {
        // Header, footer chips, plate, screen, output strip.
        juce::StringArray seen;
        visitNewHelp (e, seen, visit);

        // The dropdowns show the help of their choice.
        for (const char* id : { "style", "oversampling" })
        {
            auto& parameter = *p.apvts().getParameter (id);
            for (int i = 0; i < parameter.getNumSteps(); ++i)
            {
                parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) i));
                velto::test::pumpMessages (5);
                visitNewHelp (e.getPlate(), seen, visit);
            }
        }

        // The screen's help over the ceiling line and over the loudness strip.
        auto& screen = e.getScreen();
        const auto ceiling = p.apvts().getRawParameterValue ("ceiling")->load();
        for (const auto at :
             { juce::Point<float> (300.0f, screen.yForDb (ceiling) + 3.0f), screen.loudnessStrip().getCentre() })
        {
            screen.mouseMove (mouseEvent (screen, at));
            visitNewHelp (screen, seen, visit);
        }
        screen.mouseExit (mouseEvent (screen, { -10.0f, -10.0f }));

        // The preset browser and its keys.
        e.getHeader().showPresetBrowser ({});
        if (auto* browser = e.getHeader().getBrowser())
        {
            visitNewHelp (*browser, seen, visit);
            e.getHeader().showPresetBrowser ({});
        }

        return seen;
    }

    /** The index in text of its n-th character that is not a space. */
    int indexOfNonSpace (const juce::String& text, int n)
    {
        int index = -1;
        for (int seen = -1; seen < n;)
            seen += text[++index] != ' ' ? 1 : 0;
        return index;
    }

    struct Drawn
    {
        juce::String text; // the glyphs drawn, without white space
        float smallestHeight = 1.0e9f;
        int lines = 0;
    };

    /**
        Paints a component at a display scale and checks where each glyph lands: inside area, and
        each new line starting where help has a space (for a text drawn from help's start).
    */
    Drawn paintAndRead (juce::Component& c, juce::Rectangle<int> area, const juce::String& help, float scale)
    {
        velto::test::RecordingCanvas canvas ((int) std::ceil ((float) c.getWidth() * scale),
                                             (int) std::ceil ((float) c.getHeight() * scale));
        canvas.g.addTransform (juce::AffineTransform::scale (scale));
        c.paint (canvas.g);

        // Glyph baselines are snapped to device pixels: half a device pixel of play.
        const auto box = area.toFloat().expanded (0.5f / scale + 0.01f);
        const auto withoutSpaces = help.removeCharacters (" ");
        Drawn drawn;
        float lastBaseline = -1.0f;

        for (const auto& glyph : canvas.context.glyphs)
        {
            const auto character = (juce::juce_wchar) glyph.glyph;
            const auto& font = glyph.font;
            const juce::Rectangle<float> bounds (glyph.x, glyph.y - font.getAscent(),
                                                 font.getStringWidthFloat (juce::String::charToString (character)),
                                                 font.getHeight());
            EXPECT_TRUE (box.contains (bounds))
                << bounds.toString() << " '" << juce::String::charToString (character) << "' in " << box.toString();
            drawn.smallestHeight = juce::jmin (drawn.smallestHeight, font.getHeight());

            if (glyph.y != lastBaseline)
            {
                const int at = drawn.text.length();
                if (at > 0 && at < withoutSpaces.length())
                {
                    const int index = indexOfNonSpace (help, at);
                    EXPECT_EQ (help[index - 1], ' ')
                        << "a line starts inside a word at \"" << help.substring (index, index + 12) << "\"";
                }
                ++drawn.lines;
                lastBaseline = glyph.y;
            }
            drawn.text += character;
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
    auto& panel = footer.getHelpPanel();
    ASSERT_EQ (footer.textArea(), juce::Rectangle<int> (14, 2, 486, 30));
    const juce::String ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);
    juce::StringArray inPanel;

    const auto check = [&] (juce::Component& control) {
        const auto help = control.getProperties()[FooterBar::helpProperty].toString();
        const auto whole = help.removeCharacters (" ");

        for (const float scale : { 0.6f, 1.0f, 2.0f })
        {
            SCOPED_TRACE (juce::String (scale) + ": " + help.substring (0, 40));
            editor->applyScale (scale);
            footer.mouseEnter (mouseEvent (control, control.getLocalBounds().getCentre().toFloat()));
            ASSERT_EQ (footer.getHelp(), help);

            const auto line = paintAndRead (footer, footer.textArea(), help, scale);
            EXPECT_GE (line.smallestHeight, FooterBar::wrappedSize);

            if (! panel.isVisible())
            {
                EXPECT_EQ (line.text, whole);
                EXPECT_LE (line.lines, 2);
            }
            else
            {
                inPanel.addIfNotAlreadyThere (help);

                // The footer shows the start of the text in whole words, then an ellipsis.
                EXPECT_EQ (line.lines, 1);
                EXPECT_TRUE (line.text.endsWith (ellipsis)) << line.text;
                const auto lead = line.text.dropLastCharacters (1);
                EXPECT_TRUE (lead.isNotEmpty() && whole.startsWith (lead)) << line.text;
                EXPECT_EQ (help[indexOfNonSpace (help, lead.length()) - 1], ' ') << line.text;

                // The panel shows all of it, inside the editor and clear of the control.
                EXPECT_EQ (panel.getText(), help);
                const auto full = paintAndRead (panel, panel.textArea(), help, scale);
                EXPECT_EQ (full.text, whole);
                EXPECT_GE (full.smallestHeight, FooterBar::wrappedSize);

                const auto onEditor = editor->getLocalArea (&panel, panel.getLocalBounds().toFloat());
                EXPECT_TRUE (editor->getLocalBounds().toFloat().contains (onEditor)) << onEditor.toString();
                const auto controlBounds = editor->getLocalArea (&control, control.getLocalBounds().toFloat());
                EXPECT_FALSE (onEditor.intersects (controlBounds))
                    << onEditor.toString() << " over " << controlBounds.toString();
            }

            footer.mouseExit (mouseEvent (control, {}));
            EXPECT_FALSE (panel.isVisible());
        }
    };

    const auto texts = visitEveryHelp (processor, *editor, check);

    // Knobs, dropdown choices, dither, screen (three), output strip, header, chips, browser and keys.
    EXPECT_GE (texts.size(), 37) << texts.joinIntoString ("\n");
    for (const char* start :
         { "Release: how fast", "Peaks: input grey", "Ceiling: drag the line", "Loudness (EBU R128)", "Style Safe",
           "True Peak 16x", "Presets: type to filter", "Revert: discard" })
        EXPECT_TRUE (texts.joinIntoString ("\n").contains (start)) << start;

    // The Release knob's text is the one too long for the footer.
    EXPECT_EQ (inPanel.joinIntoString ("\n").upToFirstOccurrenceOf (":", false, false), "Release");
    EXPECT_EQ (inPanel.size(), 1) << inPanel.joinIntoString ("\n");
}

TEST_F (FooterHelp, ReleaseHelpIsDrawnOverTheScreenAndPlateClearOfTheKnob)
{
    auto editor = std::unique_ptr<TamrickEditor> (dynamic_cast<TamrickEditor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);
    auto& knob = editor->getPlate().releaseKnob;
    auto& panel = editor->footer.getHelpPanel();

    editor->footer.mouseEnter (mouseEvent (knob, { 30.0f, 50.0f }));
    ASSERT_TRUE (panel.isVisible());

    // Above the knob and its value, over the screen, at the help line's left edge.
    const auto knobBounds = panel.getParentComponent()->getLocalArea (&knob, knob.getLocalBounds());
    EXPECT_EQ (panel.getBottom(), knobBounds.getY() - 6);
    EXPECT_EQ (panel.getX(), editor->footer.textArea().getX() - velto::HelpPanel::paddingX);
    EXPECT_TRUE (panel.getBounds().intersects (editor->getScreen().getBounds()));

    // The editor as drawn shows the panel there, in front of the screen and the plate.
    const auto shot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    const auto own = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    const auto at = editor->getLocalArea (&panel, panel.getLocalBounds());
    int different = 0;
    for (int y = 0; y < own.getHeight(); ++y)
        for (int x = 0; x < own.getWidth(); ++x)
            different += shot.getPixelAt (at.getX() + x, at.getY() + y) != own.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (different, 0);

    // A host window of an extreme shape: still inside the editor, still clear of the knob.
    for (const auto size : { juce::Point<int> (2460, 600), juce::Point<int> (820, 1800) })
    {
        editor->setSize (size.x, size.y);
        editor->footer.mouseEnter (mouseEvent (knob, { 30.0f, 50.0f }));
        ASSERT_TRUE (panel.isVisible());
        const auto onEditor = editor->getLocalArea (&panel, panel.getLocalBounds().toFloat());
        EXPECT_TRUE (editor->getLocalBounds().toFloat().contains (onEditor)) << onEditor.toString();
        EXPECT_FALSE (onEditor.intersects (editor->getLocalArea (&knob, knob.getLocalBounds().toFloat())));
        editor->footer.mouseExit (mouseEvent (knob, {}));
    }
}
} // namespace tamrick::test
