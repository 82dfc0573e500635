#include "velto/gui/onyx/PlateRenderer.h"
#include "velto/gui/onyx/Palette.h"
#include "velto/gui/onyx/PlateGrain.h"
#include "velto/gui/toolkit/Theme.h"

#include "support/Deadline.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace velto::onyx;

juce::Image render (juce::Point<int> size, Finish finish, int variant, float scale = 2.0f)
{
    return renderPlate (size, scale, finish, variant, { 0.3f * (float) size.x, 6.4f }, size.x < 120 ? 12.0f : 18.0f);
}

/** Counts the pixels of a region that differ between two images of equal size. */
int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> region)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            count += da.getPixelColour (x, y) != db.getPixelColour (x, y) ? 1 : 0;
    return count;
}

bool sameBytes (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    return differingPixels (a, b, a.getBounds()) == 0;
}

/** Image pixels of a design point of a plate rendered at scale 2 (u = 1.6, origin 40 units in). */
juce::Point<int> pixelOf (float designX, float designY)
{
    return { (int) ((designX + 40.0f) * 1.6f), (int) ((designY + 40.0f) * 1.6f) };
}

TEST (PlateRenderer, SizesFollowTheWorkedExample)
{
    const auto plate = render ({ 536, 133 }, Finish::purple, 23);
    EXPECT_EQ (plate.getWidth(), 1200);
    EXPECT_EQ (plate.getHeight(), 394);

    // Wd = 670, Hd = 166.25, so the inner area is 664 x 160.25 units: 1062 x 256 grain pixels.
    const auto grain = detail::renderGrain (paletteFor (Finish::purple), 23, 1.6f, 664.0f, 160.25f);
    EXPECT_EQ (grain.getWidth(), 1062);
    EXPECT_EQ (grain.getHeight(), 256);
}

TEST (PlateRenderer, GeneratorIsSeededFromTheVariant)
{
    // s = variant x 2654435761 + 1234567, then s = s x 1664525 + 1013904223, U = (s >> 8) / 2^24.
    for (int variant : { 0, 1, 23, 37, -5 })
    {
        auto s = (std::uint64_t) (std::uint32_t) variant * 2654435761ull + 1234567ull;
        s &= 0xFFFFFFFFull;
        detail::PlateRandom random (variant);
        EXPECT_EQ (random.state, (juce::uint32) s);

        for (int i = 0; i < 4; ++i)
        {
            s = (s * 1664525ull + 1013904223ull) & 0xFFFFFFFFull;
            EXPECT_FLOAT_EQ (random.next(), (float) (s >> 8) / 16777216.0f);
        }
    }
    EXPECT_EQ (detail::PlateRandom (0).state, 1234567u);
}

TEST (PlateRenderer, RendersAreDeterministic)
{
    EXPECT_TRUE (sameBytes (render ({ 200, 90 }, Finish::black, 5), render ({ 200, 90 }, Finish::black, 5)));
    EXPECT_TRUE (
        sameBytes (render ({ 76, 160 }, Finish::purple, 37, 3.0f), render ({ 76, 160 }, Finish::purple, 37, 3.0f)));
}

TEST (PlateRenderer, VariantsDifferInTheGrainButNotInScrewsOrFrame)
{
    const auto a = render ({ 200, 90 }, Finish::purple, 1);
    const auto b = render ({ 200, 90 }, Finish::purple, 2);
    ASSERT_EQ (a.getBounds(), b.getBounds());

    // The grained surface changes over most of its area.
    const auto inner = juce::Rectangle<int>::leftTopRightBottom (pixelOf (20, 20).x, pixelOf (20, 20).y,
                                                                 pixelOf (230, 90).x, pixelOf (230, 90).y);
    EXPECT_GT (differingPixels (a, b, inner), inner.getWidth() * inner.getHeight() / 2);

    // The screw heads, the facets and the shadows outside the rim do not.
    for (auto screw : { juce::Point<float> (14, 14), juce::Point<float> (250 - 14, 112.5f - 14) })
    {
        const auto p = pixelOf (screw.x, screw.y);
        EXPECT_EQ (differingPixels (a, b, juce::Rectangle<int> (p.x - 4, p.y - 4, 8, 8)), 0);
    }
    EXPECT_EQ (differingPixels (a, b, { 0, 0, a.getWidth(), pixelOf (0, 2).y }), 0);
}

TEST (PlateRenderer, FinishesUseTheirPalettes)
{
    const auto purple = render ({ 200, 90 }, Finish::purple, 3);
    const auto black = render ({ 200, 90 }, Finish::black, 3);
    const auto p = pixelOf (60, 60);
    const auto cp = purple.getPixelAt (p.x, p.y), cb = black.getPixelAt (p.x, p.y);
    EXPECT_GT (cp.getBlue(), cp.getGreen() + 8);                      // violet stone
    EXPECT_LE (std::abs ((int) cb.getBlue() - (int) cb.getRed()), 6); // neutral stone
    EXPECT_EQ (&paletteFor ((Finish) 7), &paletteFor (Finish::black));
}

