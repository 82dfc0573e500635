/*
 * Compares the row functions in velto::onyx::pixels with what juce::Graphics draws from the same
 * images. The first test covers functions that read an opaque RGB row and write a separate output
 * row; the second covers blendOverArgb, which changes its destination in place. Both use several
 * pixel counts, and check that pixels up to the count match JUCE and that those after it keep
 * their old value.
 */
#include "velto/gui/onyx/PixelRows.h"

#include "support/EachLevel.h"

#include <gtest/gtest.h>

namespace
{
// Gives both TEST_P bodies below a fixture name of their own to be instantiated under.
struct PixelRowsAtEachLevel : velto::test::AtEachLevel
{
};
VELTO_AT_EACH_LEVEL (PixelRowsAtEachLevel);

using namespace velto::onyx;

/** One row's pixels of an image. */
const juce::uint8* row (const juce::Image::BitmapData& data, int y)
{
    return data.getLinePointer (y);
}

TEST_P (PixelRowsAtEachLevel, BlendsAndCopiesAsTheRenderer)
{
    // Every alpha with colours up to it, over a few backgrounds; lengths round the vector widths.
    constexpr int width = 257;
    // Columns 0 to 255 carry each alpha once and column 256 repeats 255. As 257 = 16 x 16 + 1, a
    // full row also leaves one pixel over after whole groups of 16.
    juce::Image below (juce::Image::RGB, width, 3, false), above (juce::Image::ARGB, width, 3, true);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < 3; ++y)
        {
            // The casts wrap on purpose-sized ranges: column 40 gets a red of 280 - 256 = 24, so
            // neighbouring columns differ widely. The three rows have a blue of 0, 120 and 240.
            below.setPixelAt (x, y,
                              juce::Colour ((juce::uint8) (x * 7), (juce::uint8) (255 - x), (juce::uint8) (y * 120)));
            const auto a = (juce::uint8) std::min (x, 255);
            // Red is the alpha divided by 1, 2 or 3 depending on the row, so no component exceeds
            // the alpha.
            above.setPixelAt (x, y, juce::Colour ((juce::uint8) (a / (y + 1)), (juce::uint8) (a / 2), a, a));
        }

    // What JUCE draws: the layer over the background, and the background alone, into RGB and ARGB.
    const auto drawn = [&] (juce::Image::PixelFormat format, bool withLayer) {
        juce::Image image (format, width, 3, true);
        juce::Graphics g (image);
        g.drawImageAt (below, 0, 0);
        if (withLayer)
            g.drawImageAt (above, 0, 0);
        return image;
    };

    // The three functions share one signature: background row, layer row, output row and count.
    // The copy has no layer, so its lambda drops that argument.
    const struct
    {
        const char* what;
        juce::Image::PixelFormat format;
        bool withLayer;
        std::function<void (const juce::uint8*, const juce::uint8*, juce::uint8*, int)> run;
    } cases[] = {
        { "blend into RGB", juce::Image::RGB, true, pixels::blendOverRgb },
        { "blend into ARGB", juce::Image::ARGB, true, pixels::blendOverRgbToArgb },
        { "copy into ARGB", juce::Image::ARGB, false,
          [] (const juce::uint8* rgb, const juce::uint8*, juce::uint8* out, int count) {
              pixels::rgbToArgb (rgb, out, count);
          } },
    };

    const juce::Image::BitmapData in (below, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData layer (above, juce::Image::BitmapData::readOnly);

    // 15, 16 and 17 lie just below, on and just above a group of 16, and a count of 1 has no full
    // group at all.
    for (const auto& c : cases)
        for (const int count : { width, 1, 15, 16, 17, 64 })
        {
            const auto expected = drawn (c.format, c.withLayer);
            juce::Image result (c.format, width, 3, true);
            // Read before the function runs. The image was created cleared, so this one pixel
            // stands for each pixel that should be left alone.
            const auto untouched = result.getPixelAt (0, 0);
            juce::Image::BitmapData out (result, juce::Image::BitmapData::readWrite);
            for (int y = 0; y < 3; ++y)
                c.run (row (in, y), row (layer, y), out.getLinePointer (y), count);

            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x)
                {
                    // Written up to count, untouched after it.
                    const auto want = x < count ? expected.getPixelAt (x, y) : untouched;
                    ASSERT_EQ (result.getPixelAt (x, y).getARGB(), want.getARGB())
                        << c.what << ", " << count << " pixels, at " << x << ", " << y;
                }
        }
}

TEST_P (PixelRowsAtEachLevel, BlendsOverTranslucentPixelsAsTheRenderer)
{
    // The alpha of the result adds up and saturates; every component clamps at 255.
    constexpr int width = 257;
    // Rows are shifted by 100 and 37 is odd, so columns 0 to 255 give the lower picture each alpha
    // once per row, in scattered order. At x = 7, y = 1 it is (259 + 100) % 256 = 103, blended
    // under a layer alpha of 7.
    juce::Image above (juce::Image::ARGB, width, 3, true), under (juce::Image::ARGB, width, 3, true);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < 3; ++y)
        {
            const auto a = (juce::uint8) std::min (x, 255);
            above.setPixelAt (x, y, juce::Colour ((juce::uint8) (a / (y + 1)), (juce::uint8) (a / 2), a, a));
            under.setPixelAt (x, y,
                              juce::Colour ((juce::uint8) (x * 5), (juce::uint8) (y * 90), (juce::uint8) (255 - x),
                                            (juce::uint8) ((x * 37 + y * 100) % 256)));
        }

    auto expected = under.createCopy();
    {
        juce::Graphics g (expected);
        g.drawImageAt (above, 0, 0);
    }

    const juce::Image::BitmapData layer (above, juce::Image::BitmapData::readOnly);
    for (const int count : { width, 1, 15, 16, 17 })
    {
        // The blend overwrites its background, so each count needs a fresh copy; reusing one would
        // blend the layer twice.
        auto result = under.createCopy();
        {
            // The inner scope ends write access to the bitmap before its pixels are read back.
            juce::Image::BitmapData out (result, juce::Image::BitmapData::readWrite);
            for (int y = 0; y < 3; ++y)
                pixels::blendOverArgb (layer.getLinePointer (y), out.getLinePointer (y), count);
        }

        // With a count of 15, column 14 must match JUCE's blend and column 15 must still equal the
        // lower picture.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ (result.getPixelAt (x, y), (x < count ? expected : under).getPixelAt (x, y))
                    << count << " pixels, at " << x << ", " << y;
    }
}
} // namespace
