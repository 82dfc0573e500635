/*
 * Tests the path from a display scale to a cached bitmap and back to device pixels. cacheScale
 * picks a clamped scale, asking an enclosing CacheScaleSource if there is one; PlateCache renders
 * a plate at that scale and keeps the bitmap until an input changes; drawPixelExact places a
 * bitmap on the device grid, and DisplayCopy keeps a resampled copy for a display of another
 * scale. The layout tests check where plates go and which part of them is opaque. Whether
 * something was rendered anew is judged by comparing juce::Image handles, which are equal only
 * when they share the same pixel data.
 */
#include "velto/gui/onyx/PlateCache.h"
#include "velto/gui/onyx/CacheScaleSource.h"
#include "velto/gui/onyx/PlateLayout.h"

#include <gtest/gtest.h>

namespace
{
using namespace velto::onyx;

/** A canvas whose graphics context reports a given physical pixel scale. */
struct ScaledCanvas
{
    // Width and height are in logical units and the bitmap is scaled up to match: 120 at scale 2
    // gives 240 pixels. Without the added transform the context would report a scale of 1.
    explicit ScaledCanvas (float scale, int width = 120, int height = 120)
        : image (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), true),
          g (image)
    {
        g.addTransform (juce::AffineTransform::scale (scale));
    }

    // Must be declared before the graphics, which is constructed on it.
    juce::Image image;
    juce::Graphics g;
};

/** An enclosing editor that freezes the cache scale during a live resize, as the shell does. */
struct FreezingEditor : juce::Component, CacheScaleSource
{
    // The tests set these fields directly to start and end a resize or to plant an answer. A
    // lastCacheScale of 0 means that nothing has been recorded yet.
    bool liveResizing = false;
    float lastCacheScale = 0.0f;
    int questions = 0;

    // Each call is counted, frozen or not. A first question during a live resize has no earlier
    // scale to return, so it records and returns the one it was given.
    float scaleForCaches (float scale) override
    {
        ++questions;
        if (liveResizing && lastCacheScale > 0.0f)
            return lastCacheScale;
        lastCacheScale = scale;
        return scale;
    }
};

TEST (CacheScale, ClampsTheDisplayScaleWithoutAnEditor)
{
    juce::Component component;
    // The range is 2 to 4, so a display of 1 is raised to 2, 2.5 passes unchanged and 5 is lowered
    // to 4.
    for (auto [display, expected] : { std::pair { 1.0f, 2.0f }, { 2.5f, 2.5f }, { 5.0f, 4.0f } })
    {
        ScaledCanvas canvas (display, 4, 4);
        EXPECT_FLOAT_EQ (cacheScale (canvas.g, component, 2.0f, 4.0f), expected) << display;
    }
}

TEST (CacheScale, AsksOnlyTheNearestEditorAndClampsItsAnswer)
{
    // Nested as outer, inner, middle, cached. The search has to pass the plain middle component
    // and stop at inner, which leaves the question count of outer at 0.
    FreezingEditor outer, inner;
    juce::Component middle, cached;
    outer.addChildComponent (inner);
    inner.addChildComponent (middle);
    middle.addChildComponent (cached);

    ScaledCanvas atTwo (2.0f, 4, 4), atThree (3.0f, 4, 4);
    EXPECT_FLOAT_EQ (cacheScale (atTwo.g, cached, 2.0f, 4.0f), 2.0f);
    EXPECT_EQ (inner.questions, 1);
    EXPECT_EQ (outer.questions, 0);

    // During a live resize the scale stays frozen at the last recorded value.
    inner.liveResizing = true;
    EXPECT_FLOAT_EQ (cacheScale (atThree.g, cached, 2.0f, 4.0f), 2.0f);
    inner.liveResizing = false;
    EXPECT_FLOAT_EQ (cacheScale (atThree.g, cached, 2.0f, 4.0f), 3.0f);
    EXPECT_FLOAT_EQ (inner.lastCacheScale, 3.0f);

    // An answer outside the range is clamped again.
    inner.lastCacheScale = 7.0f;
    // Frozen with a planted 7, the editor answers 7 whatever the display is, so the result of 4
    // can only come from a clamp applied after the answer.
    inner.liveResizing = true;
    EXPECT_FLOAT_EQ (cacheScale (atThree.g, cached, 2.0f, 4.0f), 4.0f);
}

