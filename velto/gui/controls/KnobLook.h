#pragma once

#include "velto/gui/controls/FrameStep.h"
#include "velto/gui/toolkit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// How a knob looks, apart from any parameter: where its dial and texts go under each skin, how
// its drawn value and glows follow their targets, and how it is painted.

namespace velto
{
/** Where the value arc starts. */
enum class KnobStyle : int
{
    unipolar = 0, // the arc starts at the minimum
    bipolar = 1   // the arc starts at the middle
};

/** A knob's size class. */
enum class KnobEmphasis : int
{
    hero = 0,
    standard = 1,
    compact = 2
};

/** The dial, caption and value areas of a knob. */
struct KnobLayout
{
    juce::Rectangle<float> dial;
    juce::Rectangle<int> label, value;

    /** The layout of a knob of the given size under a skin (a bare onyx knob is all value). */
    static KnobLayout of (Skin skin, bool bare, KnobEmphasis emphasis, int width, int height);
    /** The dial diameter of a size class under the instrument skin (70 for an unknown one). */
    static float diameterFor (KnobEmphasis emphasis);
    /** Ideal width and height for a size class. */
    static juce::Point<int> idealSize (KnobEmphasis emphasis);
};

/** The drawn value and the hover and drag glows, each easing toward its target. */
struct KnobAnimation
{
    frames::Smoothed display { 45.0f }, hover { 80.0f }, dragGlow { 60.0f };
    double lastFrameTime = 0.0;

    /** The vertical-blank step, with the frame time in seconds; true when anything moved. */
    bool step (double seconds);
};

/** Everything one paint of a knob shows, besides the component's size, enablement and focus. */
struct KnobFace
{
    KnobLayout layout;
    KnobStyle style = KnobStyle::unipolar;
    KnobEmphasis emphasis = KnobEmphasis::standard;
    std::optional<Accent> accent;
    float display = 0.0f, hover = 0.0f, dragGlow = 0.0f;
    juce::String label;
    bool showValue = true, bare = false, editing = false;
    /** The value as shown; read only while the value shows and no editor is open. */
    juce::String valueText;
};

/** Paints a knob under the current skin: the dial, dimmed while disabled, then its texts. */
class KnobPainter
{
public:
    KnobPainter (const juce::Component& knob, const KnobFace& face);

    void paint (juce::Graphics& g);

    /** The dial angle of a value: -135 degrees at 0, +135 at 1, clockwise from twelve o'clock. */
    static float angleFor (float value);

private:
    void paintOnyx (juce::Graphics& g);
    void paintOnyxText (juce::Graphics& g);
    void paintDark (juce::Graphics& g, float angle);
    void paintAnalog (juce::Graphics& g, float angle);
    void paintText (juce::Graphics& g, float labelSize, float valueSize);
    Accent effectiveAccent() const;
    juce::Colour inkColour() const;

    const juce::Component& knob;
    const KnobFace& face;
    const juce::Rectangle<float> knobArea;
    const juce::Rectangle<int> labelArea, valueArea;
};
} // namespace velto
