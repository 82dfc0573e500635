/*
 * Paints a segmented choice, a choice box and two pearl keys in three rows, one per state, into a
 * single ARGB image. Each row builds its controls afresh, brings them into the state by calling
 * their mouse handlers or setEnabled directly, and paints them at a fixed place, so no window is
 * needed. Colours and fonts come from whichever theme is current at the call.
 */
#include "ChoiceSheet.h"

#include "velto/gui/controls/ChoiceBox.h"
#include "velto/gui/controls/SegmentedChoice.h"
#include "velto/gui/controls/onyx/PearlKey.h"
#include "velto/gui/toolkit/Text.h"
#include "velto/gui/toolkit/Theme.h"

namespace
{
using velto::Theme;

// The point is in the component's own coordinates. It also serves as the mouse-down position with
// the same time and no drag, so handlers see a plain hover.
juce::MouseEvent pointerOver (juce::Component& c, juce::Point<float> p)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c,
                             &c, now, p, now, 1, false);
}

// A component paints with its own top left at the origin, so the origin is moved first; the saved
// state undoes the shift before the next control.
void paintAt (juce::Graphics& g, juce::Component& c, juce::Point<int> at)
{
    juce::Graphics::ScopedSaveState save (g);
    g.setOrigin (at);
    c.paintEntireComponent (g, false);
}
} // namespace

juce::Image renderChoiceSheet (float scale)
{
    // Logical units: at scale 2 the image is 1520 by 380 pixels while the drawing below keeps
    // using 760 by 190.
    const int width = 760, height = 190;
    juce::Image image (juce::Image::ARGB, (int) (width * scale), (int) (height * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (Theme::get().skin == velto::Skin::onyx ? velto::onyx::colours::stone : Theme::get().panel);

    juce::AudioParameterChoice style (juce::ParameterID { "style", 1 }, "Style",
                                      juce::StringArray { "Transparent", "Punchy", "Loud" }, 1);
    juce::AudioParameterChoice dither (juce::ParameterID { "dither", 1 }, "Dither",
                                       juce::StringArray { "Off", "24-bit", "16-bit" }, 2);

    int y = 10;
    for (const char* state : { "Normal", "Hovered", "Disabled" })
    {
        const juce::String name (state);
        g.setColour (Theme::get().textDim);
        g.setFont (Theme::font (12.0f, velto::Weight::SemiBold));
        velto::text::drawText (g, name, juce::Rectangle<int> (10, y, 80, 34), juce::Justification::centredLeft, true);

        velto::SegmentedChoice segmented (style, nullptr, {});
        segmented.setSize (330, 40);
        velto::ChoiceBox box (dither, nullptr, "Dither");
        box.setSize (box.getIdealWidth() + 10, 30);
        velto::onyx::PearlKey plus (velto::onyx::plusIcon(), "More"), minus (velto::onyx::minusIcon(), "Less");
        plus.setSize (28, 28);
        minus.setSize (28, 28);
        // Keeps one key switched on in every row, next to one that is not.
        minus.isOn = [] { return true; };

        if (name == "Hovered")
        {
            segmented.mouseMove (pointerOver (segmented, { 280, 20 }));
            box.mouseEnter (pointerOver (box, { 10, 10 }));
            plus.mouseEnter (pointerOver (plus, { 10, 10 }));
        }
        if (name == "Disabled")
            for (juce::Component* c : { (juce::Component*) &segmented, (juce::Component*) &box,
                                        (juce::Component*) &plus, (juce::Component*) &minus })
                c->setEnabled (false);

        paintAt (g, segmented, { 100, y });
        paintAt (g, box, { 450, y + 5 });
        paintAt (g, plus, { 650, y + 6 });
        paintAt (g, minus, { 690, y + 6 });
        // Rows start at 10, 68 and 126, so the last 40-high control ends at 166, inside the 190 of
        // the sheet.
        y += 58;
    }

    return image;
}
