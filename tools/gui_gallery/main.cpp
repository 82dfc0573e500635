// Writes pictures of the GUI toolkit in each skin: a popup menu, tooltips, buttons and text
// fields, a sheet of the font roles, fitted text and icons, every meter and analyzer fed with
// live signals, and the choice controls and pearl keys (at scale 2, and at scale 1 as "-1x"). An artefact to look at,
// not a reference any test compares against. Usage: velto-gui-gallery OUTPUT_FOLDER

#include "ChoiceSheet.h"
#include "ControlsGallery.h"
#include "DisplaySheet.h"
#include "LimiterGallery.h"
#include "OnyxGallery.h"
#include "ShellGallery.h"

#include "velto/gui/toolkit/Draw.h"
#include "velto/gui/toolkit/Icons.h"
#include "velto/gui/toolkit/LookAndFeel.h"
#include "velto/gui/toolkit/Text.h"
#include "velto/gui/toolkit/Theme.h"

#include <iostream>

namespace
{
using velto::Theme;

// Sheets are drawn at this scale, and the display and choice sheets are written at it without a
// suffix.
constexpr float renderScale = 2.0f;

const velto::Accent sampleAccent { juce::Colour (0xFFFF9A3C), juce::Colour (0xFFFF3D6E), juce::Colour (0xFFC8701A),
                                   juce::Colour (0xFFE4B09A) };

// The text starts the file names. The switch has no default, so a compiler can warn when a new
// skin is missing here.
const char* skinName (velto::Skin skin)
{
    switch (skin)
    {
    case velto::Skin::instrument:
        return "instrument";
    case velto::Skin::dark:
        return "dark";
    case velto::Skin::onyx:
        return "onyx";
    }
    return "unknown";
}

/** An image at the render scale whose Graphics draws in logical pixels. */
struct Sheet
{
    // The image is sized in real pixels and the transform then scales all later drawing, so
    // callers keep to logical sizes: a 700 by 320 sheet has 1400 by 640 pixels.
    Sheet (int width, int height, juce::Colour background)
        : image (juce::Image::ARGB, (int) (width * renderScale), (int) (height * renderScale), true), g (image)
    {
        g.fillAll (background);
        g.addTransform (juce::AffineTransform::scale (renderScale));
    }

    bool write (const juce::File& file) const { return writePng (image, file); }

