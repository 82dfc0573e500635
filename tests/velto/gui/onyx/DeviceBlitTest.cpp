/*
 * Checks that drawOnDevice leaves exactly the pixels JUCE's software renderer would leave, and
 * that it returns false and paints nothing where it cannot. Two Targets start from the same noise;
 * one is painted through drawImageTransformed, the other through drawOnDevice, and differingPixels
 * compares the two bitmaps byte by byte. The parameterised tests cover formats, scales, clips,
 * origins and layers, and the plain test at the end covers the refusals.
 */
#include "velto/gui/onyx/DeviceBlit.h"

#include "support/EachLevel.h"

#include <gtest/gtest.h>

namespace
{
// A fixture name of its own, so that the TEST_P bodies below can be instantiated by the macro; the
// refusal test is a plain TEST and does not use it.
struct DeviceBlitAtEachLevel : velto::test::AtEachLevel
{
};
VELTO_AT_EACH_LEVEL (DeviceBlitAtEachLevel);

using namespace velto::onyx;

/** Premultiplied pixels of every opacity, opaque ones included, from a fixed seed. */
juce::Image noise (juce::Image::PixelFormat format, int width, int height, int seed)
{
    // Left uncleared because the loops below write each pixel.
    juce::Image image (format, width, height, false);
    juce::Random random (seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Forces about one pixel in four to be opaque; a plain random alpha would reach 255
            // only once in 256 pixels.
            const auto alpha = random.nextInt (4) == 0 ? 255 : random.nextInt (256);
            image.setPixelAt (x, y,
                              juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                            (juce::uint8) random.nextInt (256), (juce::uint8) alpha));
        }
    return image;
}

// Counts differing pixels, not bytes. Both images must have the same size and format, because the
// loop bounds and the pixel stride are taken from the first one alone.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int wrong = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            wrong += std::memcmp (da.getPixelPointer (x, y), db.getPixelPointer (x, y), (size_t) da.pixelStride) != 0;
    return wrong;
}

/** A window-like target: a bitmap painted through a clip of rectangles at an origin. */
struct Target
{
    // The fixed seed gives two Targets of one format the same background, so a write outside the
    // clip shows up as a difference too.
    Target (juce::Image::PixelFormat format, const juce::RectangleList<int>& clip, juce::Point<int> origin)
        : image (noise (format, 90, 70, 7)), renderer (image, origin, clip), g (renderer)
    {
    }

    // The order of these members matters: the renderer draws into the image and the graphics draws
    // through the renderer, so each must be constructed after the one it refers to.
    juce::Image image;
    juce::LowLevelGraphicsSoftwareRenderer renderer;
    juce::Graphics g;
};

TEST_P (DeviceBlitAtEachLevel, WritesTheSamePixelsAsTheRenderer)
{
    juce::RectangleList<int> clip ({ 3, 2, 80, 60 });
    clip.subtract ({ 20, 10, 15, 30 }); // a hole, as an opaque child leaves in a window's clip

    // In each case the two scales cancel out, so one source pixel covers one device pixel. For
    // scale 1.25, 0.8 x 1.25 = 1 and the offset (3.2, 1.6) becomes (4, 2) device pixels; the
    // offset (5.05, 7.02) is near enough to count as (5, 7).
    const struct
    {
        const char* name;
        juce::AffineTransform transform;
        float scale; // the graphics' own scale, as a display's
    } cases[] = {
        { "whole pixels", juce::AffineTransform::translation (5.0f, -4.0f), 1.0f },
        { "near a whole pixel", juce::AffineTransform::translation (5.05f, 7.02f), 1.0f },
        { "device raster of scale 2", juce::AffineTransform::scale (0.5f).translated (2.5f, 3.0f), 2.0f },
        { "device raster of scale 1.25", juce::AffineTransform::scale (0.8f).translated (3.2f, 1.6f), 1.25f },
    };

    for (const auto destFormat : { juce::Image::ARGB, juce::Image::RGB })
        for (const auto sourceFormat : { juce::Image::ARGB, juce::Image::RGB })
            for (const auto& c : cases)
            {
                const auto what = juce::String (c.name) + (destFormat == juce::Image::ARGB ? " into ARGB" : " into RGB")
                    + (sourceFormat == juce::Image::ARGB ? " from ARGB" : " from RGB");
                const auto source = noise (sourceFormat, 61, 47, 3);

                Target expected (destFormat, clip, { 4, 6 }), direct (destFormat, clip, { 4, 6 });
                for (auto* t : { &expected, &direct })
                {
                    t->g.addTransform (juce::AffineTransform::scale (c.scale));
                    t->g.setColour (juce::Colours::white); // full opacity, as the cached pictures are shown
                }

                expected.g.drawImageTransformed (source, c.transform, false);
                // A refusal must end the test here, since the direct target would still hold its
                // bare background.
                ASSERT_TRUE (drawOnDevice (direct.g, source, c.transform)) << what;
                EXPECT_EQ (differingPixels (expected.image, direct.image), 0) << what;
            }
}

