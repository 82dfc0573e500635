/*
 * Builds the frame shared by product editors: skin-dependent backdrop, header, footer, the three
 * chips and the body rectangle. The constructor applies the theme and wires callbacks but gives
 * nothing a size. The derived constructor then calls finishSetup, where sizing the content fires
 * onResized, which runs layoutContent and so the pure virtual layoutBody; that call could not be
 * made from this base constructor. Afterwards the layout stays in design coordinates and window
 * resizes only change the content's transform. A 4 Hz timer copies the processor's Match state and
 * gain to the chip.
 */
#include "VeltoEditor.h"

#include <new>

#include "velto/gui/toolkit/UserSettings.h"

#include <cmath>

namespace velto
{
namespace
{
    // Counts the editors alive at once, because the default look is global: the last destructor
    // clears it, not the first. A plain int suffices on the message thread.
    int openEditors = 0;

    // Opening the editor puts keyboard focus on no control.
    struct NoDefaultFocusTraverser : juce::KeyboardFocusTraverser
    {
        // Only the default is overridden; moving on with Tab still follows the base class.
        juce::Component* getDefaultComponent (juce::Component*) override { return nullptr; }
    };

    juce::Path powerSymbol()
    {
        juce::Path p;
        // JUCE measures arc angles clockwise from the top, so 0.698 to 5.585 rad runs from 40 to
        // 320 degrees and leaves an 80 degree gap at the top for the stem.
        p.addCentredArc (12.0f, 13.0f, 7.5f, 7.5f, 0.0f, 0.6981317f, 5.5850534f, true);
        p.startNewSubPath (12.0f, 3.5f);
        p.lineTo (12.0f, 11.5f);
        return p;
    }

    void setHelp (juce::Component& c, const juce::String& help)
    {
        c.getProperties().set (FooterBar::helpProperty, help);
        c.setDescription (help);
    }

    juce::RangedAudioParameter* rangedBypass (VeltoProcessor& p)
    {
        // Gives null when the bypass parameter is missing or not a ranged one; the chip is then
        // built without a parameter, as Delta and Match are.
        return dynamic_cast<juce::RangedAudioParameter*> (p.getBypassParameter());
    }
} // namespace

//==============================================================================
VeltoEditor::Content::Content()
{
    // Being opaque means nothing is drawn behind the content, so each skin's branch in paint has
    // to start by covering the full bounds.
    setOpaque (true);
    noise = juce::Image (juce::Image::ARGB, 128, 128, true);

    // Short of memory JUCE makes an image without pixels and says nothing: the editor is not built.
    if (juce::Image::BitmapData (noise, juce::Image::BitmapData::writeOnly).data == nullptr)
        throw std::bad_alloc();

    // The fixed seed gives the same grain in each editor.
    juce::Random random (0x5EED);

    // nextInt (7) yields 0 to 6, so a pixel's alpha stays below 2.4 percent.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            noise.setPixelAt (x, y, juce::Colour ((juce::uint8) 255, 255, 255, (juce::uint8) random.nextInt (7)));
}

void VeltoEditor::Content::resized()
{
    if (onResized)
        onResized (getLocalBounds());
}

void VeltoEditor::Content::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();

    if (theme.skin == Skin::onyx)
    {
        g.fillAll (onyx::colours::stone);
        return;
    }

    if (theme.skin == Skin::instrument)
    {
        paintAnalog (g);
        return;
    }

    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto r = getLocalBounds().toFloat();

    // Both glows are radial, with the distance between their two points as radius: 0.7 h for the
    // first and 0.65 h for the second, so 420 and 390 at a height of 600. The noise goes on last
    // to cover all of them.
    g.setGradientFill (juce::ColourGradient (theme.window, 0.0f, 0.0f, theme.base, 0.0f, h, false));
    g.fillRect (r);
    g.setGradientFill (juce::ColourGradient (theme.accent.primary.withAlpha (0.1f), 0.18f * w, 0.05f * h,
                                             juce::Colours::transparentBlack, 0.18f * w, 0.75f * h, true));
    g.fillRect (r);
    g.setGradientFill (juce::ColourGradient (theme.accent.secondary.withAlpha (0.06f), 0.9f * w, h,
                                             juce::Colours::transparentBlack, 0.9f * w, 0.35f * h, true));
    g.fillRect (r);
    g.setTiledImageFill (noise, 0, 0, 1.0f);
    g.fillRect (r);
}