    // Must stay declared before g: members are built in declaration order, and g is constructed on
    // this image.
    juce::Image image;
    juce::Graphics g;
};

// One row of the sample menu. The defaults describe a plain active item, so a row lists only what
// differs, in the order of the fields: { item, "Delete", false, true } is inactive but
// highlighted.
struct MenuRow
{
    enum Kind
    {
        header,
        item,
        separator
    } kind;
    const char* text;
    bool active = true, highlighted = false, ticked = false, subMenu = false;
    const char* shortcut = "";
};

// Goes over the rows twice, since the background needs the full height before any row is drawn.
// Both passes must use the same heights, 24 for a header and the look-and-feel's ideal height for
// the others, or the rows and the background no longer match.
void drawMenu (velto::LookAndFeel& lnf, juce::Graphics& g, juce::Point<int> origin)
{
    const MenuRow rows[] = {
        { MenuRow::header, "Preset" },
        { MenuRow::item, "Save as default", true, false, false, false, "Ctrl+D" },
        { MenuRow::item, "Rename", true, true },
        { MenuRow::item, "Delete", false, true },
        { MenuRow::separator, "" },
        { MenuRow::header, "Skin" },
        { MenuRow::item, "Instrument", true, false, true },
        { MenuRow::item, "Dark" },
        { MenuRow::item, "Interface scale", true, false, false, true, "Ctrl+S" },
        { MenuRow::item, "A menu entry much too long to show in full at this width", false, false, true },
    };

    const int border = lnf.getPopupMenuBorderSize();
    // Fixed, so the ideal widths asked for below are ignored and the overlong entry has to be
    // fitted into the row.
    const int width = 260;
    int height = 2 * border;
    for (const auto& row : rows)
    {
        int w = 0, h = 0;
        lnf.getIdealPopupMenuItemSize (row.text, row.kind == MenuRow::separator, -1, w, h);
        height += row.kind == MenuRow::header ? 24 : h;
    }

    // Restores the origin on return, so the next drawing on the sheet starts from the sheet's own
    // corner.
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (origin);
    lnf.drawPopupMenuBackground (g, width, height);

    // Starting one border down leaves the other border below the last row, as the height counted
    // both.
    int y = border;
    for (const auto& row : rows)
    {
        int w = 0, h = 0;
        lnf.getIdealPopupMenuItemSize (row.text, row.kind == MenuRow::separator, -1, w, h);
        if (row.kind == MenuRow::header)
        {
            lnf.drawPopupMenuSectionHeader (g, { 0, y, width, 24 }, row.text);
            y += 24;
            continue;
        }
        lnf.drawPopupMenuItem (g, { 0, y, width, h }, row.kind == MenuRow::separator, row.active, row.highlighted,
                               row.ticked, row.subMenu, row.text, row.shortcut, nullptr, nullptr);
        y += h;
    }
}

void drawTooltips (velto::LookAndFeel& lnf, juce::Graphics& g, juce::Point<int> origin)
{
    int y = origin.y;
    for (const char* tip :
         { "Ceiling", "Output ceiling in dBTP: the output never passes it, inter-sample peaks included" })
    {
        // The position and the 1000 by 1000 area are only there to get a size; the width and
        // height are all that is used of the result.
        const auto bounds = lnf.getTooltipBounds (tip, { 0, 0 }, { 0, 0, 1000, 1000 });
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin ({ origin.x, y });
        lnf.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
        // The next tip starts 12 below this one, however many lines this one took.
        y += bounds.getHeight() + 12;
    }
}

void drawControls (velto::LookAndFeel& lnf, juce::Graphics& g, juce::Point<int> origin)
{
    const auto& t = Theme::get();
    int x = origin.x;
    // The hover and pressed states are passed to the look-and-feel as flags, so the buttons need
    // neither a window nor a pointer.
    for (auto [label, highlighted, down] : { std::tuple { "Normal", false, false }, std::tuple { "Hover", true, false },
                                             std::tuple { "Pressed", true, true } })
    {
        juce::TextButton button (label);
        button.setSize (90, 28);
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin ({ x, origin.y });
        lnf.drawButtonBackground (g, button, {}, highlighted, down);
        g.setColour (t.text);
        g.setFont (lnf.getTextButtonFont (button, 28));
        // The label is drawn here, apart from the background, and sits 2 lower when pressed. Its
        // box is 24 high in a 28 high button.
        velto::text::drawText (g, label, juce::Rectangle<int> (0, down ? 2 : 0, 90, 24), juce::Justification::centred,
                               true);
        // The button width of 90 and a gap of 14.
        x += 104;
    }

    juce::TextEditor editor;
    editor.setSize (200, 28);
    // Unlike the one in the loop, this state lasts to the end of the function, so the origins set
    // below add up.
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin ({ origin.x, origin.y + 44 });
    lnf.fillTextEditorBackground (g, 200, 28, editor);
    lnf.drawTextEditorOutline (g, 200, 28, editor);
    g.setColour (t.text);
    g.setFont (Theme::font (13, velto::Regular));
    velto::text::drawText (g, "Preset name", juce::Rectangle<int> (8, 0, 184, 28), juce::Justification::centredLeft,
                           true);

    // Relative to the text field, not the sheet: with the origin (300, 120) that main passes, the
    // field is at (300, 164) and the resizer at (520, 164), 20 past the field's right edge.
    g.setOrigin ({ 220, 0 });
    lnf.drawCornerResizer (g, 28, 28, false, false);
    velto::draw::focusRing (g, { 60, 4, 60, 20 }, 4);
}

void drawTextSample (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto& t = Theme::get();
    int y = area.getY();

    // Each text names the font call beside it, so a caption and its font must be changed together.
    const std::pair<const char*, juce::Font> roles[] = {
        { "font 13 Regular", Theme::font (13, velto::Regular) },
        { "font 13 SemiBold", Theme::font (13, velto::SemiBold) },
        { "condensed 13 Bold", Theme::condensed (13, velto::Bold) },
        { "numeric 12 -14.2 LUFS 0123456789", Theme::numeric (12, velto::Medium) },
        { "label 10", Theme::label (10) },
        { "display 26 / 700", Theme::display (26, 700) },
        { "mono 11 0123456789", Theme::mono (11, false) },
        { "screenLabel 9", Theme::screenLabel (9) },
        { "pixel 9", Theme::pixel (9) },
        { "hand 28 Nubray", Theme::hand (28, true) },
    };

    for (const auto& [text, font] : roles)
    {
        g.setFont (font);
        g.setColour (t.text);
        // The row height follows the font, rounded up and with 4 to spare, so large and small
        // roles stack without overlapping.
        const auto h = (int) std::ceil (font.getHeight()) + 4;
        velto::text::drawText (g, velto::printCase (text), juce::Rectangle<int> (area.getX(), y, area.getWidth(), h),
                               juce::Justification::centredLeft, true);
        y += h;
    }

    // Fitting: the same caption in narrowing boxes (tracking dropped, then shrunk, then cut).
    y += 8;
    g.setFont (Theme::label (12).withExtraKerningFactor (0.04f));
    // The text and font stay the same while the box shrinks, so the differences between the rows
    // come from the fitting alone.
    for (int width : { 260, 200, 170, 120, 70 })
    {
        const juce::Rectangle<int> box (area.getX(), y, width, 22);
        g.setColour (t.hairline);
        g.drawRect (box);
        g.setColour (t.textDim);
        velto::text::drawText (g, "Short-term loudness history", box, juce::Justification::centredLeft, true);
        y += 26;
    }

    // Icons and the product badge.
    y += 8;
    int x = area.getX();
    // The 14 icons at a step of 32 take 448. From the area's left edge at 20 the badge then starts
    // at 468 and ends at 500, exactly the right edge, so one more icon would push it out of the
    // area.
    for (auto icon : { velto::icons::chevronLeft(), velto::icons::chevronRight(), velto::icons::chevronDown(),
                       velto::icons::undo(), velto::icons::redo(), velto::icons::headphones(), velto::icons::cross(),
                       velto::icons::save(), velto::icons::settings(), velto::icons::power(), velto::icons::copy(),
                       velto::icons::logoMark(), velto::icons::brandMark(), velto::icons::product ("Tamrick") })
    {
        velto::icons::draw (g, icon, juce::Rectangle<float> ((float) x, (float) y, 24, 24), t.text, 1.7f);
        x += 32;
    }
    // Raised by 4 because it is 32 high beside icons of 24, which puts both on the same centre
    // line.
    velto::icons::drawBadge (g, "tamrick", juce::Rectangle<float> ((float) x, (float) y - 4, 32, 32), t.control,
                             t.accent.primary);
}
} // namespace