TEST (PlateRenderer, DegeneratePlatesStillMakeAnImage)
{
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (4, 3), juce::Point<int> (3, 200) })
    {
        const auto plate = render (size, Finish::purple, 0, 1.0f);
        EXPECT_EQ (plate.getWidth(), size.x + 64);
        EXPECT_EQ (plate.getHeight(), size.y + 64);
    }
    const auto grain = detail::renderGrain (paletteFor (Finish::black), 0, 0.8f, 0.0f, 0.0f);
    EXPECT_EQ (grain.getWidth(), 1);
    EXPECT_EQ (grain.getHeight(), 1);

    // A render scale with nothing to draw at still gives an image of at least one pixel; so does
    // one so small that the grain's noise cells are a millionth of a pixel.
    const velto::test::ScopedDeadline deadline (20.0, "plates at tiny scales");
    for (auto scale : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        1.0e-6f, 2.0e-19f, 1.0e-20f, 1.0e-40f })
    {
        const auto plate = render ({ 200, 100 }, Finish::black, 3, scale);
        EXPECT_EQ (plate.getBounds(), juce::Rectangle<int> (0, 0, 1, 1)) << scale;
    }
}

TEST (PlateRenderer, GeneratorSkipsAsManyDrawsAsItWouldTake)
{
    for (juce::uint32 n : { 0u, 1u, 2u, 7u, 1000u, 123457u })
    {
        detail::PlateRandom skipped (5), stepped (5);
        skipped.skip (n);
        for (juce::uint32 i = 0; i < n; ++i)
            stepped.next();
        EXPECT_EQ (skipped.state, stepped.state) << n;
    }

    // The stream repeats every 2^32 draws: one draw short of that, then one more, is the start.
    detail::PlateRandom random (9);
    const auto start = random.state;
    random.skip (0xFFFFFFFFu);
    random.next();
    EXPECT_EQ (random.state, start);
}

TEST (PlateRenderer, ScalesOfNoSizeOrOverAHugeAreaEndAtOnce)
{
    const struct
    {
        juce::Rectangle<float> area;
        float size;
        bool draws;
    } cases[] = {
        { { 10, 10, 200, 100 }, 0.0f, false },
        { { 10, 10, 200, 100 }, -14.0f, false },
        { { 10, 10, 200, 100 }, std::numeric_limits<float>::quiet_NaN(), false },
        { { 10, 10, 200, 100 }, 14.0f, true },
        { { -1.0e9f, -1.0e9f, 2.0e9f, 2.0e9f }, 14.0f, true },
    };

    for (const auto& c : cases)
    {
        const velto::test::ScopedDeadline deadline (20.0, "the scale rows");
        juce::Image image (juce::Image::ARGB, 240, 140, true);
        {
            juce::Graphics g (image);
            paintScales (g, c.area, juce::Colours::white, c.size);
        }
        int lit = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                lit += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        EXPECT_EQ (lit > 1000, c.draws) << c.size << " " << lit;
    }
}

TEST (PlateRenderer, ChamferedOutlineCutsEachCorner)
{
    const auto p = chamfered ({ 10, 20, 100, 50 }, 8);
    EXPECT_EQ (p.getBounds(), juce::Rectangle<float> (10, 20, 100, 50));
    EXPECT_TRUE (p.contains (55, 45));
    for (auto corner : { juce::Point<float> (11, 21), juce::Point<float> (109, 21), juce::Point<float> (11, 69),
                         juce::Point<float> (109, 69) })
        EXPECT_FALSE (p.contains (corner));
    EXPECT_TRUE (p.contains (19, 21));
}

TEST (PlateRenderer, StoneStaysInsideItsRoundedArea)
{
    // Large enough for the strata's arcs to cross it (and so to reach past it, unclipped).
    const juce::Rectangle<float> r (10.4f, 10.4f, 400.0f, 300.0f);
    const auto clip = r.toNearestInt();
    juce::Image image (juce::Image::ARGB, 440, 340, true), plain (juce::Image::ARGB, 440, 340, true);
    {
        juce::Graphics g (image);
        paintStone (g, r);
        juce::Graphics p (plain);
        p.setColour (velto::onyx::colours::stone);
        p.fillRect (r);
    }

    // Outside the area rounded to whole pixels only the stone's own fill shows (its soft edge);
    // inside, the faint strata lie on an opaque ground.
    const auto whole = r.getSmallestIntegerContainer().reduced (1);
    int outside = 0, translucent = 0, strata = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            if (! clip.contains (x, y))
                outside += pixel != plain.getPixelAt (x, y) ? 1 : 0;
            else if (whole.contains (x, y))
            {
                translucent += pixel.getAlpha() != 255 ? 1 : 0;
                strata += pixel != velto::onyx::colours::stone ? 1 : 0;
            }
        }
    EXPECT_EQ (outside, 0);
    EXPECT_EQ (translucent, 0);
    EXPECT_GT (strata, 1000);
}
} // namespace

namespace
{
TEST (PlateRenderer, FlowLineSkipsAStepWithoutDirection)
{
    using velto::onyx::detail::flowStep;
    EXPECT_FALSE (flowStep ({ 5, 5 }, { 0, 0 }).has_value());
    EXPECT_FALSE (flowStep ({ 5, 5 }, { std::nanf (""), 1 }).has_value());

    const auto next = flowStep ({ 5, 5 }, { 30, 40 });
    ASSERT_TRUE (next.has_value());
    EXPECT_NEAR (next->x, 6.8f, 1e-5f);
    EXPECT_NEAR (next->y, 7.4f, 1e-5f);
}
} // namespace