TEST (PlateCache, RendersOnlyWhenSizeScaleFinishOrVariantChange)
{
    juce::Component owner;
    owner.setBounds (0, 0, 120, 120);
    PlateCache cache;

    // The rows run in order against one cache, so each is judged by what the earlier ones left
    // behind and cannot be reordered freely. blitScale is the scale the cache holds afterwards: at
    // a display of 2.008 it stays 2.0, and the next row is therefore 0.02 away from it, not 0.012.
    const struct
    {
        float display;
        juce::Rectangle<int> plate;
        Finish finish;
        int variant;
        bool renders;
        float blitScale;
    } steps[] = {
        { 2.0f, { 10, 10, 60, 40 }, Finish::purple, 1, true, 2.0f },    // first paint
        { 2.0f, { 10, 10, 60, 40 }, Finish::purple, 1, false, 2.0f },   // ordinary repaint
        { 2.0f, { 30, 20, 60, 40 }, Finish::purple, 1, false, 2.0f },   // moved
        { 2.008f, { 30, 20, 60, 40 }, Finish::purple, 1, false, 2.0f }, // within tolerance
        { 2.02f, { 30, 20, 60, 40 }, Finish::purple, 1, true, 2.02f },  // beyond it
        { 1.0f, { 30, 20, 60, 40 }, Finish::purple, 1, true, 2.0f },    // a scale-1 display renders at 2
        { 1.0f, { 30, 20, 61, 40 }, Finish::purple, 1, true, 2.0f },    // wider
        { 1.0f, { 30, 20, 61, 41 }, Finish::purple, 1, true, 2.0f },    // taller
        { 1.0f, { 30, 20, 61, 41 }, Finish::black, 1, true, 2.0f },     // finish
        { 1.0f, { 30, 20, 61, 41 }, Finish::black, 2, true, 2.0f },     // variant
        { 5.0f, { 30, 20, 61, 41 }, Finish::black, 2, true, 4.0f },     // capped at 4
    };

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        const auto& step = steps[i];
        // Shares the pixel data instead of copying it. Holding on to it also keeps the old bitmap
        // alive, so a new one cannot be mistaken for it.
        const auto before = cache.image;
        ScaledCanvas canvas (step.display);
        cache.paint (canvas.g, owner, step.plate, step.finish, step.variant);

        EXPECT_EQ (cache.image != before, step.renders) << "step " << i;
        EXPECT_FLOAT_EQ (cache.scale, step.blitScale) << "step " << i;
        EXPECT_EQ (cache.size, juce::Point<int> (step.plate.getWidth(), step.plate.getHeight()));
        // The bitmap is 64 units wider than the plate, 32 on each side. In the first step that
        // makes (60 + 64) x 2 = 248 pixels.
        EXPECT_EQ (cache.image.getWidth(), juce::roundToInt ((float) (step.plate.getWidth() + 64) * cache.scale));
    }
}

TEST (PlateCache, KeepsItsScaleWhileTheEditorResizesLive)
{
    // Serves as the parent of the owner, so the cache takes its scale from here instead of
    // straight from the display.
    FreezingEditor editor;
    juce::Component owner;
    editor.addAndMakeVisible (owner);
    PlateCache cache;
    const juce::Rectangle<int> plate (10, 10, 60, 40);

    // Paints once on a display of the given scale and tells whether that rendered a new bitmap.
    const auto paintAt = [&] (float display) {
        const auto before = cache.image;
        ScaledCanvas canvas (display);
        cache.paint (canvas.g, owner, plate, Finish::purple, 4);
        return cache.image != before;
    };

    EXPECT_TRUE (paintAt (2.0f));
    editor.liveResizing = true;
    // The display now reports 3, but the frozen answer is still 2, so the cached bitmap stays
    // valid and is reused.
    EXPECT_FALSE (paintAt (3.0f));
    EXPECT_FLOAT_EQ (cache.scale, 2.0f);

    editor.liveResizing = false;
    // The first paint after the resize catches up with the real scale, which costs one new render.
    EXPECT_TRUE (paintAt (3.0f));
    EXPECT_FLOAT_EQ (cache.scale, 3.0f);
    EXPECT_FLOAT_EQ (editor.lastCacheScale, 3.0f);
}

