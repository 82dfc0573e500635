// The controls in each skin: knobs, chips, icon buttons, the onyx dropdown and segment switches
// in their normal, hovered, disabled and focused states, and the onyx output strip with levels.
// Focus can only be shown when a display is present (run the gallery under xvfb-run).

#include "ControlsGallery.h"

#include "velto/gui/controls/AutoReleaseLink.h"
#include "velto/gui/controls/IconButton.h"
#include "velto/gui/controls/Knob.h"
#include "velto/gui/controls/ToggleChip.h"
#include "velto/gui/controls/onyx/ChoiceAttachment.h"
#include "velto/gui/controls/onyx/OutputStrip.h"
#include "velto/gui/controls/onyx/SwitchAttachment.h"
#include "velto/gui/onyx/PlateRenderer.h"
#include "velto/gui/toolkit/Icons.h"
#include "velto/gui/toolkit/LookAndFeel.h"
#include "velto/gui/toolkit/Text.h"
#include "velto/gui/toolkit/Theme.h"
#include "velto/plugin/Params.h"
#include "velto/plugin/VeltoProcessor.h"

#include <iostream>

// The position is local to the component, so a control of 86 by 110 gets a point near (43, 55)
// wherever it sits. Set the bounds before calling this, because the centre is read from them.
juce::MouseEvent pointerAt (juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    const auto p = c.getLocalBounds().getCentre().toFloat();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c,
                             &c, now, p, now, 1, false);
}

namespace
{
using velto::Theme;

// Exists only to give the controls real parameters and an undo manager. It processes no audio,
// reports no latency and has no editor of its own.
class SampleProduct : public velto::VeltoProcessor
{
public:
    SampleProduct() : velto::VeltoProcessor (layout(), "Gallery", {}) {}

    // Static because the constructor passes its result to the base class, before this object
    // exists. The identifiers here are the ones Controls looks up, so a rename must be made in
    // both places.
    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        l.add (velto::params::decibels ("gain", "Gain", -12.0f, 30.0f, 4.5f, 0.0f));
        l.add (velto::params::decibels ("ceiling", "Ceiling", -12.0f, 0.0f, -1.0f, 0.0f));
        l.add (velto::params::timeMs ("release", "Release", 1.0f, 1000.0f, 80.0f));
        l.add (velto::params::fixedToggle ("autoRelease", "Auto Release", false));
        l.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "delta", 1 }, "Delta", true));
        l.add (std::make_unique<juce::AudioParameterChoice> (
            juce::ParameterID { "style", 1 }, "Style", juce::StringArray { "Transparent", "Punchy", "Loud", "Safe" },
            1));
        l.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "dither", 1 }, "Dither",
                                                             juce::StringArray { "Off", "24-bit", "16-bit" }, 1));
        return l;
    }

    // Dereferences the lookup without a check: the id must be one that layout() adds.
    juce::RangedAudioParameter& param (const char* id) { return *apvts().getParameter (id); }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void prepareEffect (double, int) override { setEffectLatency (0); }
    void processEffect (juce::AudioBuffer<float>&, const juce::AudioBuffer<float>*) override {}
};

enum class State
{
    normal,
    hovered,
    disabled,
    focused
};

const char* stateName (State s)
{
    switch (s)
    {
    case State::normal:
        return "Normal";
    case State::hovered:
        return "Hovered";
    case State::disabled:
        return "Disabled";
    case State::focused:
        return "Focused";
    }
    // The switch covers all four states, so this is reached only by a value outside the enum.
    return "";
}

