#pragma once

// The limiter's screen at the editor's design size over a real processor, with a feed that
// produces one frame per sample so that tests can push exact frames.

#include "tamrick/TamrickProcessor.h"
#include "tamrick/editor/TamrickScreen.h"
#include "velto/gui/support/ControlFixture.h"
#include "velto/gui/support/ThemeReset.h"

#include <gtest/gtest.h>

namespace tamrick::test
{
using velto::test::click;
using velto::test::GestureRecorder;
using velto::test::mouseEvent;

/** The typographic minus the screen writes. */
inline juce::String minus (const juce::String& text)
{
    return text.replace ("-", juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")));
}

class ScreenTest : public testing::Test
{
protected:
    void SetUp() override
    {
        velto::Theme::lockedSkin() = velto::Skin::onyx;
        velto::Theme::apply (velto::Skin::onyx, {});
        // 120 Hz: the feed closes a frame after every sample.
        processor.historyFifo.prepare (120.0);
        screen = std::make_unique<TamrickScreen> (processor);
        screen->setSize (732, 516);
    }

    void TearDown() override { screen.reset(); }

    /** Queues frames whose levels only rise or stay, so the feed's envelopes pass them exactly. */
    void pushFrames (int n, float inDb, float outDb, float gainDb, float detDb)
    {
        for (int i = 0; i < n; ++i)
            processor.historyFifo.accumulate (juce::Decibels::decibelsToGain (inDb),
                                              juce::Decibels::decibelsToGain (outDb), gainDb, detDb);
    }

    /** Runs vertical blanks 1/60 s apart from the given time on; returns the time after the last. */
    double frames (int n, double from)
    {
        for (int i = 0; i < n; ++i)
            screen->onFrame (from + i / 60.0);
        return from + n / 60.0;
    }

    float ceilingParam() { return processor.apvts().getRawParameterValue ("ceiling")->load(); }

    /** Paints the screen into an image at the given display scale. */
    juce::Image paintAt (float scale)
    {
        juce::Image image (juce::Image::RGB, (int) std::ceil (732 * scale), (int) std::ceil (516 * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        screen->paintEntireComponent (g, true);
        return image;
    }

    velto::test::ScopedThemeReset theme;
    TamrickProcessor processor;
    std::unique_ptr<TamrickScreen> screen;
};
} // namespace tamrick::test
