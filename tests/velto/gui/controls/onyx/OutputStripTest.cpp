// The output strip driven frame by frame with synthetic times.

#include "velto/gui/support/ControlFixture.h"
#include "velto/gui/support/ImageCompare.h"

#include "support/AllocationCounter.h"
#include "velto/gui/controls/onyx/OutputStrip.h"
#include "velto/gui/onyx/CacheScaleSource.h"

#include <gtest/gtest.h>

namespace
{
using velto::LevelMeterSource;
using velto::onyx::OutputStrip;

/** Feeds one block whose peak is the given linear level on each channel. */
void feed (LevelMeterSource& source, float left, float right, int channels = 2)
{
    juce::AudioBuffer<float> block (channels, 32);
    block.clear();
    block.setSample (0, 3, left);
    if (channels > 1)
        block.setSample (1, 5, right);
    source.push (block);
}

struct StripFixture : ::testing::Test
{
    velto::test::ScopedThemeReset theme;
    LevelMeterSource source;
    OutputStrip strip { source, {}, "True Peak" };
    double t = 100.0;

    StripFixture() { strip.setSize (96, 420); }

    void frame (double dt)
    {
        t += dt;
        strip.onFrame (t);
    }
};

TEST_F (StripFixture, FallHoldAndPauses)
{
    const float minus6 = juce::Decibels::decibelsToGain (-6.0f);
    feed (source, minus6, minus6);
    frame (0.0); // the first frame steps 1/60 s
    EXPECT_NEAR (strip.channel (0).peakDb, -6.0f, 1.0e-3f);
    EXPECT_NEAR (strip.channel (0).holdDb, -6.0f, 1.0e-3f);

    struct Step
    {
        double dt;
        float peak, hold;
    };
    // Silence: the bar falls 15 dB/s and the hold stays.
    const Step timeline[] = {
        { 0.05, -6.75f, -6.0f },
        { 2.0, -8.25f, -6.0f }, // a 2 s pause counts as 0.1 s
        { 0.1, -9.75f, -6.0f },
    };
    for (const auto& s : timeline)
    {
        frame (s.dt);
        EXPECT_NEAR (strip.channel (0).peakDb, s.peak, 1.0e-3f);
        EXPECT_NEAR (strip.channel (0).holdDb, s.hold, 1.0e-3f);
    }

    // 0.25 s have passed on the strip's clock. The hold drops to the bar once more than 1.5 s
    // have passed since it was set (after 13 more frames), then stays there for 1.5 s.
    for (int k = 1; k <= 26; ++k)
    {
        frame (0.1);
        const float expected = k < 13 ? -6.0f : -6.0f - 15.0f * 1.55f;
        EXPECT_NEAR (strip.channel (0).holdDb, expected, 1.0e-2f) << k;
    }
    EXPECT_NEAR (strip.channel (0).peakDb, -6.0f - 15.0f * 2.85f, 1.0e-2f);
}

TEST_F (StripFixture, ClipLampsLatchUntilAClick)
{
    feed (source, 1.0f, 0.9998f);
    frame (0.016);
    EXPECT_TRUE (strip.channel (0).clipped);
    EXPECT_FALSE (strip.channel (1).clipped);

    for (int i = 0; i < 100; ++i)
        frame (0.1);
    EXPECT_TRUE (strip.channel (0).clipped);

    int resets = 0;
    strip.setHeldReading (nullptr, [&] {
        EXPECT_FALSE (strip.channel (0).clipped); // called after the reset
        ++resets;
    });
    for (auto mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                       juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier) })
    {
        feed (source, 1.0f, 1.0f);
        frame (0.016);
        strip.mouseDown (velto::test::mouseEvent (strip, { 40, 200 }, mods));
        EXPECT_FALSE (strip.channel (0).clipped);
        EXPECT_FALSE (strip.channel (1).clipped);
        EXPECT_EQ (strip.channel (0).holdDb, strip.channel (0).peakDb);
        EXPECT_EQ (strip.readoutText(), "-");
    }
    EXPECT_EQ (resets, 3);
}

TEST_F (StripFixture, MonoSourceDrivesBothBars)
{
    feed (source, 0.5f, 0.0f, 1);
    frame (0.016);
    EXPECT_NEAR (strip.channel (1).peakDb, strip.channel (0).peakDb, 1.0e-6f);
    EXPECT_NEAR (strip.channel (1).peakDb, -6.0206f, 1.0e-3f);
}

TEST_F (StripFixture, HeldReadoutOwnMaximumOrHook)
{
    feed (source, 0.5f, 0.25f);
    frame (0.016);
    feed (source, 0.1f, 0.1f);
    frame (0.016);
    EXPECT_NEAR (strip.getHeldDb(), -6.0206f, 1.0e-3f);
    EXPECT_EQ (strip.readoutText(),
               juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92"
                                                     "6.0")));

    float hook = -3.04f;
    strip.setHeldReading ([&] { return hook; }, nullptr);
    frame (0.016); // no samples: the hook is still asked
    EXPECT_EQ (strip.readoutText(),
               juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92"
                                                     "3.0")));
    hook = -100.0f;
    frame (0.016);
    EXPECT_EQ (strip.readoutText(), "-");
    hook = 0.0f;
    frame (0.016);
    EXPECT_EQ (strip.readoutText(), "0.0");

    // A reading that is no number shows as nothing held.
    hook = std::numeric_limits<float>::quiet_NaN();
    frame (0.016);
    EXPECT_EQ (strip.readoutText(), "-");
}

