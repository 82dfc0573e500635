// The screen's parts on their own, without a processor or a component: the hit areas at their
// edges, the readouts' vertical-blank step over stand-in engine values, and the view settings
// on a bare state tree.

#include "tamrick/editor/ScreenGeometry.h"
#include "tamrick/editor/ScreenReadouts.h"
#include "tamrick/editor/ScreenSettings.h"

#include <gtest/gtest.h>

namespace tamrick::test
{
TEST (ScreenGeometry, HitAreasEndWhereTheyShould)
{
    // The design size: 732 x 516; the ceiling at -1 dBTP lies at y = 170 + 4 x 250 / 33.
    const ScreenGeometry geometry { 732, 516, 12.0f };
    const auto yc = geometry.yForDb (-1.0f);
    const auto handle = geometry.plotRight() - 12.0f;

    struct Case
    {
        const char* what;
        juce::Point<float> at;
        bool ceiling, strip, grReadout;
    };
    const Case cases[] = {
        { "line, 5.9 px above", { 300.0f, yc - 5.9f }, true, false, false },
        { "line, 6 px below", { 300.0f, yc + 6.0f }, false, false, false },
        { "line at the plot's left edge", { 44.0f, yc }, false, false, false },
        { "line just right of the plot's left edge", { 44.5f, yc }, true, false, false },
        { "handle, 10.9 px off", { handle, yc + 10.9f }, true, false, false },
        { "handle, 11 px off", { handle + 11.0f, yc }, false, false, false },
        { "strip, top left corner", { 256.0f, 120.0f }, false, true, false },
        { "strip, right edge (W - 52) is out", { 680.0f, 130.0f }, false, false, false },
        { "strip, bottom edge is out", { 300.0f, 156.0f }, false, false, false },
        { "GR readout, top left corner", { 128.0f, 120.0f }, false, false, true },
        { "GR readout, right edge (W - 484) is out", { 248.0f, 130.0f }, false, false, false },
        { "between readout and strip", { 250.0f, 130.0f }, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (geometry.isOverCeiling (c.at, -1.0f), c.ceiling);
        EXPECT_EQ (geometry.isOverLoudnessStrip (c.at), c.strip);
        EXPECT_EQ (geometry.isOverGrReadout (c.at), c.grReadout);
    }

    // The lane's scale follows its range; a reduction beyond it stays at the lane's bottom.
    const ScreenGeometry wide { 732, 516, 48.0f };
    EXPECT_EQ (wide.yForGr (24.0f), 60.0f);
    EXPECT_EQ (wide.yForGr (60.0f), 110.0f);
}

TEST (ScreenGeometry, TheCeilingLabelClimbsAboveWhatHidesIt)
{
    const ScreenGeometry geometry { 732, 516, 12.0f };
    const auto natural = geometry.yForDb (-20.0f) - 27.0f;

    // Nothing in the way: right above the line.
    EXPECT_EQ (geometry.ceilingLabelArea (-20.0f, {}).getY(), natural);

    // A plate from y = 330 down: the label sits 4 px above it, whatever the line does below.
    juce::Array<juce::Rectangle<int>> plate;
    plate.add ({ 0, 330, 732, 186 });
    for (const float db : { -20.0f, -25.0f, -30.0f })
    {
        const auto label = geometry.ceilingLabelArea (db, plate);
        EXPECT_EQ (label.getBottom(), 326.0f) << db;
    }

    // Two occluders stacked: it climbs over both.
    plate.add ({ 40, 300, 200, 30 });
    EXPECT_EQ (geometry.ceilingLabelArea (-25.0f, plate).getBottom(), 296.0f);
}

namespace
{
    /** Engine values a screen reads, without an engine. */
    struct StandInEngine
    {
        StandInEngine() { history.prepare (120.0); } // a frame per sample

        void push (int n, float inDb, float gainDb)
        {
            for (int i = 0; i < n; ++i)
                history.accumulate (juce::Decibels::decibelsToGain (inDb), juce::Decibels::decibelsToGain (inDb),
                                    gainDb, -120.0f);
        }

        ScreenReadouts::Sources sources() { return { history, loudness, gainReductionMinDb, gainReductionDb }; }

        velto::HistoryFifo history;
        velto::LoudnessMeter loudness;
        std::atomic<float> gainReductionMinDb { -7.0f }, gainReductionDb { 0.0f };
    };

    juce::String flags (const ScreenReadouts::Step& s)
    {
        return juce::String (s.drained) + (s.scrolled ? " scrolled" : "") + (s.loudnessTexts ? " loudness" : "")
            + (s.grText ? " gr" : "") + (s.hoverText ? " hover" : "");
    }
} // namespace

TEST (ScreenReadouts, EachStepReportsOnlyWhatChanged)
{
    StandInEngine engine;
    ScreenReadouts readouts (engine.sources());
    const ScreenGeometry geometry { 732, 516, 12.0f };

    // Reduction collected before the screen existed is dropped.
    EXPECT_EQ (engine.gainReductionMinDb.load(), 0.0f);

    // The first blank writes the loudness texts; an idle screen then reports nothing at all.
    EXPECT_EQ (flags (readouts.advance (1.0, geometry, true)), "0 loudness");
    double t = 1.0;
    for (int i = 0; i < 30; ++i)
    {
        t += 1.0 / 60.0;
        EXPECT_EQ (flags (readouts.advance (t, geometry, true)), "0") << i;
    }

    // New frames scroll; reduction changes the GR text once, not every blank.
    engine.push (4, -10.0f, -2.0f);
    engine.gainReductionDb.store (-2.0f);
    t += 1.0 / 60.0;
    EXPECT_EQ (flags (readouts.advance (t, geometry, true)), "4 scrolled gr");
    EXPECT_EQ (readouts.getGrText(),
               juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92"
                                                     "2.0")));
    t += 1.0 / 60.0;
    EXPECT_EQ (flags (readouts.advance (t, geometry, true)), "0 scrolled");