TEST (PlateCache, ChamferFollowsThePlateWidth)
{
    // Design point (11, 2) lies on the lit corner facet with a chamfer of 12 and outside the body with 18.
    juce::Component owner;
    // Widths 119 and 120 sit on either side of the switch from the small chamfer to the large one.
    // The cut corner satisfies x + y < chamfer, and 11 + 2 = 13 is beyond 12 but short of 18.
    for (auto [width, onBody] : { std::pair { 119, true }, { 120, false } })
    {
        PlateCache cache;
        ScaledCanvas canvas (1.0f, 200, 100);
        cache.paint (canvas.g, owner, { 40, 40, width, 50 }, Finish::black, 0);
        // A design unit is 0.8 logical units and the cache renders a scale-1 display at 2, hence
        // 1.6 pixels per design unit. The 40 is the margin round the plate, 40 x 0.8 = 32 logical
        // units, so the sampled pixel is (81, 67).
        const auto pixel = cache.image.getPixelAt ((int) ((40 + 11.0f) * 1.6f), (int) ((40 + 2.0f) * 1.6f));
        EXPECT_EQ (pixel.getBrightness() > 0.4f, onBody) << width;
    }
}

TEST (PixelExactBlit, SnapsAFractionalCornerToTheDeviceGridOfTheTopLevel)
{
    juce::Component top, child;
    top.setBounds (0, 0, 100, 100);
    top.addAndMakeVisible (child);
    child.setBounds (10, 7, 40, 40);

    juce::Image tile (juce::Image::ARGB, 4, 4, false);
    tile.clear (tile.getBounds(), juce::Colours::red);

    // Child origin at device pixel (20, 14); corner 0.3 -> (10.3 x 2 = 20.6 -> 21) -> 0.5.
    ScaledCanvas canvas (2.0f, 40, 40);
    // The canvas origin stands for the child's corner. Device pixel 21 is 1 to the right of the
    // child's 20, and vertically 7.3 x 2 = 14.6 rounds to 15, 1 below 14. The 4 pixel tile
    // therefore covers 1 to 4 both ways, and 0 and 5 stay clear.
    drawPixelExact (canvas.g, child, tile, { 0.3f, 0.3f }, 2.0f);

    EXPECT_EQ (canvas.image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (canvas.image.getPixelAt (1, 1), juce::Colours::red);
    EXPECT_EQ (canvas.image.getPixelAt (4, 4), juce::Colours::red);
    EXPECT_EQ (canvas.image.getPixelAt (5, 5).getAlpha(), 0);
    EXPECT_EQ (canvas.image.getPixelAt (5, 1).getAlpha(), 0);
}

TEST (PixelExactBlit, CopiesPixelsAsTheyAreAtFractionalScales)
{
    // A child painted as JUCE paints it (origin moved to the child), at display scales whose
    // products with the child's position are not whole pixels: the scale in the display, or
    // in a scaled editor between the window and the child (a host's display scale).
    juce::Image tile (juce::Image::ARGB, 9, 7, false);
    // Each pixel gets a colour of its own, so a shifted, repeated or blended pixel cannot pass for
    // the right one.
    for (int y = 0; y < tile.getHeight(); ++y)
        for (int x = 0; x < tile.getWidth(); ++x)
            tile.setPixelAt (x, y, juce::Colour ((juce::uint8) (20 * x + 5), (juce::uint8) (30 * y + 5), 200));

    for (const bool inEditor : { false, true })
        for (const float scale : { 1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 2.5f })
            for (const float corner : { 0.0f, 0.3f, 11.7f })
            {
                juce::Component top, editor, child;
                top.setBounds (0, 0, 600, 600);
                top.addAndMakeVisible (editor);
                editor.setBounds (0, 0, 200, 200);
                editor.addAndMakeVisible (child);
                child.setBounds (13, 7, 100, 100);

                // In the editor case the canvas stays at scale 1 and the editor's transform
                // supplies the scale; applying both would scale twice.
                ScaledCanvas canvas (inEditor ? 1.0f : scale, 600, 600);
                if (inEditor)
                {
                    editor.setTransform (juce::AffineTransform::scale (scale));
                    canvas.g.addTransform (editor.getTransform());
                }
                // Comes after the scale, so the child's position is scaled too: at 1.25 its corner
                // (13, 7) falls on (16.25, 8.75), off the pixel grid.
                canvas.g.setOrigin (child.getPosition());
                drawPixelExact (canvas.g, child, tile, { corner, corner }, scale);

                // The tile's first pixel lands on the grid; every other one must follow it exactly.
                juce::Point<int> at { -1, -1 };
                // Looks for an exact match of the tile's first colour and stops at the first hit.
                // If resampling had changed that pixel, the position would stay at -1 and the
                // assertion below would end the test before it is used as an offset.
                for (int y = 0; y < canvas.image.getHeight() && at.x < 0; ++y)
                    for (int x = 0; x < canvas.image.getWidth() && at.x < 0; ++x)
                        if (canvas.image.getPixelAt (x, y) == tile.getPixelAt (0, 0))
                            at = { x, y };
                const auto where = juce::String (inEditor ? "editor " : "display ") + juce::String (scale) + " "
                    + juce::String (corner);
                ASSERT_GE (at.x, 0) << where;

                int wrong = 0;
                for (int y = 0; y < tile.getHeight(); ++y)
                    for (int x = 0; x < tile.getWidth(); ++x)
                        wrong += canvas.image.getPixelAt (at.x + x, at.y + y) != tile.getPixelAt (x, y) ? 1 : 0;
                EXPECT_EQ (wrong, 0) << where;
                // Within a device pixel of where it was asked for.
                const auto asked = (juce::Point<float> (corner, corner) + child.getPosition().toFloat()) * scale;
                EXPECT_LE (std::abs ((float) at.x - asked.x), 1.0f) << where;
            }
}

TEST (PixelExactBlit, ShowsThePictureAsRenderedWhateverColourWasSet)
{
    juce::Component owner;
    owner.setBounds (0, 0, 20, 20);
    juce::Image tile (juce::Image::ARGB, 4, 4, false);
    tile.clear (tile.getBounds(), juce::Colours::red);

    ScaledCanvas canvas (1.0f, 20, 20);
    // JUCE draws images with the opacity of the current colour, so without a precaution in
    // drawPixelExact the red tile would come out at 40 percent.
    canvas.g.setColour (juce::Colours::white.withAlpha (0.4f));
    drawPixelExact (canvas.g, owner, tile, { 2.0f, 2.0f }, 1.0f);
    EXPECT_EQ (canvas.image.getPixelAt (3, 3), juce::Colours::red);

    // The caller's colour is left as it was.
    canvas.g.fillRect (10, 10, 2, 2);
    EXPECT_EQ (canvas.image.getPixelAt (10, 10).getAlpha(), juce::Colours::white.withAlpha (0.4f).getAlpha());
}

TEST (PlateLayout, RowMatchesTheLimiterPlate)
{
    // Sizes are design units times 0.8: 670 gives 536 and 166 gives 132.8, rounded to 133. The row
    // is centred, (820 - 536) / 2 = 142, and ends 24 above the bottom, 600 - 24 - 133 = 443.
    const auto plates = plates::row ({ 0, 0, 820, 600 }, { 670 }, 166, 18);
    ASSERT_EQ (plates.size(), 1u);
    EXPECT_EQ (plates[0], juce::Rectangle<int> (142, 443, 536, 133));

    // Widths of 80 and 120 with a gap of 10 x 0.8 = 8 make 208, so the row starts at (400 - 208) /
    // 2 = 96 and the second plate at 96 + 80 + 8 = 184.
    const auto two = plates::row ({ 0, 0, 400, 300 }, { 100, 150 }, 50, 10);
    ASSERT_EQ (two.size(), 2u);
    EXPECT_EQ (two[0], juce::Rectangle<int> (96, 236, 80, 40));
    EXPECT_EQ (two[1], juce::Rectangle<int> (184, 236, 120, 40));
    EXPECT_TRUE (plates::row ({ 0, 0, 820, 600 }, {}, 166, 18).empty());
}

TEST (PlateLayout, StackGrowsUpwardsBottomFirst)
{
    EXPECT_TRUE (plates::stack ({ 0, 0, 400, 300 }, 100, 0, 50, 10).empty());
    // The first plate sits where a row's would, at 300 - 24 - 40 = 236; the next is one height and
    // one gap higher, 236 - 40 - 8 = 188.
    const auto plates = plates::stack ({ 0, 0, 400, 300 }, 100, 2, 50, 10);
    ASSERT_EQ (plates.size(), 2u);
    EXPECT_EQ (plates[0], juce::Rectangle<int> (160, 236, 80, 40));
    EXPECT_EQ (plates[1], juce::Rectangle<int> (160, 188, 80, 40));
}

TEST (PlateLayout, OpaqueCoreLeavesOutTheChamfers)
{
    // Chamfers of 12 and 18 design units are 9.6 and 14.4 logical units, rounded up to insets of
    // 10 and 15. The second plate is away from the origin, so the region must follow the plate's
    // position.
    const struct
    {
        juce::Rectangle<int> plate;
        int inset;
    } cases[] = { { { 0, 0, 119, 60 }, 10 }, { { 5, 5, 120, 60 }, 15 } };

    for (const auto& c : cases)
    {
        juce::RectangleList<int> list;
        plates::addOpaque (list, c.plate);
        EXPECT_TRUE (list.containsPoint (c.plate.getCentre()));
        // The opaque region is a cross: a square of the inset's size is missing at the corner,
        // while both edges belong to it from the inset onwards.
        EXPECT_FALSE (list.containsPoint (c.plate.getPosition() + juce::Point<int> (c.inset - 1, c.inset - 1)));
        EXPECT_TRUE (list.containsPoint (c.plate.getPosition() + juce::Point<int> (c.inset, 0)));
        EXPECT_TRUE (list.containsPoint (c.plate.getPosition() + juce::Point<int> (0, c.inset)));
    }

    // Insets of 10 on both sides need 20, more than the 15 available, so nothing is added.
    juce::RectangleList<int> thin;
    plates::addOpaque (thin, { 0, 0, 15, 15 });
    EXPECT_TRUE (thin.isEmpty());
}
} // namespace

