#pragma once

#include "velto/dsp/HistoryFifo.h"
#include "velto/gui/controls/onyx/GrRangeSwitch.h"
#include "velto/gui/meters/ScrollingHistory.h"
#include "velto/gui/onyx/PlateCache.h"

#include "TraceLayer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace tamrick
{
class TamrickProcessor;

/**
    The limiter's main display: six seconds of input and output peaks, the peaks the limiter
    cut, gain reduction from the top and the short-term loudness, scrolling from right to left;
    the draggable ceiling line, the loudness strip, the held gain-reduction readout and a hover
    readout. It drains the processor's history feed once per vertical blank; the grid and the
    readouts come from bitmaps that are rendered again only when what they show changes.

    Message thread only.
*/
class TamrickScreen : public juce::Component, private juce::ValueTree::Listener
{
public:
    explicit TamrickScreen (TamrickProcessor& processor);
    ~TamrickScreen() override;

    /** A cached readout layer and the key it was rendered for. */
    struct Overlay
    {
        juce::Image image;
        juce::String key;
        velto::onyx::DisplayCopy display; // the layer at the display's scale
    };

    using History = velto::ScrollingHistory<velto::HistoryFifo::Frame>;

    /** Screen areas hidden under the editor's opaque plate; never repainted for the screen. */
    juce::Array<juce::Rectangle<int>> occluders;

    /** Sets the gain-reduction lane's full scale and keeps it in the state. */
    void setGrRange (float range);
    /** Shows or hides the short-term loudness line and keeps the choice in the state. */
    void setLoudnessLineShown (bool shown);
    bool isLoudnessLineShown() const noexcept { return loudnessLineShown; }
    float getGrRange() const noexcept { return grRangeDb; }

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
    // Geometry, in component coordinates.

    static constexpr float plotLeft = 44.0f;
    static constexpr float levelTop = 170.0f; // +3 dB
    static constexpr float laneTop = 10.0f, laneHeight = 100.0f;

    float yForDb (float db) const;
    float dbForY (float y) const;
    /** The lane's y for a reduction in positive dB. */
    float yForGr (float reductionDb) const;
    float plotRight() const;
    float columnStep() const;
    juce::Point<float> handleCentre() const;
    juce::Rectangle<float> loudnessStrip() const;
    juce::Rectangle<float> grReadoutArea() const;
    juce::Rectangle<float> readoutArea() const;
    juce::Rectangle<float> loudnessScaleArea() const;
    bool isOverCeiling (juce::Point<float> p) const;
    /** What the ceiling's rule, its handle and its label cover, in this order. */
    std::array<juce::Rectangle<float>, 3> ceilingAreas() const;
    /** The ceiling label's box: above the line, or above the occluders where they would hide it. */
    juce::Rectangle<float> ceilingLabelArea() const;

    /** The paths of the traces, built from the history: 721 points across the plot. */
    struct Traces
    {
        using Points = std::array<juce::Point<float>, 721>;
        Points inputs, outputs, gains;
        juce::Path input, output, outputArea, cut, gain, gainFill, shortTerm;
    };

    /** Builds the traces across the whole plot and the loudness line for the current scroll position. */
    std::unique_ptr<Traces> makeTraces() const;
    /** Builds the input, output and gain traces from the last point at or left of fromX on, for a lead in frames. */
    std::unique_ptr<Traces> makeTraces (double lead, float fromX) const;
    /** The short-term loudness line for a lead in frames. */
    juce::Path shortTermLine (double lead) const;
    /** Drops the scrolling traces so that the next paint draws them all again. */
    void redrawTraces() { traceLayer.invalidate(); }

    //==============================================================================
    // What the screen shows, for its owner and tests.

    float getCeilingDb() const noexcept { return ceilingDb; }
    const History& getHistory() const noexcept { return history; }
    const juce::String& getGrText() const noexcept { return grText; }
    float getGrHeldDb() const noexcept { return grHeldDb; }
    const std::array<juce::String, 4>& getLoudnessTexts() const noexcept { return loudnessTexts; }
    const juce::String& getHoverText() const noexcept { return hoverText; }
    float getHoverX() const noexcept { return hoverX; }
    bool isDragging() const noexcept { return dragging; }
    bool isPointerOverCeiling() const noexcept { return overCeiling; }
    bool isPointerOverLoudnessStrip() const noexcept { return overLoudnessStrip; }
    const juce::Image& getBackground() const noexcept { return background; }
    const juce::String& getBackgroundKey() const noexcept { return backgroundKey; }
    const Overlay& getOverlay (int i) const { return overlays[(size_t) i]; }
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
    using Painter = void (TamrickScreen::*) (juce::Graphics&) const;

    void renderBackground (float scale);
    void paintCached (juce::Graphics& g, Overlay& overlay, juce::Rectangle<float> area, float scale,
                      const juce::String& key, Painter painter);
    /** The background with the scrolling traces over it, then the ceiling and the loudness line. */
    void paintTraces (juce::Graphics& g, float cacheScale);
    void drawTraces (juce::Graphics& g, const Traces& traces) const;
    /** The device pixels of the composite that a paint must compose again. */
    juce::RectangleList<int> composedPixels (juce::Graphics& g, const juce::Image& backdrop, float scale);
    bool isCeilingActive() const noexcept { return overCeiling || dragging; }
    void paintCeilingRule (juce::Graphics& g) const;
    void paintCeilingHandle (juce::Graphics& g) const;
    void paintCeilingLabel (juce::Graphics& g) const;
    void paintLoudnessStrip (juce::Graphics& g) const;
    void paintLoudnessScale (juce::Graphics& g) const;
    void paintGrReadout (juce::Graphics& g) const;

    bool isOverHandle (juce::Point<float> p) const;
    bool isOverLoudnessStrip (juce::Point<float> p) const;
    bool isOverGrReadout (juce::Point<float> p) const;
    float clampCeiling (float db) const;
    void updateHover (juce::Point<float> p, bool over, bool strip);
    void refreshLoudnessTexts();
    void stepGainReduction (double dt);
    void readViewProperties();
    void valueTreeRedirected (juce::ValueTree& tree) override;

    TamrickProcessor& processor;
    juce::AudioParameterFloat* ceilingParameter;
    juce::ParameterAttachment ceilingAttachment;
    float ceilingDb = -1.0f;
    int columns = 720;
    History history;
    float wheelResidual = 0.0f;
    velto::onyx::GrRangeSwitch grRangeSwitch;
    float grRangeDb = 12.0f;
    bool loudnessLineShown = true;
    bool overCeiling = false;
    bool overLoudnessStrip = false;
    bool dragging = false;
    float lastDragY = 0.0f;
    float dragValue = 0.0f;
    float hoverX = -1.0f;
    juce::String hoverText;
    double hoverTimer = 1.0;
    std::array<juce::String, 4> loudnessTexts;
    double loudnessTimer = 1.0;
    juce::Image background;
    velto::onyx::DisplayCopy backgroundDisplay;
    std::array<Overlay, 3> overlays;
    std::array<Overlay, 3> ceilingOverlays;
    TraceLayer traceLayer;
    juce::RectangleList<int> lastTraceArea;
    // Rows of the composite that may hold traces (1), or only background (0), and what they
    // were composed over.
    std::vector<juce::uint8> composedRows;
    juce::Image composedBackdrop;
    juce::Array<juce::Rectangle<int>> composedOccluders;
    float grHeldDb = 0.0f;
    double grHoldTimer = 0.0;
    juce::String grText { "0.0" };
    juce::String backgroundKey;
    double lastFrameTime = 0.0;
    juce::VBlankAttachment vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamrickScreen)
};
} // namespace tamrick