void VeltoEditor::Content::paintAnalog (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    g.fillAll (theme.backdrop);

    // The plate is empty until layoutContent has run under the instrument skin.
    if (plate.getWidth() <= 0.0f || plate.getHeight() <= 0.0f)
        return;

    const auto p = plate;
    constexpr float radius = 14.0f;

    // Painted back to front: a shadow 10 px down and 2 px wider on each side, the plate's edge 6
    // px down, then the face, which leaves just the lower strips visible.
    g.setColour (juce::Colours::black.withAlpha (0.1f));
    g.fillRoundedRectangle (p.getX() - 2.0f, p.getY() + 10.0f, juce::jmax (p.getWidth() + 4.0f, 0.0f),
                            juce::jmax (p.getHeight(), 0.0f), radius);
    g.setColour (theme.base);
    g.fillRoundedRectangle (p.translated (0.0f, 6.0f), radius);
    g.setColour (theme.panel);
    g.fillRoundedRectangle (p, radius);
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    g.fillRect (
        juce::Rectangle<float> (p.getX() + 14.0f, p.getY() + 1.0f, juce::jmax (p.getWidth() - 28.0f, 0.0f), 1.0f));

    g.setColour (theme.textFaint);
    for (auto [dx, dy] : { std::pair { 9.0f, 9.0f }, { 14.0f, 9.0f }, { 9.0f, 14.0f } })
        g.fillEllipse (p.getRight() - dx - 1.2f, p.getBottom() - dy - 1.2f, 2.4f, 2.4f);
}

//==============================================================================
VeltoEditor::VeltoEditor (VeltoProcessor& processor, const juce::String& shortName, Accent productAccent, int width,
                          int height)
    : juce::AudioProcessorEditor (processor), processorRef (processor), designWidth (width), designHeight (height),
      accent (productAccent), header (processor, shortName), footer (content),
      bypassChip ("Bypass", rangedBypass (processor), &processor.undoManager()), deltaChip ("Delta", nullptr, nullptr),
      matchChip ("Match", nullptr, nullptr), matchReadout ([this] { updateMatchReadout(); }),
      resizeSettled ([this] { endLiveResize(); }), hostResync ([this] { resyncHostSize(); })
{
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    // The theme goes in before the colours are refreshed, the same order as in applySkin. The
    // default look is set too, for components outside this editor's tree, such as popups.
    Theme::apply (Theme::effectiveSkin (UserSettings::getSkin()), accent);
    lookAndFeel->refreshColours();
    setLookAndFeel (&lookAndFeel.get());
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel.get());
    ++openEditors;

    addAndMakeVisible (content);
    content.addAndMakeVisible (header);
    content.addAndMakeVisible (footer);

    bypassChip.icon = powerSymbol();
    bypassChip.showIcon = true;
    bypassChip.dangerWhenOn = true;
    setHelp (bypassChip, "Bypass: effect off, no clicks. Alt-click = A/B at equal loudness (Match)");
    // Refreshes at once instead of waiting up to 250 ms for the next readout tick.
    bypassChip.onAltClick = [this] {
        processorRef.toggleBypassCompare();
        updateMatchReadout();
    };
    footer.addItem (bypassChip, 96);

    setHelp (deltaChip, "Delta: listen to what the effect adds or removes (wet minus dry)");
    deltaChip.setOn (processorRef.deltaEnabled());
    deltaChip.onToggle = [this] (bool on) { processorRef.setDeltaEnabled (on); };
    footer.addItem (deltaChip, 84);

    setHelp (matchChip, "Match: level the effect to the input's loudness for a fair bypass A/B");
    matchChip.setOn (processorRef.levelMatchEnabled());
    matchChip.onToggle = [this] (bool on) {
        processorRef.setLevelMatchEnabled (on);
        updateMatchReadout();
    };
    footer.addItem (matchChip, 104);

    matchReadout.startHz (4);

    header.onScale = [this] (float s) { applyScale (s); };
    // The user's choice is what gets stored, while the skin shown is the one effectiveSkin derives
    // from it, as at construction.
    header.onSkin = [this] (Skin skin) {
        UserSettings::setSkin (skin);
        applySkin (Theme::effectiveSkin (skin));
    };

    content.onResized = [this] (juce::Rectangle<int> r) { layoutContent (r); };
}

