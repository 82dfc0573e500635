#pragma once

#include "DisplayClock.h"
#include "FrequencyAxis.h"
#include "SpectrumEngine.h"
#include "velto/plugin/AnalyzerFifo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace velto
{
/**
    A real-time spectrum of up to two mono feeds, the signal before ("pre") and after ("post") a
    product's processing, on a logarithmic frequency grid. Its settings are the process-wide
    AnalyzerSettings, changed through its "Analyzer" menu. It takes no clicks itself: the owner
    forwards the pointer's x and popup clicks, and reads the peak under the pointer.
*/
class SpectrumAnalyzer : public juce::Component
{
public:
    /** One feed and the engine that analyses it. */
    class Trace
    {
    public:
        /** Switches a given FIFO on. */
        explicit Trace (AnalyzerFifo* fifo);
        /** Switches the FIFO off. */
        ~Trace();

        /** Starts or stops the feed; an activation starts the engine from silence. */
        void setActive (bool shouldBeActive);
        /** Drains the FIFO into the engine and runs one frame; whether the points changed. */
        bool update (float minHz, float maxHz, int numPoints, float dt, const SpectrumEngine::Feel& feel);
        /** The engine's refined peak at the FIFO's rate; (0, -140) without a FIFO. */
        std::pair<float, float> refinePeak (float loHz, float hiHz, bool usePeakHold) const;

        AnalyzerFifo* fifo;
        SpectrumEngine engine;
        std::vector<float> scratch;
        bool active = true;
    };

    /** A peak on the shown trace: refined frequency and untilted level, and its place on screen. */
    struct Peak
    {
        float hz = 0.0f;
        float db = 0.0f;
        float x = 0.0f;
        float y = 0.0f;
    };

    /** Either feed may be null. */
    SpectrumAnalyzer (AnalyzerFifo* preFifo, AnalyzerFifo* postFifo);
    ~SpectrumAnalyzer() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Whether the pre trace shows in the current view. */
    bool showsPre() const;
    /** Whether the post trace shows in the current view. */
    bool showsPost() const;
    /** The axis with the process-wide range applied. */
    FrequencyAxis shownAxis() const;

    /** Opens the settings menu for a popup-menu click; whether it did. */
    bool handlePopup (const juce::MouseEvent& e);
    /** Shows the "Analyzer" menu at a screen position. */
    void showSettingsMenu (juce::Point<int> screenPosition);
    /** The settings items, each acting on the process-wide settings. */
    juce::PopupMenu createSettingsMenu() const;

    /** Keeps the peak-hold curve visible without hover. */
    void setShowPeakHold (bool shouldShow);
    /** The path of display points over an area, open or closed down to the bottom. */
    juce::Path buildPath (const std::vector<float>& values, juce::Rectangle<float> area, bool closed) const;
    /** Repaints everything but the owner's opaque areas. */
    void repaintVisible();

    /** The pointer's x over the analyzer, or empty when it left. */
    void setHoverX (std::optional<float> x);
    /** The peak of the shown trace near x, refined from the averaged spectrum. */
    std::optional<Peak> findPeakNear (float x, float searchOct) const;
    /** The peak of the shown trace's hold curve near x, refined from the peak spectrum. */
    std::optional<Peak> findHoldPeakNear (float x, float searchOct) const;
    /** Finds the hover peak again (every 0.12 s while the pointer is over the analyzer). */
    void refreshHover();
    /** The peak search over display points near x, sticking to a previous point. */
    std::optional<Peak> pickPeak (const std::vector<float>& values, bool usePeakHold, float x, float searchOct,
                                  int previousIndex) const;
    /** "57.3 Hz", "440 Hz", "2.50 kHz", "12.3 kHz". */
    static juce::String formatHz (float hz);

    std::optional<float> hoverX;
    std::optional<Peak> hoverPeak;
    int hoverIndex = -1;
    float hoverTimer = 0.0f;
    bool showPeakHold = false;
    float holdFade = 0.0f;
    float holdFadeTarget = 0.0f;
    float holdFadeMs = 120.0f;
    FrequencyAxis axis;
    Trace pre;
    Trace post;
    bool showGrid = true;
    bool paused = false;
    float traceOpacity = 1.0f;
    float smoothingOverride = -1.0f;
    int numPoints = 0;
    bool changedLastFrame = false;
    double lastTimestamp = 0.0;
    juce::Array<juce::Rectangle<int>> occluders;

private:
    friend struct FrameDriver;

    void onFrame (double timestamp);
    void step (float dt);
    const Trace* shownTrace() const;
    void paintFull (juce::Graphics& g, const Trace& trace, juce::Rectangle<float> area) const;

    juce::VBlankAttachment vblank;
};
} // namespace velto