namespace
{
TEST (DisplayCopy, ResamplesOnceForADisplayOfAnotherScale)
{
    juce::Component owner;
    owner.setBounds (0, 0, 40, 40);

    // A bitmap cached at scale 2: a white square in the left half.
    juce::Image cached (juce::Image::ARGB, 80, 80, true);
    {
        juce::Graphics g (cached);
        g.setColour (juce::Colours::white);
        g.fillRect (0, 0, 40, 80);
    }

    DisplayCopy copy;

    // At the cache's own scale it is blitted as it is; no copy is made.
    {
        ScaledCanvas atTwo (2.0f, 40, 40);
        // Pixel (10, 10) of this canvas is pixel (10, 10) of the bitmap too, inside the white
        // half.
        copy.draw (atTwo.g, owner, cached, {}, 2.0f);
        EXPECT_FALSE (copy.image.isValid());
        EXPECT_EQ (atTwo.image.getPixelAt (10, 10), juce::Colours::white);
    }

    // At scale 1 the copy is made once and reused while the bitmap stays the same.
    ScaledCanvas atOne (1.0f, 40, 40);
    copy.draw (atOne.g, owner, cached, {}, 2.0f);
    // Keeps the first copy's pixel data alive, so the comparisons below tell reuse from a new copy
    // reliably.
    const auto first = copy.image;
    ASSERT_TRUE (first.isValid());
    // 80 pixels cached at scale 2 shrink to 40 at scale 1, and the white half to 20. Column 5 is
    // thus white and column 30 clear.
    EXPECT_EQ (first.getWidth(), 40);
    copy.draw (atOne.g, owner, cached, {}, 2.0f);
    EXPECT_TRUE (copy.image == first);
    EXPECT_EQ (atOne.image.getPixelAt (5, 20), juce::Colours::white);
    EXPECT_EQ (atOne.image.getPixelAt (30, 20).getAlpha(), 0);

    // A new bitmap makes a new copy.
    copy.draw (atOne.g, owner, cached.createCopy(), {}, 2.0f);
    EXPECT_FALSE (copy.image == first);
}
TEST (PlateCache, BlendsOnlyThePartOfThePlateThatShows)
{
    // Faint shadow ends are left out; the bounds grow to whole steps.
    juce::Image image (juce::Image::ARGB, 40, 20, true);
    image.setPixelAt (10, 5, juce::Colours::black.withAlpha ((juce::uint8) 200));
    image.setPixelAt (17, 13, juce::Colours::black.withAlpha ((juce::uint8) 3));
    image.setPixelAt (30, 1, juce::Colours::black.withAlpha ((juce::uint8) 2));
    // Only alphas above 2 count, which drops the pixel at (30, 1). The other two span columns 10
    // to 17 and rows 5 to 13; in steps of 4 that grows to 8 to 20 and 4 to 16, hence 12 by 12.
    EXPECT_EQ (PlateCache::visibleBounds (image, 2, 4), juce::Rectangle<int> (8, 4, 12, 12));
    // The limit itself does not count as visible: the strongest pixel has an alpha of exactly 200,
    // so the result is empty.
    EXPECT_EQ (PlateCache::visibleBounds (image, 200, 4), juce::Rectangle<int>());
    EXPECT_EQ (PlateCache::visibleBounds (image, 2, 1), juce::Rectangle<int> (10, 5, 8, 9));
    // An RGB image has no alpha to search, so its full bounds are returned, and the step of 4 does
    // not push them past 7 by 3.
    EXPECT_EQ (PlateCache::visibleBounds (juce::Image (juce::Image::RGB, 7, 3, true), 2, 4),
               juce::Rectangle<int> (0, 0, 7, 3));
}
} // namespace
