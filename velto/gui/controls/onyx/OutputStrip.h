#pragma once

#include "SegmentSwitch.h"

#include "velto/gui/controls/Knob.h"
#include "velto/gui/onyx/Finish.h"
#include "velto/gui/onyx/PlateCache.h"
#include "velto/plugin/LevelMeterSource.h"

#include <array>
#include <functional>
#include <vector>

namespace velto::onyx
{
/**
    The onyx output column: a plate with a legend, a held-level readout, two clip lamps and a
    glass meter with left and right peak bars and hold lines; knobs and an auto key may stack
    below. It empties its level source every vertical blank; a click resets holds, lamps and
    the readout.
*/
class OutputStrip : public juce::Component
{
public:
    /** The knobs are shown, not owned; the first is the top one. */
    OutputStrip (LevelMeterSource& source, std::vector<Knob*> knobs, const juce::String& label);
    ~OutputStrip() override;

    OutputStrip (const OutputStrip&) = delete;
    OutputStrip& operator= (const OutputStrip&) = delete;

    /** Finish of the plate and the glass; empty is purple. */
    std::function<Finish()> getFinish;

    /** Places a switch (not owned) under the knob at index. */
    void setAutoKey (SegmentSwitch* key, int index);
    /** The held readout in dB, asked every frame, and what a click resets besides the strip. */
    void setHeldReading (std::function<float()> reading, std::function<void()> reset);

    /** The meter's y for a level in dB: 0 dB near the top, -24 dB at 62 %, -60 dB near the bottom. */
    float yForDb (float db) const;
    /** The bars' vertical gradient with every colour's alpha multiplied by alpha. */
    juce::ColourGradient meterGradient (float alpha) const;
    /** The tube-like relief laid across a bar's width. */
    static juce::ColourGradient tubeShade (float x, float width);

    /** One channel's falling bar, hold line and clip latch. */
    struct Channel
    {
        float peakDb = -120.0f;
        float holdDb = -120.0f;
        double holdTime = 0.0;
        bool clipped = false;
    };

    const Channel& channel (int i) const { return channels[(size_t) i]; }
    float getHeldDb() const noexcept { return heldDb; }
    juce::Rectangle<float> getMeterArea() const noexcept { return meterArea; }
    juce::Rectangle<float> getReadoutArea() const noexcept { return readoutArea; }
    /** The readout's text: one decimal with a typographic minus, or "-" when nothing is held. */
    juce::String readoutText() const;
    /** The scale numbers shown for the meter's height. */
    std::vector<int> scaleNumbers() const;
    /** The vertical-blank step, with the frame time in seconds. */
    void onFrame (double timestamp);
    /** What the last frame step repainted: only what it changed. */
    const juce::RectangleList<int>& getFrameRepaint() const noexcept { return frameRepaint; }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    /** The readout's characters with an ASCII minus, or "-"; kept off the heap for the frame step. */
    using ReadoutChars = std::array<char, 24>;

    /** Where the moving parts stand, as a frame step leaves them. */
    struct Shown
    {
        std::array<float, 2> barTop {}, holdY {}; // y, or below the meter when hidden
        std::array<bool, 2> holdRed {}, clipped {};
        ReadoutChars readout {};
        bool readoutRed = false;
    };

    ReadoutChars readoutChars() const;
    Shown shown() const;
    /** Sets frameRepaint to the areas whose pixels differ between two states, without allocating. */
    void collectChangedArea (const Shown& before, const Shown& after);

    void paintStatic (juce::Graphics& g, Finish finish);
    /** A bar from top to bottom at display scale s, on whole device pixels from x's left. */
    juce::Image renderBar (float x, float top, float bottom, float s) const;

    LevelMeterSource& source;
    std::vector<Knob*> knobs;
    juce::String label;
    SegmentSwitch* autoKey = nullptr;
    int autoIndex = -1;
    std::function<float()> heldReading;
    std::function<void()> onReset;
    std::array<Channel, 2> channels;
    float heldDb = -120.0f;
    double clock = 0.0;
    juce::Rectangle<float> meterArea, readoutArea;
    PlateCache plateCache;
    // The static layer (plate, glass, lamps, scale, beds, legends) at the display's scale: a frame
    // repaints only the rows where the bars, holds, lamps or readout changed.
    juce::Image staticLayer;
    juce::String staticKey; // size, display scale, plate cache scale, finish and legend
    // Full-height bars at the display's scale: a frame blits the rows under each bar's top
    // instead of filling two gradients.
    std::array<juce::Image, 2> bars;
    juce::String barKey;
    double lastFrameTime = 0.0;
    Shown lastShown;
    juce::RectangleList<int> frameRepaint;
    juce::VBlankAttachment vblank;
};
} // namespace velto::onyx