TEST_P (DeviceBlitAtEachLevel, FollowsTheGraphicsStateIntoLayersAndReducedClips)
{
    const auto source = noise (juce::Image::ARGB, 40, 30, 11);
    const auto place = juce::AffineTransform::translation (6.0f, 9.0f);
    Target expected (juce::Image::ARGB, juce::Rectangle<int> (0, 0, 90, 70), {}),
        direct (juce::Image::ARGB, juce::Rectangle<int> (0, 0, 90, 70), {});

    // The origin is set first, so both clip calls are relative to it: the clip becomes (13, 14,
    // 20, 25) in device pixels, with a hole at (17, 16, 5, 5). The picture lands at (9, 11) and
    // covers that whole clip.
    for (auto* t : { &expected, &direct })
    {
        t->g.setOrigin ({ 3, 2 });
        t->g.reduceClipRegion (10, 12, 20, 25);
        t->g.excludeClipRegion ({ 14, 14, 5, 5 });
        t->g.beginTransparencyLayer (0.5f);
    }

    expected.g.drawImageTransformed (source, place, false);
    ASSERT_TRUE (drawOnDevice (direct.g, source, place));
    // The layers reach the images only when they end, so this has to come before the comparison.
    for (auto* t : { &expected, &direct })
        t->g.endTransparencyLayer();

    EXPECT_EQ (differingPixels (expected.image, direct.image), 0);
}

TEST (DeviceBlit, LeavesToTheRendererWhatItWouldResampleOrClipToAPath)
{
    const auto source = noise (juce::Image::RGB, 20, 20, 5);
    Target target (juce::Image::ARGB, juce::Rectangle<int> (0, 0, 90, 70), {});
    // A plain juce::Image copy would share its pixels with the target; createCopy keeps a separate
    // record of them.
    const auto before = target.image.createCopy();

    // An offset of 2.4 is too far from a whole pixel to be snapped, unlike the 5.05 accepted
    // above.
    EXPECT_FALSE (drawOnDevice (target.g, source, juce::AffineTransform::translation (2.4f, 3.0f)));
    EXPECT_FALSE (drawOnDevice (target.g, source, juce::AffineTransform::scale (1.5f)));

    juce::Path round;
    round.addEllipse (5.0f, 5.0f, 30.0f, 30.0f);
    // Comes after the other two refusals because the clip stays on the graphics. The whole-pixel
    // offset used next would otherwise be accepted, so the path alone causes the refusal.
    target.g.reduceClipRegion (round);
    EXPECT_FALSE (drawOnDevice (target.g, source, juce::AffineTransform::translation (2.0f, 3.0f)));

    EXPECT_EQ (differingPixels (before, target.image), 0);
}
} // namespace