/** Every control once, bound to the sample product's parameters. */
struct Controls
{
    // The reference casts need "autoRelease" to be a bool parameter and "style" a choice
    // parameter; with another type they throw std::bad_cast. "Gain" feeds two knobs and "delta"
    // both a chip and a switch, so each of those pairs shows the same value.
    explicit Controls (SampleProduct& p)
        : gain (p.param ("gain"), &p.undoManager(), "Gain", velto::Knob::Style::unipolar),
          ceiling (p.param ("ceiling"), &p.undoManager(), "Ceiling", velto::Knob::Style::bipolar),
          release (p.param ("release"), &p.undoManager(), "Release", velto::Knob::Style::unipolar),
          bare (p.param ("gain"), &p.undoManager(), "Gain", velto::Knob::Style::unipolar),
          link (release, p.param ("release"), dynamic_cast<juce::AudioParameterBool&> (p.param ("autoRelease")),
                &p.undoManager()),
          chipOff ("Bypass", nullptr, nullptr), chipOn ("Delta", &p.param ("delta"), &p.undoManager()),
          undo (velto::icons::undo(), "Undo: the last change"), redo (velto::icons::redo(), "Redo"),
          segments ({ "OFF", "24-BIT", "16-BIT" }, "Dither"), single ({ "AUTO" }, "Auto"),
          offOn ({ "OFF", "ON" }, "Delta"),
          styleAttachment (dropdown, dynamic_cast<juce::AudioParameterChoice&> (p.param ("style")), &p.undoManager(),
                           {}),
          switchAttachment (offOn, p.param ("delta"), &p.undoManager())
    {
        // The skin is read once here, so the theme has to be applied before a Controls is built.
        const bool onyx = Theme::get().skin == velto::Skin::onyx;
        bare.bare = true;
        chipOn.showIcon = true;
        chipOn.icon = velto::icons::headphones();
        redo.setToggled (true);
        segments.setIndex (1);
        single.setIndex (0);
        p.param ("release").setValueNotifyingHost (0.0f); // automatic release: the knob reads "Auto"

        place (gain, { 0, 0, 86, 110 });
        place (ceiling, { 90, 0, 86, 110 });
        place (release, { 180, 0, 86, 110 });
        // The onyx-only controls are constructed in every skin but placed only in this one.
        // Unplaced controls never enter the list, so they are neither settled nor painted.
        if (onyx)
            place (bare, { 272, 44, 62, 22 });
        place (chipOff, { 350, 8, chipOff.getIdealWidth(), 26 });
        place (chipOn, { 350, 44, chipOn.getIdealWidth(), 26 });
        place (undo, { 350, 80, 28, 28 });
        place (redo, { 384, 80, 28, 28 });
        if (onyx)
        {
            place (dropdown, { 470, 8, 140, 26 });
            place (segments, { 470, 44, 160, 24 });
            place (single, { 470, 80, 60, 24 });
            place (offOn, { 540, 80, 76, 24 });
        }
    }

    // Bounds are relative to the row, not the sheet. The list holds plain pointers to members of
    // this same object, so it is valid only while the object stays alive and in place, and its
    // order is the order of painting.
    void place (juce::Component& c, juce::Rectangle<int> bounds)
    {
        c.setBounds (bounds);
        all.push_back (&c);
    }

    // Members are initialised in the order they are declared and destroyed in reverse. The knobs
    // must therefore come before the link, and the dropdown and switches before their attachments,
    // so that each helper is built after the control it uses and goes away before it.
    velto::Knob gain, ceiling, release, bare;
    velto::AutoReleaseLink link;
    velto::ToggleChip chipOff, chipOn;
    velto::IconButton undo, redo;
    velto::onyx::GlassDropdown dropdown;
    velto::onyx::SegmentSwitch segments, single, offOn;
    velto::onyx::ChoiceAttachment styleAttachment;
    velto::onyx::SwitchAttachment switchAttachment;
    std::vector<juce::Component*> all;
};

/** Brings a control into a state and lets its animations settle. */
void settle (juce::Component& c, State state, juce::Component* window)
{
    // Only one of these branches runs for a control, and State::normal takes none of them.
    if (state == State::disabled)
        c.setEnabled (false);
    if (state == State::hovered)
        c.mouseEnter (pointerAt (c));
    // A component can take keyboard focus only while it is showing on screen, so it first becomes
    // a child of the window. Without a window the control is left as in the normal state.
    if (state == State::focused && window != nullptr)
    {
        window->addAndMakeVisible (c);
        c.grabKeyboardFocus();
    }

    // Forty frames, 0.05 seconds apart, run the clock from 1.0 to 2.95, nearly two seconds of
    // animation. Only knobs and toggle chips are stepped; other controls are painted as the state
    // change left them.
    double t = 1.0;
    for (int i = 0; i < 40; ++i, t += 0.05)
    {
        if (auto* k = dynamic_cast<velto::Knob*> (&c))
            k->onFrame (t);
        if (auto* chip = dynamic_cast<velto::ToggleChip*> (&c))
            chip->onFrame (t);
    }
}

void paintRow (juce::Graphics& g, SampleProduct& product, State state, juce::Point<int> origin, juce::Component* window)
{
    // Fresh controls for each row keep a hover, a disabled flag or a half-run animation from
    // leaking into the next one. The product and its parameter values are shared between rows.
    Controls controls (product);
    const auto& theme = Theme::get();

    g.setColour (theme.textDim);
    g.setFont (Theme::font (12.0f, velto::Weight::SemiBold));
    velto::text::drawText (g, stateName (state), juce::Rectangle<int> (origin.x, origin.y, 90, 20),
                           juce::Justification::centredLeft, true);

    for (auto* c : controls.all)
    {
        // Settling and painting happen control by control. Focus belongs to one component at a
        // time, so settling the whole row first would leave only the last control focused in the
        // picture.
        settle (*c, state, window);
        juce::Graphics::ScopedSaveState save (g);
        // The 100 leaves room for the state name. For the ceiling knob in the second row this
        // gives (10, 134) + (100, 0) + (90, 0) = (200, 134).
        g.setOrigin (origin + juce::Point<int> (100, 0) + c->getPosition());
        c->paintEntireComponent (g, false);
    }

    // The window is shared by all rows, so it lets go of this row's controls before they are
    // destroyed.
    if (window != nullptr)
        window->removeAllChildren();
}