    // A hover readout is written at the next blank, and then only when its text changes.
    readouts.setHoverX (geometry.plotRight());
    t += 1.0 / 60.0;
    EXPECT_TRUE (readouts.advance (t, geometry, true).hoverText);
    EXPECT_TRUE (readouts.getHoverText().startsWith ("NOW")) << readouts.getHoverText();
    readouts.setHoverX (-1.0f);
    EXPECT_TRUE (readouts.getHoverText().isEmpty());

    // A click clears the hold at once; a restart is asked of the meter and shown at the next blank.
    readouts.clearGrHold();
    EXPECT_EQ (readouts.getGrText(), "0.0");
    readouts.restartLoudness();
    EXPECT_TRUE (engine.loudness.resetRequested.load());
    engine.loudness.integrated.store (-14.0f);
    t += 1.0 / 60.0;
    EXPECT_TRUE (readouts.advance (t, geometry, true).loudnessTexts);
}

TEST (ScreenSettings, ReadFromTheTreeAndAgainFromARestoredOne)
{
    juce::ValueTree state ("VELTO_STATE");
    struct Case
    {
        const char* what;
        juce::var stored;
        float range;
    };
    const Case cases[] = {
        { "missing", {}, 12.0f }, { "24", 24, 24.0f },       { "48.0", 48.0, 48.0f },
        { "10", 10, 12.0f },      { "text", "wide", 12.0f }, { "6 as text", "6", 6.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        state.removeAllProperties (nullptr);
        if (! c.stored.isVoid())
            state.setProperty ("grRange", c.stored, nullptr);
        ScreenSettings settings (state);
        EXPECT_EQ (settings.getGrRange(), c.range);
        EXPECT_TRUE (settings.isLoudnessLineShown());
    }

    // Written without undo; a restored tree is read again, and a range it lacks is the default.
    state.removeAllProperties (nullptr);
    ScreenSettings settings (state);
    int restored = 0;
    settings.onRestored = [&] { ++restored; };
    settings.setGrRange (24.0f);
    settings.setLoudnessLineShown (false);
    EXPECT_EQ ((float) state.getProperty ("grRange"), 24.0f);

    juce::ValueTree other ("VELTO_STATE");
    other.setProperty ("loudnessLine", true, nullptr);
    state = other;
    EXPECT_EQ (restored, 1);
    EXPECT_EQ (settings.getGrRange(), 12.0f);
    EXPECT_TRUE (settings.isLoudnessLineShown());
}
} // namespace tamrick::test
