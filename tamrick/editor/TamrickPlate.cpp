#include "TamrickPlate.h"

#include "tamrick/TamrickProcessor.h"
#include "velto/gui/controls/WheelRules.h"
#include "velto/gui/onyx/ControlPainters.h"
#include "velto/gui/onyx/PlateLayout.h"

#include <cmath>

namespace tamrick
{
namespace
{
    constexpr int plateVariant = 23;

    juce::RangedAudioParameter& parameter (TamrickProcessor& p, const juce::String& id)
    {
        return *p.apvts().getParameter (id);
    }

    template <typename Type> Type& typed (TamrickProcessor& p, const juce::String& id)
    {
        return dynamic_cast<Type&> (parameter (p, id));
    }

    const juce::StringArray styleHelp { "Style Transparent: clean, adaptive release", "Style Punchy: keeps transients",
                                        "Style Loud: soft clipper into the limiter",
                                        "Style Safe: gentle and slow, for buses" };

    const juce::StringArray truePeakHelp {
        "True Peak Off: sample peaks only (a short guard still catches peaks between samples)",
        "True Peak 2x: oversampling catches most peaks between samples",
        "True Peak 4x: oversampling that catches peaks between samples (recommended)", "True Peak 8x: finer, more CPU",
        "True Peak 16x: finest, most CPU"
    };

    void setHelp (juce::Component& c, const juce::String& help)
    {
        c.getProperties().set ("veltoHelp", help);
        c.setDescription (help);
    }
} // namespace

TamrickPlate::TamrickPlate (TamrickProcessor& p)
    : gainKnob (parameter (p, ids::gain), &p.undoManager(), "Gain", velto::Knob::Style::unipolar),
      ceilingKnob (parameter (p, ids::ceiling), &p.undoManager(), "Ceiling", velto::Knob::Style::unipolar),
      releaseKnob (parameter (p, ids::release), &p.undoManager(), "Release", velto::Knob::Style::unipolar),
      lookaheadKnob (parameter (p, ids::lookahead), &p.undoManager(), "Lookahead", velto::Knob::Style::unipolar),
      linkKnob (parameter (p, ids::link), &p.undoManager(), "Link", velto::Knob::Style::unipolar),
      ditherSwitch ({ "OFF", "24", "16", "NS" }, "Dither"),
      releaseLink (releaseKnob, parameter (p, ids::release), typed<juce::AudioParameterBool> (p, ids::autoRelease),
                   &p.undoManager()),
      styleAttachment (styleBox, typed<juce::AudioParameterChoice> (p, ids::style), &p.undoManager(), styleHelp),
      oversamplingAttachment (truePeakBox, typed<juce::AudioParameterChoice> (p, ids::oversampling), &p.undoManager(),
                              truePeakHelp),
      ditherAttachment (
          parameter (p, ids::dither), [this] (float) { showDither(); }, &p.undoManager()),
      noiseShapingAttachment (
          parameter (p, ids::noiseShaping), [this] (float) { showDither(); }, &p.undoManager()),
      ditherParameter (&typed<juce::AudioParameterChoice> (p, ids::dither)),
      noiseShapingParameter (&typed<juce::AudioParameterBool> (p, ids::noiseShaping))
{
    styleBox.textHeight = 10.0f;
    truePeakBox.textHeight = 11.5f;

    styleBox.getFinish = [this] { return finish(); };
    truePeakBox.getFinish = [this] { return finish(); };
    ditherSwitch.getFinish = [this] { return finish(); };
    ditherSwitch.onChange = [this] (int segment) { chooseDither (segment); };

    ditherAttachment.sendInitialUpdate();
    noiseShapingAttachment.sendInitialUpdate();

    setHelp (gainKnob,
             "Gain: drives the signal into the limiter. This is how you add loudness (up to +30 dB). Negative "
             "values (down to -12 dB) trim a mix that arrives too hot");
    setHelp (ceilingKnob,
             "Ceiling: the output never goes above this level. -1 dBTP is safe for streaming. Drag the "
             "dashed line too");
    setHelp (releaseKnob,
             "Release: how fast gain reduction recovers. Shorter = louder, may distort. The Style scales it (Punchy "
             "x0.5, Loud x0.4, Safe x2), and under long, deep limiting it slows down by itself (up to x3.4 in "
             "Transparent, x4 in Safe, x2.5 in Loud, x1.9 in Punchy). All the way down = Auto release: about 60 ms "
             "after short peaks, up to about 0.8 s under sustained limiting in Transparent (scaled the same way: "
             "Punchy 30-400 ms, Loud 24-320 ms, Safe 0.12-1.6 s)");
    setHelp (lookaheadKnob,
             "Lookahead: longer = smoother, shorter = punchier (adds latency; changed while playing, the "
             "sound dips out for a few ms)");
    setHelp (linkKnob,
             "Link: 100 % = both channels limited together (the stereo image stays put). Lower = each channel "
             "more on its own (a loud side no longer pulls the other down; the image may move)");
    setHelp (ditherSwitch,
             "Dither: only for the final bounce. 16-bit for CD, else Off or 24-bit. NS: 16-bit with noise "
             "shaping (the noise moved up above 15 kHz, about 18 dB quieter where the ear is most "
             "sensitive; 44.1 / 48 kHz)");

    lookaheadKnob.wheelRule = velto::wheel::linear (0.1f);

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &styleBox, &gainKnob, &ceilingKnob, &releaseKnob, &lookaheadKnob, &linkKnob, &truePeakBox, &ditherSwitch })
        addAndMakeVisible (c);
}

