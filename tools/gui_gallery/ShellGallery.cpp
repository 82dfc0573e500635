// The editor shell as a user sees it: an editor with an empty body in each skin, plain with an
// edited preset, with a help too long for the footer risen in its panel, with the preset browser
// open, searching, and with the save prompts.

#include "ShellGallery.h"

#include "OnyxGallery.h"

#include "velto/gui/shell/PresetBrowser.h"
#include "velto/gui/shell/VeltoEditor.h"
#include "velto/plugin/Params.h"

#include <iostream>

namespace
{
using namespace velto;

const Accent galleryAccent { juce::Colour (0xFFFF9A3C), juce::Colour (0xFFFF3D6E), juce::Colour (0xFFC8701A),
                             juce::Colour (0xFFE4B09A) };

// A processor with one gain parameter and audio callbacks that do no processing. It gives the
// shell real presets, a real parameter and a match reading to show.
class GalleryProduct : public VeltoProcessor
{
public:
    GalleryProduct() : VeltoProcessor (makeLayout(), "Tamrick", makePresets()) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (params::decibels ("gain", "Gain", -12.0f, 30.0f, 0.0f, 0.0f));
        return layout;
    }

    static std::vector<FactoryPreset> makePresets()
    {
        // The first entry is the one writeShellGallery loads by index 0, so moving it changes the
        // preset named in the pictures. The long name shows how the shell copes with text that is
        // hard to fit.
        return { { "Transparent Master", "Mastering", { { "gain", 2.0f } }, "" },
                 { "Streaming -14 LUFS", "Mastering", { { "gain", 4.0f } }, "" },
                 { "Punchy Drum Bus", "Mixing", { { "gain", 6.0f } }, "" },
                 { "Loud and Proud with a rather long name", "Mixing", { { "gain", 9.0f } }, "" },
                 { "Safe Broadcast", "Broadcast", { { "gain", 1.0f } }, "" } };
    }

    /** Shows a Match reading without running audio. */
    void publishMatchGain (float db) { mutableLoudnessMatch().publishedGainDb = db; }

    // The gallery builds its editors directly on the stack, so the processor has none to hand out.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void prepareEffect (double, int) override { setEffectLatency (0); }
    void processEffect (juce::AudioBuffer<float>&, const juce::AudioBuffer<float>*) override {}
};

class GalleryEditor : public VeltoEditor
{
public:
    explicit GalleryEditor (VeltoProcessor& p) : VeltoEditor (p, "Tamrick", galleryAccent, 820, 600)
    {
        // The help text hangs on the component as a property under the footer's key, and the
        // gallery later hands the footer a mouse event that names this component.
        spot.getProperties().set (
            FooterBar::helpProperty,
            "Release: how fast gain reduction recovers after a peak. Shorter settings sound louder but may distort "
            "the low end; longer ones keep the mix calm and open. All the way down, the release follows the "
            "programme by itself: quick after short peaks, slower under sustained limiting");
        content.addAndMakeVisible (spot);
        // Comes last, once spot is in content. The base constructor could not have reached this
        // class's layoutBody, since virtual calls made there do not go to derived overrides.
        finishSetup();
    }

    // spot is a member, so it is destroyed before the base class is; it leaves content while both
    // are still whole.
    ~GalleryEditor() override { content.removeChildComponent (&spot); }

    void layoutBody (juce::Rectangle<int> body) override
    {
        // The top is 130 above the body's bottom and the height is 110, which leaves a gap of 20
        // below.
        spot.setBounds (body.getX() + 300, body.getBottom() - 130, 70, 110);
    }

    HeaderBar& getHeader() { return header; }

    /** Where a control with a long help would be. */
    juce::Component spot;
};

const char* skinName (Skin skin)
{
    return skin == Skin::instrument ? "instrument" : (skin == Skin::dark ? "dark" : "onyx");
}
} // namespace

bool writeShellGallery (const juce::File& folder)
{
    bool ok = true;

    for (auto skin : { Skin::instrument, Skin::dark, Skin::onyx })
    {
        // Set before the product and its editors exist, so that they are built under this skin.
        Theme::lockedSkin() = skin;
        GalleryProduct product;
        // The order makes the preset look edited: it is loaded first, then gain is moved away from
        // it. The other way round, loading would overwrite the change. The 0.6 is a normalised
        // position, not decibels.
        product.presetManager().load (0);
        product.apvts().getParameter ("gain")->setValueNotifyingHost (0.6f);
        product.setLevelMatchEnabled (true);
        product.publishMatchGain (-1.3f);

        for (float scale : { 1.0f, 2.0f })
        {
            // A new editor for each scale, so no open panel or search carries over. It ends before
            // the product it refers to, which lives for the whole skin.
            GalleryEditor editor (product);
            // No message loop runs in this function, so the readouts are brought up to date by
            // hand before the first picture.
            editor.updateMatchReadout();
            editor.getHeader().refresh();
            editor.bypassChip.setOn (true);

            const auto name = juce::String ("shell-") + skinName (skin) + "-x" + juce::String ((int) scale);
            // The write stands before "&& ok", so an earlier failure does not skip the later
            // pictures.
            ok = writePng (editor.createComponentSnapshot (editor.getLocalBounds(), true, scale),
                           folder.getChildFile (name + ".png"))
                && ok;

            const auto now = juce::Time::getCurrentTime();
            // A made-up event with spot as both its component and its originator, so the footer
            // can be hovered without a real pointer.
            const juce::MouseEvent overSpot (juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                             &editor.spot, &editor.spot, now, {}, now, 0, false);
            editor.footer.mouseEnter (overSpot);
            ok = writePng (editor.createComponentSnapshot (editor.getLocalBounds(), true, scale),
                           folder.getChildFile (name + "-long-help.png"))
                && ok;
            // Ends the hover before the browser pictures are taken.
            editor.footer.mouseExit (overSpot);

            editor.getHeader().showPresetBrowser ({});
            if (auto* browser = editor.getHeader().getBrowser())
                browser->moveHighlight (1);
            ok = writePng (editor.createComponentSnapshot (editor.getLocalBounds(), true, scale),
                           folder.getChildFile (name + "-browser.png"))
                && ok;

            if (auto* browser = editor.getHeader().getBrowser())
            {
                // Of the preset names above only "Transparent Master" contains the query, while
                // the "Mastering" category contains it too.
                browser->setQuery ("master");
                browser->rebuild();
            }
            ok = writePng (editor.createComponentSnapshot (editor.getLocalBounds(), true, scale),
                           folder.getChildFile (name + "-search.png"))
                && ok;

            // The save prompt over the editor, and the question before another preset is replaced;
            // JUCE builds alert windows only where there is a display.
            editor.getHeader().showPresetBrowser ({});

            // Skips the two prompt pictures without touching ok, so a run without a display can
            // still succeed. It then writes 4 pictures per skin and scale, 24 in all, instead of
            // 36.
            if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
                continue;

            editor.getHeader().showSaveDialog();
            ok = writePng (editor.createComponentSnapshot (editor.getLocalBounds(), true, scale),
                           folder.getChildFile (name + "-save.png"))
                && ok;
            editor.getHeader().showQuestion (
                "Replace preset", "A user preset named \"Streaming\" already exists. Replace it?", "Replace", {});
            ok = writePng (editor.createComponentSnapshot (editor.getLocalBounds(), true, scale),
                           folder.getChildFile (name + "-replace.png"))
                && ok;
        }
    }

    // Releases the lock, so galleries that run afterwards are not held to onyx.
    Theme::lockedSkin().reset();
    return ok;
}