// Returns 2 for wrong usage, 1 when the folder cannot be made or a picture fails, and 0 when all
// were written.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: velto-gui-gallery OUTPUT_FOLDER\n";
        return 2;
    }

    // As a standalone application JUCE installs its X error handlers, so that a window on a bare
    // Xvfb (no window manager) does not end the process; the focused row needs one.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    // Lives until main returns, so all fonts, images and components below are used while JUCE is
    // up. createInstance has to be set before it, as JUCE looks at it while starting.
    juce::ScopedJuceInitialiser_GUI juce;
    // An absolute path is taken as it is, a relative one from the working directory.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // A folder that already exists counts as success.
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    bool ok = true;
    for (auto skin : { velto::Skin::instrument, velto::Skin::dark, velto::Skin::onyx })
    {
        // Has to come before the drawing: the sheets take their colours and fonts from the current
        // theme, and no skin is passed to them.
        Theme::apply (skin, sampleAccent);
        velto::LookAndFeel lnf;
        const auto& t = Theme::get();

        Sheet menus (700, 320, t.window);
        drawMenu (lnf, menus.g, { 20, 20 });
        drawTooltips (lnf, menus.g, { 300, 20 });
        drawControls (lnf, menus.g, { 300, 120 });

        // The margins of 20 on each side leave the 480 by 520 area passed below.
        Sheet text (520, 560, t.panel);
        drawTextSample (text.g, { 20, 20, 480, 520 });

        // Pairs of pointers, so the sheets themselves are not copied into the list.
        for (auto [sheet, name] : { std::pair { &menus, "menus" }, std::pair { &text, "text" } })
        {
            const auto file = folder.getChildFile (juce::String (skinName (skin)) + "-" + name + ".png");
            // Writes first and combines afterwards, so one failure does not stop the rest but
            // still reaches the exit code.
            ok = sheet->write (file) && ok;
            std::cout << file.getFullPathName() << "\n";
        }

        // Gives names such as "dark-displays.png" at scale 2 and "dark-displays-1x.png" at scale
        // 1.
        for (auto [scale, suffix] : { std::pair { renderScale, "" }, std::pair { 1.0f, "-1x" } })
        {
            const auto file = folder.getChildFile (juce::String (skinName (skin)) + "-displays" + suffix + ".png");
            ok = writePng (renderDisplaySheet (scale), file) && ok;
            std::cout << file.getFullPathName() << "\n";

            const auto choices = folder.getChildFile (juce::String (skinName (skin)) + "-choices" + suffix + ".png");
            ok = writePng (renderChoiceSheet (scale), choices) && ok;
            std::cout << choices.getFullPathName() << "\n";
        }
    }

    // Each gallery runs even if an earlier one failed. They start with onyx applied, the last skin
    // of the loop, and writeShellGallery sets its own skins.
    ok = writeOnyxGallery (folder) && ok;
    ok = writeControlsGallery (folder) && ok;
    ok = writeShellGallery (folder) && ok;
    ok = writeLimiterGallery (folder) && ok;
    return ok ? 0 : 1;
}