/** The output strip with levels fed, its lamps lit and a held reading. */
void paintStrip (juce::Graphics& g, juce::Point<int> origin)
{
    velto::LevelMeterSource source;
    velto::onyx::OutputStrip strip (source, {}, "True Peak");
    strip.setSize (96, 420);

    // One loud sample per channel is enough to set a peak: full scale on the left, -4.2 dB on the
    // right. The eight blocks that follow are quieter, -2.5 and -7 dB, and carry the clock from
    // 1.05 to 1.4 seconds, so the strip shows a current level below its earlier maximum. Each
    // block is pushed before the frame that is to read it.
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    block.setSample (0, 3, 1.0f);
    block.setSample (1, 9, juce::Decibels::decibelsToGain (-4.2f));
    source.push (block);
    strip.onFrame (1.0);
    block.clear();
    block.setSample (0, 3, juce::Decibels::decibelsToGain (-2.5f));
    block.setSample (1, 9, juce::Decibels::decibelsToGain (-7.0f));
    for (int i = 1; i <= 8; ++i)
    {
        source.push (block);
        strip.onFrame (1.0 + 0.05 * i);
    }

    juce::Graphics::ScopedSaveState save (g);
    g.setOrigin (origin);
    strip.paintEntireComponent (g, false);
}
} // namespace

bool writeControlsGallery (const juce::File& folder)
{
    const velto::Accent accent { juce::Colour (0xFFFF9A3C), juce::Colour (0xFFFF3D6E), juce::Colour (0xFFC8701A),
                                 juce::Colour (0xFFE4B09A) };
    // Null when no display is present; the focused row is then painted without focus instead of
    // failing.
    const bool display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    bool ok = true;

    for (auto skin : { velto::Skin::instrument, velto::Skin::dark, velto::Skin::onyx })
    {
        // Comes first in the loop, since the look and feel, the controls and the background are
        // all set up under the current theme.
        Theme::apply (skin, accent);
        velto::LookAndFeel lookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        SampleProduct product;
        const bool onyx = skin == velto::Skin::onyx;
        // Four rows of 124 plus margins make 516. The rows start at 10, 134, 258 and 382, and the
        // onyx sheet is wider to hold the output strip at x = 750.
        const int width = onyx ? 860 : 640, height = 4 * 124 + 20;

        for (const float scale : { 1.0f, 2.0f })
        {
            // Focus needs a window on screen; without a display the focused row shows no mark.
            std::unique_ptr<juce::Component> window;
            if (display)
            {
                window = std::make_unique<juce::Component>();
                window->setBounds (0, 0, 800, 200);
                window->addToDesktop (0);
                window->setVisible (true);
            }

            juce::Image image (juce::Image::ARGB, (int) (width * scale), (int) (height * scale), true);
            {
                // The inner block ends the Graphics object before the image is encoded, so all
                // drawing has reached the image by then.
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (scale));
                if (onyx)
                    velto::onyx::paintStone (g, { (float) width, (float) height });
                else
                    g.fillAll (Theme::get().panel);

                int y = 10;
                for (auto state : { State::normal, State::hovered, State::disabled, State::focused })
                {
                    paintRow (g, product, state, { 10, y }, window.get());
                    y += 124;
                }
                if (onyx)
                    paintStrip (g, { width - 110, 40 });
            }

            const auto file = folder.getChildFile (juce::String ("controls-")
                                                   + (skin == velto::Skin::onyx       ? "onyx"
                                                          : skin == velto::Skin::dark ? "dark"
                                                                                      : "instrument")
                                                   + "-x" + juce::String ((int) scale) + ".png");
            // A JUCE file stream opened on an existing file writes at its end, so the old picture
            // has to go first or the new one would be appended to it.
            file.deleteFile();
            juce::FileOutputStream out (file);
            // The earlier result stands last in the chain, so a failure is remembered but does not
            // keep later pictures from being written.
            ok = out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out) && ok;
            std::cout << file.getFullPathName() << "\n";
        }
        // The default look and feel is only pointed to. It is reset here because the local object
        // dies at the end of this pass.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    return ok;
}
