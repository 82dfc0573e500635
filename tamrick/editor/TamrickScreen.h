#pragma once

#include "CeilingEdit.h"
#include "ScreenCompositor.h"
#include "ScreenGeometry.h"
#include "ScreenReadouts.h"
#include "ScreenSettings.h"
#include "ScreenTraces.h"

#include "velto/gui/controls/onyx/GrRangeSwitch.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace tamrick
{
class TamrickProcessor;

/**
    The limiter's main display: six seconds of input and output peaks, the peaks the limiter
    cut, gain reduction from the top and the short-term loudness, scrolling from right to left;
    the draggable ceiling line, the loudness strip, the held gain-reduction readout and a hover
    readout.

    The component takes the pointer and the vertical blank and hands the work to its parts:
    the readouts drain the processor's history feed and keep the texts (ScreenReadouts), the
    ceiling line edits the parameter (CeilingEdit), the view settings live in the state
    (ScreenSettings), the geometry is plain arithmetic (ScreenGeometry) and the compositor
    paints from bitmaps that are rendered again only when what they show changes
    (ScreenCompositor, ScreenTraces, screenLayers).

    Message thread only.
*/
class TamrickScreen : public juce::Component
{
public:
    explicit TamrickScreen (TamrickProcessor& processor);
    ~TamrickScreen() override;

    using Overlay = ScreenCompositor::Overlay;
    using History = ScreenHistory;
    using Traces = ScreenTraces;

    /** Screen areas hidden under the editor's opaque plate; never repainted for the screen. */
    juce::Array<juce::Rectangle<int>> occluders;

    /** Sets the gain-reduction lane's full scale and keeps it in the state. */
    void setGrRange (float range);
    /** Shows or hides the short-term loudness line and keeps the choice in the state. */
    void setLoudnessLineShown (bool shown);
    bool isLoudnessLineShown() const noexcept { return settings.isLoudnessLineShown(); }
    float getGrRange() const noexcept { return settings.getGrRange(); }

    /** Repaints the area less the occluders. */
    void repaintVisible (juce::Rectangle<int> area);
    /** The vertical-blank step, with the frame time in seconds. */
    void onFrame (double now);
    /** The rows the shown traces cover, across the plot: what scrolling repaints. */
    juce::RectangleList<int> traceArea() const;
    /** The hover readout text for a pointer x. */
    juce::String readoutAt (float x) const;
    /** Sets the help text for what the pointer is over. */
    void updateHelp();

    //==============================================================================
    // Geometry, in component coordinates, for the present size and lane range.

    static constexpr float plotLeft = ScreenGeometry::plotLeft;
    static constexpr float levelTop = ScreenGeometry::levelTop;
    static constexpr float laneTop = ScreenGeometry::laneTop, laneHeight = ScreenGeometry::laneHeight;

    ScreenGeometry geometry() const noexcept { return { getWidth(), getHeight(), settings.getGrRange() }; }

    float yForDb (float db) const { return geometry().yForDb (db); }
    float dbForY (float y) const { return geometry().dbForY (y); }
    /** The lane's y for a reduction in positive dB. */
    float yForGr (float reductionDb) const { return geometry().yForGr (reductionDb); }
    float plotRight() const { return geometry().plotRight(); }
    float columnStep() const { return geometry().columnStep(); }
    juce::Point<float> handleCentre() const { return geometry().handleCentre (ceiling.getDb()); }
    juce::Rectangle<float> loudnessStrip() const { return geometry().loudnessStrip(); }
    juce::Rectangle<float> grReadoutArea() const { return geometry().grReadoutArea(); }
    juce::Rectangle<float> readoutArea() const { return geometry().readoutArea(); }
    juce::Rectangle<float> loudnessScaleArea() const { return geometry().loudnessScaleArea(); }
    bool isOverCeiling (juce::Point<float> p) const { return geometry().isOverCeiling (p, ceiling.getDb()); }
    /** What the ceiling's rule, its handle and its label cover, in this order. */
    std::array<juce::Rectangle<float>, 3> ceilingAreas() const
    {
        return geometry().ceilingAreas (ceiling.getDb(), occluders);
    }
    /** The ceiling label's box: above the line, or above the occluders where they would hide it. */
    juce::Rectangle<float> ceilingLabelArea() const { return geometry().ceilingLabelArea (ceiling.getDb(), occluders); }

    /** Builds the traces across the whole plot and the loudness line for the current scroll position. */
    std::unique_ptr<Traces> makeTraces() const { return Traces::make (readouts.getHistory(), geometry()); }
    /** Builds the input, output and gain traces from the last point at or left of fromX on, for a lead in frames. */
    std::unique_ptr<Traces> makeTraces (double lead, float fromX) const
    {
        return Traces::make (readouts.getHistory(), geometry(), lead, fromX);
    }
    /** The short-term loudness line for a lead in frames. */
    juce::Path shortTermLine (double lead) const
    {
        return Traces::shortTermLine (readouts.getHistory(), geometry(), lead);
    }
    /** Drops the scrolling traces so that the next paint draws them all again. */
    void redrawTraces() { compositor.redrawTraces(); }

    //==============================================================================
    // What the screen shows, for its owner and tests.

    float getCeilingDb() const noexcept { return ceiling.getDb(); }
    const History& getHistory() const noexcept { return readouts.getHistory(); }
    const juce::String& getGrText() const noexcept { return readouts.getGrText(); }
    float getGrHeldDb() const noexcept { return readouts.getGrHeldDb(); }
    const std::array<juce::String, 4>& getLoudnessTexts() const noexcept { return readouts.getLoudnessTexts(); }
    const juce::String& getHoverText() const noexcept { return readouts.getHoverText(); }
    float getHoverX() const noexcept { return readouts.getHoverX(); }
    bool isDragging() const noexcept { return ceiling.isDragging(); }
    bool isPointerOverCeiling() const noexcept { return overCeiling; }
    bool isPointerOverLoudnessStrip() const noexcept { return overLoudnessStrip; }
    const juce::Image& getBackground() const noexcept { return compositor.getBackground(); }
    const juce::String& getBackgroundKey() const noexcept { return compositor.getBackgroundKey(); }
    const Overlay& getOverlay (int i) const { return compositor.getOverlay (i); }
    velto::onyx::GrRangeSwitch& getGrRangeSwitch() noexcept { return grRangeSwitch; }

    //==============================================================================
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    bool isCeilingActive() const noexcept { return overCeiling || ceiling.isDragging(); }
    void updateHover (juce::Point<float> p, bool over, bool strip);

    CeilingEdit ceiling;
    ScreenReadouts readouts;
    ScreenSettings settings;
    velto::onyx::GrRangeSwitch grRangeSwitch; // its hooks read the settings: destroyed before them
    bool overCeiling = false;
    bool overLoudnessStrip = false;
    ScreenCompositor compositor;
    juce::RectangleList<int> lastTraceArea;
    juce::VBlankAttachment vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamrickScreen)
};
} // namespace tamrick