TEST_F (StripFixture, ScaleAndLayout)
{
    EXPECT_EQ (strip.getMeterArea(), juce::Rectangle<float> (25.6f, 83.2f, 44.0f, 420.0f - 83.2f - 32.0f));
    EXPECT_FLOAT_EQ (strip.yForDb (0.0f), 83.2f + 4.8f);
    EXPECT_FLOAT_EQ (strip.yForDb (6.0f), 83.2f + 4.8f);
    EXPECT_NEAR (strip.yForDb (-24.0f), 83.2f + 4.8f + (strip.getMeterArea().getHeight() - 9.6f) * 0.62f, 1.0e-3f);
    EXPECT_FLOAT_EQ (strip.yForDb (-90.0f), strip.getMeterArea().getBottom() - 4.8f);

    struct Case
    {
        float meterHeight;
        size_t numbers;
    };
    for (auto c : { Case { 241.0f, 10 }, Case { 210.0f, 8 }, Case { 200.0f, 5 } })
    {
        strip.setSize (96, juce::roundToInt (c.meterHeight + 83.2f + 32.0f));
        strip.resized();
        EXPECT_EQ (strip.scaleNumbers().size(), c.numbers) << c.meterHeight;
    }

    // A strip too short for its meter keeps a meter of height 0: nothing of a meter is drawn
    // up over its readout, which looks as it does on a strip of full height.
    const auto paint = [this] (int height) {
        strip.setSize (96, height);
        juce::Image image (juce::Image::ARGB, 96, height, true);
        juce::Graphics g (image);
        strip.paintEntireComponent (g, false);
        return image;
    };
    const auto tall = paint (420);
    const auto shortStrip = paint (60);
    EXPECT_EQ (strip.getMeterArea().getHeight(), 0.0f);

    const auto readout = strip.getReadoutArea().reduced (3.0f).getSmallestIntegerContainer();
    EXPECT_EQ (velto::test::differingPixels (shortStrip, tall, readout), 0) << readout.toString();
}

TEST_F (StripFixture, FramesRepaintOnlyWhatMoved)
{
    const auto meter = strip.getMeterArea();
    const auto bars = juce::Rectangle<float> (28.0f, meter.getY(), 40.0f, meter.getHeight() + 3.0f);
    frame (0.0);

    struct Step
    {
        const char* what;
        float left, right; // linear peaks fed before the frame; negative: none
        bool repaints;
        bool lampsOrReadout; // the repaint reaches above the meter
    };
    const Step steps[] = {
        { "silence stays silent", -1.0f, -1.0f, false, false },
        { "a bar rises", 0.25f, 0.25f, true, true },
        { "the bar falls a little", -1.0f, -1.0f, true, false },
        { "a clip latches a lamp", 1.0f, 0.0f, true, true },
    };
    for (const auto& s : steps)
    {
        if (s.left >= 0.0f)
            feed (source, s.left, s.right);
        frame (0.016);
        const auto area = strip.getFrameRepaint();
        EXPECT_EQ (! area.isEmpty(), s.repaints) << s.what;
        EXPECT_EQ (! area.isEmpty() && area.getBounds().getY() < (int) meter.getY(), s.lampsOrReadout) << s.what;

        if (! s.lampsOrReadout)
        {
            for (const auto& r : area)
                EXPECT_TRUE (bars.contains (r.toFloat())) << s.what << " " << r.toString();
        }
    }

    // Falling bars repaint strips about as high as they fell, not the meter.
    for (int i = 0; i < 40; ++i)
        frame (0.016);
    frame (0.016);
    for (const auto& r : strip.getFrameRepaint())
        EXPECT_LT (r.getHeight(), 12) << r.toString();
}

TEST_F (StripFixture, FrameRepaintsBuildTheWholePicture)
{
    // Each frame paints only its repaint area over the last picture; the result must match a
    // picture painted whole.
    for (const float scale : { 1.0f, 2.0f })
    {
        const auto paint = [&] (juce::Image& image, const juce::RectangleList<int>* area) {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            if (area != nullptr)
                g.reduceClipRegion (*area);
            if (area == nullptr || ! area->isEmpty())
                strip.paintEntireComponent (g, false);
        };
        const auto blank = [&] {
            return juce::Image (juce::Image::ARGB, (int) (96 * scale), (int) (420 * scale), true);
        };

        auto image = blank();
        frame (0.016);
        paint (image, nullptr);

        const float levels[] = { 0.5f, 0.9f, -1.0f, 1.0f, 0.1f, -1.0f, 0.3f, 0.05f, -1.0f, -1.0f };
        for (int i = 0; i < 120; ++i)
        {
            const float level = levels[(i / 3) % 10];
            if (level >= 0.0f)
                feed (source, level, level * 0.7f);
            frame (i == 60 ? 1.0 : 0.05);
            paint (image, &strip.getFrameRepaint());
        }

        auto whole = blank();
        paint (whole, nullptr);
        juce::Rectangle<int> differing;
        for (int y = 0; y < whole.getHeight(); ++y)
            for (int x = 0; x < whole.getWidth(); ++x)
                if (whole.getPixelAt (x, y) != image.getPixelAt (x, y))
                    differing = differing.getUnion ({ x, y, 1, 1 });
        EXPECT_TRUE (differing.isEmpty()) << scale << ": " << differing.toString();
    }
}

