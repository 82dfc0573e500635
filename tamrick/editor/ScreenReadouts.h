#pragma once

#include "ScreenGeometry.h"
#include "ScreenTraces.h"

#include "velto/dsp/LoudnessMeter.h"

#include <array>
#include <atomic>

namespace tamrick
{
/**
    What the screen shows of the engine besides the ceiling: the history it scrolls, the four
    loudness texts, the held gain-reduction reading and the hover readout, each with its
    timer. One vertical-blank step drains the feed, scrolls and refreshes them; it reports what
    changed so that the screen repaints only that.

    Message thread only. It reads the engine's values with plain atomic loads and takes the
    deepest reduction by exchanging zero into it.
*/
class ScreenReadouts
{
public:
    /** The engine's side: its history feed, loudness meter and gain-reduction values. */
    struct Sources
    {
        velto::HistoryFifo& history;
        velto::LoudnessMeter& loudness;
        std::atomic<float>& gainReductionMinDb; // deepest since the last read, negative dB
        const std::atomic<float>& gainReductionDb;
    };

    /** Drops any reduction collected while no screen was open. */
    explicit ScreenReadouts (Sources engine);

    /** What one step changed. */
    struct Step
    {
        int drained = 0; // frames taken from the feed
        bool scrolled = false, loudnessTexts = false, grText = false, hoverText = false;
    };

    /** The vertical-blank step at now (seconds); the hover readout needs the geometry. */
    Step advance (double now, const ScreenGeometry& geometry, bool withLoudness);

    /** The hover readout for a pointer x: time back, levels, reduction and, with the line, loudness. */
    juce::String readoutAt (float x, const ScreenGeometry& geometry, bool withLoudness) const;

    /** Clears the held reduction at once (a click on its readout). */
    void clearGrHold();
    /** Asks the meter to measure from scratch and the strip to show it at the next step. */
    void restartLoudness();
    /** The pointer's x for the hover readout (negative: none); the next step writes the text. */
    void setHoverX (float x);

    const ScreenHistory& getHistory() const noexcept { return history; }
    const std::array<juce::String, 4>& getLoudnessTexts() const noexcept { return loudnessTexts; }
    const juce::String& getGrText() const noexcept { return grText; }
    float getGrHeldDb() const noexcept { return grHeldDb; }
    float getHoverX() const noexcept { return hoverX; }
    const juce::String& getHoverText() const noexcept { return hoverText; }

private:
    bool refreshLoudnessTexts();
    bool stepGainReduction (double dt);

    Sources engine;
    ScreenHistory history;
    float hoverX = -1.0f;
    juce::String hoverText;
    double hoverTimer = 1.0;
    std::array<juce::String, 4> loudnessTexts;
    double loudnessTimer = 1.0;
    float grHeldDb = 0.0f;
    double grHoldTimer = 0.0;
    juce::String grText { "0.0" };
    double lastFrameTime = 0.0;
};
} // namespace tamrick
