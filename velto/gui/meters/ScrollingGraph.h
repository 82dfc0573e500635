#pragma once

#include "DisplayClock.h"
#include "velto/dsp/HistoryFifo.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

namespace velto
{
/**
    A scrolling level history at 120 frames per second: input and output levels, an optional
    detector level and the gain change (a reduction area from the top, or a bipolar line around
    the centre), oldest at the left. An optional parameter is a dashed line the user drags;
    hovering reads the frame under the pointer.
*/
class ScrollingGraph : public juce::Component
{
public:
    /** A ring of the given duration (at least two frames). */
    ScrollingGraph (HistoryFifo& fifo, double seconds);
    ~ScrollingGraph() override;

    /** Sets the level scale and repaints. */
    void setRange (float minDb, float maxDb);
    /** Shows or hides the detector lane; a caption (kept only when shown) makes a detector view. */
    void setDetector (bool show, float offsetDb, const juce::String& label, const juce::String& caption);
    /** Binds the draggable line to a parameter (null removes it). */
    void setThresholdParameter (juce::RangedAudioParameter* parameter, juce::UndoManager* undoManager);

    /** The y of a level in the plot, clamped to the scale. */
    float yForDb (float db) const;
    /** The level at a y of the plot, unclamped. */
    float dbForY (float y) const;
    /** Whether a y lies within 7 px of the line. */
    bool isNearThreshold (float y) const;
    /** The text of the frame under an x of the plot. */
    juce::String readoutAt (float x) const;
    /** Sets the help text for the current hover and drag state. */
    void updateHelp();

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    std::optional<juce::Colour> gainColour;
    float gainRangeDb = 0.0f;

private:
    friend struct FrameDriver;

    void onFrame (double timestamp);
    juce::Path levelPath (float HistoryFifo::Frame::*field, float offset) const;
    void paintGrid (juce::Graphics& g) const;
    void paintGain (juce::Graphics& g) const;
    void paintThreshold (juce::Graphics& g) const;
    void paintHover (juce::Graphics& g) const;

    HistoryFifo& fifo;
    std::vector<HistoryFifo::Frame> history;
    int writeIndex = 0;
    float minDb = -60.0f, maxDb = 0.0f;
    juce::RangedAudioParameter* thresholdParam = nullptr;
    std::unique_ptr<juce::ParameterAttachment> thresholdAttachment;
    float thresholdDb = 0.0f;
    bool lineHovered = false;
    bool dragging = false;
    float lastDragY = 0.0f;
    float dragDb = 0.0f;
    float hoverX = -1.0f;
    juce::String readout;
    double readoutClock = 1.0;
    float emphasis = 0.0f;
    float emphasisTarget = 0.0f;
    float emphasisMs = 80.0f;
    juce::Rectangle<float> plot;
    bool showDetector = false;
    float detectorOffsetDb = 0.0f;
    juce::String detectorLabel { "det" };
    juce::String detectorCaption;
    double lastTimestamp = 0.0;
    juce::VBlankAttachment vblank;
};
} // namespace velto
