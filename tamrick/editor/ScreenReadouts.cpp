#include "ScreenReadouts.h"

#include "ScreenText.h"

#include <cmath>

namespace tamrick
{
namespace
{
    constexpr double textPeriod = 0.25; // loudness and hover texts, 4 per second
    constexpr double grHoldSeconds = 1.5;
    constexpr float grFallDbPerSecond = 20.0f;
    constexpr int hoverWindowFrames = 60;
} // namespace

ScreenReadouts::ScreenReadouts (Sources sources) : engine (sources)
{
    // Reduction collected while no screen was open is not this screen's to show.
    engine.gainReductionMinDb.exchange (0.0f);
}

ScreenReadouts::Step ScreenReadouts::advance (double now, const ScreenGeometry& geometry, bool withLoudness)
{
    Step step;
    double dt = 1.0 / 60.0;
    if (lastFrameTime > 0.0)
        dt = juce::jlimit (0.0, 0.1, now - lastFrameTime);
    lastFrameTime = now;

    step.drained = history.drain (engine.history);
    step.scrolled = history.scroll (dt);

    loudnessTimer += dt;
    if (loudnessTimer >= textPeriod)
    {
        loudnessTimer = 0.0;
        step.loudnessTexts = refreshLoudnessTexts();
    }

    step.grText = stepGainReduction (dt);

    hoverTimer += dt;
    if (hoverX >= 0.0f && hoverTimer >= textPeriod)
    {
        const auto text = readoutAt (hoverX, geometry, withLoudness);
        hoverTimer = 0.0;

        // Also while nothing scrolls (transport stopped), a new readout must show.
        if (text != hoverText)
        {
            hoverText = text;
            step.hoverText = true;
        }
    }

    return step;
}

bool ScreenReadouts::refreshLoudnessTexts()
{
    const auto& meter = engine.loudness;
    const std::array<juce::String, 4> texts { screenText::loudness (meter.integrated.load (std::memory_order_relaxed)),
                                              screenText::loudness (meter.momentary.load (std::memory_order_relaxed)),
                                              screenText::loudness (meter.shortTerm.load (std::memory_order_relaxed)),
                                              juce::String (meter.loudnessRange.load (std::memory_order_relaxed), 1) };
    if (texts == loudnessTexts)
        return false;

    loudnessTexts = texts;
    return true;
}

bool ScreenReadouts::stepGainReduction (double dt)
{
    const auto collected = engine.gainReductionMinDb.exchange (0.0f);
    const auto depth = -std::min (engine.gainReductionDb.load (std::memory_order_relaxed), collected);

    if (depth >= grHeldDb)
    {
        grHeldDb = depth;
        grHoldTimer = 0.0;
    }
    else
    {
        grHoldTimer += dt;
        if (grHoldTimer > grHoldSeconds)
            grHeldDb = std::max (grHeldDb - grFallDbPerSecond * (float) dt, depth);
    }

    const auto text =
        grHeldDb < 0.05f ? juce::String ("0.0") : velto::onyx::withMinus ("-" + juce::String (grHeldDb, 1));
    if (text == grText)
        return false;

    grText = text;
    return true;
}

void ScreenReadouts::clearGrHold()
{
    grHeldDb = 0.0f;
    grHoldTimer = 0.0;
    grText = "0.0";
}

void ScreenReadouts::restartLoudness()
{
    engine.loudness.resetRequested.exchange (true);
    loudnessTimer = 1.0;
}

void ScreenReadouts::setHoverX (float x)
{
    hoverX = x;
    hoverTimer = 1.0; // the next vertical blank writes the text
    if (x < 0.0f)
        hoverText.clear();
}

juce::String ScreenReadouts::readoutAt (float x, const ScreenGeometry& geometry, bool withLoudness) const
{
    const auto right = geometry.plotRight();
    const auto k = juce::jlimit (0.0f, (float) geometry.columns, (right - x) / geometry.columnStep());
    const auto back = (int) std::nearbyint (history.lead() + k);

    float in = -120.0f, out = -120.0f, gr = 0.0f;
    for (int n = std::max (back - hoverWindowFrames, 0); n <= back + hoverWindowFrames; ++n)
    {
        const auto& frame = history.back (n);
        in = std::max (in, frame.inDb);
        out = std::max (out, frame.outDb);
        gr = std::min (gr, frame.gainDb);
    }

    const auto t = k / 120.0f;
    auto text = (t < 0.05f ? juce::String ("NOW") : velto::onyx::withMinus ("-" + juce::String (t, 1)) + " S")
        + "   IN " + screenText::level (in) + "   OUT " + screenText::level (out) + "   GR " + screenText::decimal (gr);

    if (withLoudness)
        text << "   ST " << screenText::loudness (history.back (back).detDb);

    return text;
}
} // namespace tamrick
