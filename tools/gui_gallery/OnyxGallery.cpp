// The onyx skin's pictures: the limiter's control plate and the output strip plate in both
// finishes at scales 2 and 3, and one sheet per painter at scales 1 and 2.

#include "OnyxGallery.h"

#include "ControlsGallery.h"

#include "velto/gui/controls/onyx/GrRangeSwitch.h"
#include "velto/gui/controls/onyx/PearlKey.h"
#include "velto/gui/onyx/ControlPainters.h"
#include "velto/gui/onyx/Ornaments.h"
#include "velto/gui/onyx/PlateRenderer.h"
#include "velto/gui/onyx/ScreenPainters.h"
#include "velto/gui/toolkit/Theme.h"

#include <functional>
#include <iostream>

namespace
{
using namespace velto::onyx;
using juce::Point;
using juce::Rectangle;

/** A plate as the editor shows it: on the dark screen, its shadow margin included. */
bool writePlate (const juce::File& folder, const char* name, Point<int> size, int variant, Finish finish, float scale)
{
    // The narrow plate, 76 wide, gets 12 for the last argument and the 536 wide one gets 18. The
    // point moves with the width: x is 160.8 for the wide plate and 22.8 for the narrow one.
    const auto plate =
        renderPlate (size, scale, finish, variant, { 0.3f * (float) size.x, 6.4f }, size.x < 120 ? 12.0f : 18.0f);
    // Sized from the rendered plate and not from size times scale, because the plate's image
    // includes its shadow margin. It is already in pixels, so it is drawn without a transform.
    juce::Image sheet (juce::Image::ARGB, plate.getWidth(), plate.getHeight(), true);
    juce::Graphics g (sheet);
    g.fillAll (colours::stone.brighter (0.15f));
    g.drawImageAt (plate, 0, 0);
    // Gives names such as onyx-plate-limiter-purple-x2.png. The scale is cut to a whole number, so
    // two scales such as 2 and 2.5 would write to the same file.
    const auto file =
        folder.getChildFile (juce::String ("onyx-plate-") + name + "-" + (finish == Finish::purple ? "purple" : "black")
                             + "-x" + juce::String ((int) scale) + ".png");
    return writePng (sheet, file);
}

using Painter = std::function<void (juce::Graphics&)>;

// Calls the painter once per scale, over a fresh stone background and in logical units. A painter
// therefore must not depend on being run only once, and has to stay within width and height.
bool writeSheet (const juce::File& folder, const char* name, int width, int height, const Painter& paint)
{
    bool ok = true;
    for (const float scale : { 1.0f, 2.0f })
    {
        juce::Image image (juce::Image::ARGB, (int) (width * scale), (int) (height * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        paintStone (g, { (float) width, (float) height });
        paint (g);
        // The write comes before the earlier result in the condition, so a failed first scale does
        // not skip the second.
        ok = writePng (image,
                       folder.getChildFile (juce::String ("onyx-") + name + "-x" + juce::String ((int) scale) + ".png"))
            && ok;
    }
    return ok;
}

void glassSheet (juce::Graphics& g)
{
    // The third glass is only 44 wide yet carries the longest number and a unit, which shows how
    // text copes with a tight field. Two entries have an empty unit.
    const struct
    {
        Rectangle<float> r;
        const char* value;
        const char* unit;
        juce::Justification justification;
    } glasses[] = {
        { { 20, 20, 80, 24 }, "-0.3", "dB", juce::Justification::centred },
        { { 120, 20, 80, 24 }, "-12.5", "dBTP", juce::Justification::centred },
        { { 220, 20, 44, 24 }, "-120.0", "dB", juce::Justification::centred },
        { { 20, 64, 120, 22 }, "Transparent", "", juce::Justification::left },
        { { 160, 64, 60, 22 }, "4x", "", juce::Justification::centred },
    };
    for (auto finish : { Finish::purple, Finish::black })
    {
        // Moves the black set 90 down. The purple glasses span 20 to 86, so the black ones span
        // 110 to 176 and still fit the sheet's height of 180.
        const auto dy = finish == Finish::purple ? 0.0f : 90.0f;
        for (const auto& glass : glasses)
        {
            const auto r = glass.r.translated (0, dy);
            paintGlass (g, r, finish);
            paintGlassText (g, r, glass.value, 13.5f, glass.unit, 1.0f, glass.justification, colours::pearlBright);
        }
    }
}

// The last argument is 0 for most legends and set only for "True Peak" and the long one, so the
// sheet shows the painter both with and without it.
void legendSheet (juce::Graphics& g)
{
    paintLegend (g, "Ceiling", 60, 30, 11.5f, 0.92f, 0);
    paintLegend (g, "Lookahead", 170, 30, 11.5f, 0.92f, 0);
    paintLegend (g, "True Peak", 280, 30, 11.5f, 0.92f, 65.6f);
    paintLegend (g, "A very long legend", 100, 70, 11.5f, 0.92f, 80);
    paintLegend (g, "L", 230, 70, 9, 0.7f, 0);
    paintLegend (g, "R", 250, 70, 9, 0.7f, 0);
}

void knobSheet (juce::Graphics& g)
{
    // The first value lies below the 0 to 1 span of the others, so the sheet also shows a negative
    // one. The six knobs are 70 apart, with centres from 45 to 395 on a sheet 440 wide.
    const float values[] = { -0.5f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
    for (int i = 0; i < 6; ++i)
        paintPearlKnob (g, { 45.0f + 70.0f * (float) i, 50.0f }, 20.0f, values[i], true, i == 3 ? 1.0f : 0.0f);
    paintPearlKnob (g, { 60.0f, 130.0f }, 32.0f, 0.62f, true, 0.0f);
    paintPearlKnob (g, { 160.0f, 130.0f }, 12.0f, 0.3f, false, 0.0f);
    paintPearlKnob (g, { 240.0f, 130.0f }, 10.3f, 0.8f, true, 0.0f);
}

void keySheet (juce::Graphics& g)
{
    // The stroke runs from 5 to 19 at height 12, so it is centred on (12, 12). The four keys below
    // combine the flag, off and on, with a last argument of 0 and 1; the fourth is also larger.
    juce::Path minus;
    minus.startNewSubPath (5, 12);
    minus.lineTo (19, 12);
    paintPearlKey (g, { 20, 20, 28, 28 }, plusIcon(), false, 0.0f);
    paintPearlKey (g, { 70, 20, 28, 28 }, plusIcon(), true, 0.0f);
    paintPearlKey (g, { 120, 20, 28, 28 }, minus, false, 1.0f);
    paintPearlKey (g, { 170, 16, 36, 36 }, minus, true, 1.0f);
}

// The same three lamps twice, at 3.5 and at 6, so the small and large renderings can be compared
// side by side.
void lampSheet (juce::Graphics& g)
{
    paintLed (g, { 30, 30 }, true, 3.5f);
    paintLed (g, { 70, 30 }, false, 3.5f);
    paintClipLed (g, { 110, 30 }, 3.5f);
    paintLed (g, { 160, 30 }, true, 6.0f);
    paintLed (g, { 200, 30 }, false, 6.0f);
    paintClipLed (g, { 240, 30 }, 6.0f);
}

void nacreSheet (juce::Graphics& g)
{
    // The gradient is built from the same rectangle that is then filled; the two must be changed
    // together or the colours would no longer line up with the shape. The second patch differs
    // only in its last argument, 0.5 instead of 1.
    g.setGradientFill (nacre ({ 20, 20, 120, 60 }, 1.0f));
    g.fillRoundedRectangle ({ 20, 20, 120, 60 }, 6);
    g.setGradientFill (nacre ({ 160, 20, 120, 60 }, 0.5f));
    g.fillRoundedRectangle ({ 160, 20, 120, 60 }, 6);
}

// Both shapes appear with the flag off and on, then once each with a label and a non-zero last
// argument.
void handleSheet (juce::Graphics& g)
{
    paintHandle (g, { 30, 30 }, Handle::circle, 7, false, {}, 0);
    paintHandle (g, { 70, 30 }, Handle::circle, 7, true, {}, 0);
    paintHandle (g, { 110, 30 }, Handle::diamond, 6.5f, false, {}, 0);
    paintHandle (g, { 150, 30 }, Handle::diamond, 6.5f, true, {}, 0);
    paintHandle (g, { 190, 30 }, Handle::diamond, 6.5f, false, "A", 7);
    paintHandle (g, { 230, 30 }, Handle::circle, 7, false, "2", 9);
}

void screenSheet (juce::Graphics& g)
{
    paintScreenText (g, withMinus ("-12.5 dB"), { 20, 10, 120, 18 }, 0.9f, 12, juce::Justification::left,
                     velto::SemiBold);
    paintScreenText (g, "GAIN REDUCTION", { 160, 10, 160, 18 }, 0.55f, 10, juce::Justification::right, velto::Bold);
    paintDottedLine (g, { 20, 40, 320, 40 }, 0.5f);
    paintDashedRule (g, { 20, 52, 320, 52 }, 0.6f, 6, 4);
    // The same rule as above with its last two arguments at zero, so that this edge case is in the
    // picture as well.
    paintDashedRule (g, { 20, 62, 320, 62 }, 0.6f, 0, 0);

    juce::Path trace;
    // A damped sine sampled every 4 units from (20, 110). At x = 52 the sine is about 1 and the
    // decay about 0.81, so the point lies some 24 above the base line; by x = 300 the decay is
    // down to 0.3.
    for (int x = 0; x <= 300; x += 4)
    {
        const juce::Point<float> p (20.0f + (float) x,
                                    110.0f - 30.0f * std::sin ((float) x * 0.03f) * std::exp (-(float) x * 0.004f));
        // A JUCE path that begins with lineTo starts from (0, 0), so the first point has to open
        // the sub-path itself.
        if (x == 0)
            trace.startNewSubPath (p);
        else
            trace.lineTo (p);
    }
    // The fill goes first so that the stroke lies on top of it and keeps its full brightness.
    fillUnderTrace (g, trace, 150, 0.25f);
    strokeTrace (g, trace, 1.6f);
    paintScreenEdge (g, 330, 0, 160);
}

void badgeSheet (juce::Graphics& g)
{
    // The second badge has no unit, so the layout with and without one can be compared.
    paintReadoutBadge (g, { 20, 20, 180, 46 }, "Integrated", withMinus ("-14.2"), "LU");
    paintReadoutBadge (g, { 220, 20, 140, 46 }, "TP", withMinus ("-1.0"), "");
    paintReadoutBadge (g, { 20, 80, 190, 46 }, "Short term", withMinus ("-23.4"), "dB");
}

void ornamentSheet (juce::Graphics& g)
{
    // Sets the colour for the fills and the stroke below; paintScales is handed its own. The cloud
    // takes no position, so it is moved by a transform, while the claws, the curl and the
    // lightning are given theirs.
    g.setColour (colours::pearl.withAlpha (0.85f));
    g.fillPath (cloud(), juce::AffineTransform::translation (80, 50));
    g.fillPath (claw ({ 170, 50 }, 1, 2));
    g.fillPath (claw ({ 230, 50 }, -1, 2));
    g.fillPath (curl ({ 290, 50 }, 20));
    g.strokePath (lightning ({ 20, 110 }, { 340, 110 }, 8), juce::PathStrokeType (1.5f));
    paintScales (g, { 20, 130, 320, 50 }, colours::pearl.withAlpha (0.3f), 14);
}

void rangeSwitchSheet (juce::Graphics& g)
{
    const float ranges[] = { 6, 12, 24, 48 };
    for (int i = 0; i < 4; ++i)
    {
        // A new switch for each range, so the hover given to the second one does not carry over.
        // The lambda copies the range, and it must be set before painting so that the control has
        // a value to show.
        GrRangeSwitch control;
        const auto range = ranges[i];
        control.getRange = [range] { return range; };
        control.setBounds (20 + 56 * i, 20, 38, 22);
        if (i == 1)
            control.mouseEnter (pointerAt (control));
        // The control has no parent to place it, so its position is applied by hand and undone at
        // the end of each pass. The switches start at 20, 76, 132 and 188, and the last ends at
        // 226 of 260.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (control.getPosition());
        control.paint (g);
    }
}
} // namespace

// The theme is applied before anything is painted and stays on onyx after the return, so a caller
// that wants another skin next has to apply it.
bool writeOnyxGallery (const juce::File& folder)
{
    velto::Theme::apply (velto::Skin::onyx, {});
    bool ok = true;

    for (auto finish : { Finish::purple, Finish::black })
        for (const float scale : { 2.0f, 3.0f })
        {
            ok = writePlate (folder, "limiter", { 536, 133 }, 23, finish, scale) && ok;
            ok = writePlate (folder, "output-strip", { 76, 496 }, 37, finish, scale) && ok;
        }

    // Sizes are logical. Each painter draws at fixed coordinates, so moving or adding items in one
    // may require a larger size here, or they would be cut off at the edge.
    const struct
    {
        const char* name;
        int width, height;
        Painter paint;
    } sheets[] = {
        { "glass", 300, 180, glassSheet },
        { "legends", 340, 90, legendSheet },
        { "pearl-knobs", 440, 180, knobSheet },
        { "pearl-keys", 230, 70, keySheet },
        { "lamps", 270, 60, lampSheet },
        { "nacre", 300, 100, nacreSheet },
        { "handles", 260, 60, handleSheet },
        { "screen", 340, 160, screenSheet },
        { "badges", 380, 140, badgeSheet },
        { "ornaments", 360, 190, ornamentSheet },
        { "range-switch", 260, 60, rangeSwitchSheet },
    };
    // Each of the eleven sheets is written at two scales, which makes 22 pictures besides the
    // eight plates.
    for (const auto& sheet : sheets)
        ok = writeSheet (folder, sheet.name, sheet.width, sheet.height, sheet.paint) && ok;

    return ok;
}

// An existing file is deleted first because a JUCE output stream would otherwise append to it. The
// path is printed even when opening or encoding fails; only the return value tells the two cases
// apart.
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    const auto ok = out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    std::cout << file.getFullPathName() << "\n";
    return ok;
}