TEST_F (StripFixture, FrameStepAllocatesNothing)
{
    // Levels, holds, lamps and the readout text change from frame to frame; the feed itself
    // (which makes a buffer) stays outside the count.
    float reading = -20.0f;
    strip.setHeldReading ([&reading] { return reading; }, nullptr);
    juce::Component parent;
    parent.setBounds (0, 0, 200, 500);
    parent.addAndMakeVisible (strip);

    int allocations = 0, overlapping = 0;
    for (int i = 0; i < 300; ++i)
    {
        const float level = (float) ((i * 7) % 11) / 10.0f;
        feed (source, level, 1.0f - level);
        reading = i % 13 == 0 ? std::numeric_limits<float>::quiet_NaN() : -30.0f + (float) (i % 40);
        if (i % 17 == 0)
            strip.mouseDown (velto::test::mouseEvent (strip, { 40, 200 }));
        {
            velto::test::ScopedAllocationCounter counter;
            frame (i % 50 == 0 ? 2.0 : 0.016);
            allocations += counter.count();
        }

        // A window merges overlapping repaint areas through a list on the heap; areas apart by
        // a pixel stay apart at any display scale of 1 or more.
        const auto& areas = strip.getFrameRepaint();
        for (int a = 0; a < areas.getNumRectangles(); ++a)
            for (int b = a + 1; b < areas.getNumRectangles(); ++b)
                overlapping += areas.getRectangle (a).expanded (1).intersects (areas.getRectangle (b)) ? 1 : 0;
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (overlapping, 0);
}

/** An editor that holds the cache scale during a live resize, as the shell does. */
struct ResizingEditor : juce::Component, velto::onyx::CacheScaleSource
{
    float frozen = 0.0f;
    float scaleForCaches (float scale) override { return frozen > 0.0f ? frozen : scale; }
};

TEST (OutputStripCache, TheStaticLayerFollowsThePlateOnceAResizeSettles)
{
    velto::test::ScopedThemeReset theme;
    LevelMeterSource source;
    const auto paint = [] (OutputStrip& strip) {
        juce::Image image (juce::Image::ARGB, 96, 420, true);
        juce::Graphics g (image);
        strip.paintEntireComponent (g, false);
        return image;
    };

    ResizingEditor editor, other;
    OutputStrip strip (source, {}, "True Peak"), fresh (source, {}, "True Peak");
    for (auto [e, s] : { std::pair { &editor, &strip }, std::pair { &other, &fresh } })
    {
        e->setBounds (0, 0, 200, 500);
        e->addAndMakeVisible (*s);
        s->setBounds (10, 10, 96, 420);
    }

    // During the resize the plate is rendered at the frozen scale; once it settles, the strip
    // shows what a strip that never saw the resize shows.
    editor.frozen = 3.0f;
    const auto frozen = paint (strip);
    editor.frozen = 0.0f;
    const auto settled = paint (strip);
    const auto reference = paint (fresh);
    EXPECT_GT (velto::test::differingPixels (frozen, reference), 1000);
    EXPECT_EQ (velto::test::differingPixels (settled, reference), 0);
}

TEST (OutputStripLayout, KnobsAndKeyStackFromTheBottom)
{
    velto::test::ScopedThemeReset theme;
    velto::test::ControlsProduct processor;
    LevelMeterSource source;
    std::vector<std::unique_ptr<velto::Knob>> owned;
    std::vector<velto::Knob*> knobs;
    for (int i = 0; i < 3; ++i)
    {
        owned.push_back (
            std::make_unique<velto::Knob> (processor.param ("gain"), nullptr, "K", velto::Knob::Style::unipolar));
        knobs.push_back (owned.back().get());
    }
    velto::onyx::SegmentSwitch key ({ "AUTO" }, "Auto");
    OutputStrip strip (source, knobs, "Out");
    strip.setSize (96, 800);
    strip.setAutoKey (&key, 1);

    EXPECT_NEAR (strip.getMeterArea().getHeight(), 800.0f - 83.2f - 372.0f, 1.0e-3f);
    EXPECT_EQ (knobs[2]->getBottom(), 800 - 14);
    EXPECT_NEAR ((float) (knobs[2]->getY() - knobs[1]->getY()), 133.6f, 0.6f);
    EXPECT_NEAR ((float) (key.getY() - knobs[1]->getBottom()), 9.2f, 1.0f);
}
} // namespace