TamrickPlate::~TamrickPlate()
{
    ditherSwitch.onChange = nullptr;
}

velto::onyx::Finish TamrickPlate::finish() const
{
    return getFinish ? getFinish() : velto::onyx::Finish::purple;
}

void TamrickPlate::showDither()
{
    const auto index = ditherParameter->getIndex();
    ditherSwitch.setIndex (index == 2 && noiseShapingParameter->get() ? 3 : index);
}

void TamrickPlate::chooseDither (int segment)
{
    ditherAttachment.beginGesture();

    // Noise shaping belongs to 16-bit dither: "NS" turns it on, every other segment off.
    const bool shaped = segment == 3;
    if (shaped != noiseShapingParameter->get())
        noiseShapingAttachment.setValueAsCompleteGesture (shaped ? 1.0f : 0.0f);

    ditherAttachment.setValueAsPartOfGesture ((float) std::min (segment, 2));
    ditherAttachment.endGesture();
    showDither();
}

juce::RectangleList<int> TamrickPlate::opaqueArea() const
{
    juce::RectangleList<int> list;
    velto::onyx::plates::addOpaque (list, plateBounds);
    return list;
}

bool TamrickPlate::hitTest (int x, int y)
{
    return plateBounds.contains (x, y);
}

void TamrickPlate::resized()
{
    plateBounds = velto::onyx::plates::row (getLocalBounds(), { 670.0f }, 166.0f, 18.0f).front();
    const auto px = (float) plateBounds.getX(), py = (float) plateBounds.getY();
    const auto place = [px, py] (juce::Component& c, float x, float y, int w, int h) {
        c.setBounds ((int) std::round (px + x), (int) std::round (py + y), w, h);
    };

    place (styleBox, 4.8f, 72.0f, 93, 24);
    velto::Knob* knobs[] = { &gainKnob, &ceilingKnob, &releaseKnob, &lookaheadKnob, &linkKnob };
    for (int i = 0; i < 5; ++i)
        place (*knobs[i], 104.0f + 70.4f * (float) i, 15.2f, 64, 106);
    place (truePeakBox, 472.8f, 35.2f, 46, 24);
    place (ditherSwitch, 458.4f, 90.8f, 75, 20);

    if (onLayout)
        onLayout();
}

void TamrickPlate::paint (juce::Graphics& g)
{
    if (plateBounds.isEmpty())
        return;

    // The legends and the divider are engraved into the cached plate.
    const auto px = (float) plateBounds.getX(), py = (float) plateBounds.getY();
    plateCache.paint (g, *this, plateBounds, finish(), plateVariant, [px, py] (juce::Graphics& e) {
        velto::onyx::paintLegend (e, "Style", px + 51.2f, py + 65.6f, 11.5f, 0.92f, 0.0f);

        e.setColour (juce::Colours::black.withAlpha (0.55f));
        e.fillRect (px + 456.0f, py + 24.0f, 1.0f, 84.8f);
        e.setColour (juce::Colour (235, 235, 242).withAlpha (0.12f));
        e.fillRect (px + 457.0f, py + 24.0f, 1.0f, 84.8f);

        velto::onyx::paintLegend (e, "True Peak", px + 496.0f, py + 28.8f, 10.5f, 0.8f, 0.0f);
        velto::onyx::paintLegend (e, "Dither", px + 496.0f, py + 83.2f, 10.5f, 0.8f, 0.0f);
    });
}
} // namespace tamrick