VeltoEditor::~VeltoEditor()
{
    // The shared look is declared before the components and so outlives them, but this editor is
    // itself a component and must let go of it before the members are destroyed.
    setLookAndFeel (nullptr);

    // No component may keep pointing at the shared look once the last editor has let it go.
    if (--openEditors == 0)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    hostResync.stop();
    resizeSettled.stop();
    matchReadout.stop();
}

void VeltoEditor::finishSetup()
{
    setOpaque (true);
    // The limits have to be in place before the first sizing below. A 1000 x 600 design may range
    // from 600 x 360 to 3000 x 1800.
    constrainer.setFixedAspectRatio ((double) designWidth / (double) designHeight);
    constrainer.setSizeLimits (juce::roundToInt (designWidth * minimumScale),
                               juce::roundToInt (designHeight * minimumScale), designWidth * 3, designHeight * 3);
    constrainer.keepAspect = [this] { return resizableCorner != nullptr && resizableCorner->isMouseButtonDown(); };
    constrainer.largestSize = [this] {
        const auto s = largestScaleOnDisplay();
        return juce::Point<int> (juce::roundToInt (designWidth * s), juce::roundToInt (designHeight * s));
    };
    // setResizable creates the corner that installCornerResizer replaces; called earlier, the
    // latter would find none and return.
    setConstrainer (&constrainer);
    setResizable (true, true);
    installCornerResizer();

    // The content is laid out at design size first, then the window takes the stored scale.
    // settledSize is the reference that later tells which side a resize changed more.
    content.setSize (designWidth, designHeight);
    setScaledSize (processorRef.getUiScale());
    settledSize = { getWidth(), getHeight() };
}

void VeltoEditor::layoutContent (juce::Rectangle<int> r)
{
    auto area = r;

    if (Theme::get().skin == Skin::instrument)
    {
        // For 1000 x 600 the plate is 976 x 574 at (12, 10), leaving 16 px below it for the edge
        // and shadow. The components get 948 x 566 at (26, 14), inside the plate.
        content.plate = juce::Rectangle<int> (r.getX() + 12, r.getY() + 10, juce::jmax (r.getWidth() - 24, 0),
                                              juce::jmax (r.getHeight() - 26, 0))
                            .toFloat();
        area = { r.getX() + 26, r.getY() + 14, juce::jmax (r.getWidth() - 52, 0), juce::jmax (r.getHeight() - 34, 0) };
    }
    else
    {
        // Clears what an earlier instrument layout left, since a skin switch runs this again.
        content.plate = {};
    }

    // The header is served first, then the footer, and the body gets the rest: 566 px leave 482.
    // Below 84 px the body is empty.
    header.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 52)));
    footer.setBounds (area.removeFromBottom (juce::jmin (area.getHeight(), 32)));
    layoutBody (area);
}

juce::String VeltoEditor::matchLabel (bool on, float gainDb)
{
    if (! on)
        return "Match";

    // The nearest half dB, halves away from zero.
    const double x = std::round (2.0 * (double) gainDb) / 2.0;
    // The sign is added by hand so that a rounded zero has none: -0.2 gives "Match 0.0", 2.25
    // gives "Match +2.5" and -1.3 gives "Match -1.5".
    return "Match " + juce::String (x > 0.0 ? "+" : (x < 0.0 ? "-" : "")) + juce::String (std::abs (x), 1);
}

void VeltoEditor::updateMatchReadout()
{
    const bool on = processorRef.levelMatchEnabled();

    // Follows changes made to the processor by other means than this chip.
    if (on != matchChip.isOn())
        matchChip.setOn (on);

    const auto label = matchLabel (on, processorRef.loudnessMatch().publishedGainDb.load());

    // Most ticks that find the gain within the same half dB end here without a repaint.
    if (label != matchChip.label)
    {
        matchChip.label = label;
        matchChip.repaint();
    }
}

std::unique_ptr<juce::ComponentTraverser> VeltoEditor::createKeyboardFocusTraverser()
{
    return std::make_unique<NoDefaultFocusTraverser>();
}

void VeltoEditor::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    // Shows beside the content while the window is out of the design proportions, so it uses the
    // skin's own background colour.
    g.fillAll (theme.skin == Skin::onyx ? onyx::colours::stone : theme.backdrop);
}
} // namespace velto
