/*
 * Pins down the geometry and colours of the decorative shapes with small inputs whose results can
 * be worked out by hand. Paths are flattened to their corner points by pointsOf and compared with
 * expected coordinates; the larger shapes are checked by point count, bounds or identity.
 */
#include "velto/gui/onyx/Ornaments.h"

#include <gtest/gtest.h>

namespace
{
using namespace velto::onyx;

// Collects the starts of subpaths and the ends of straight lines. Curves and closing elements are
// skipped, so a closed outline does not repeat its first point.
std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator i (path); i.next();)
        if (i.elementType == juce::Path::Iterator::startNewSubPath || i.elementType == juce::Path::Iterator::lineTo)
            points.push_back ({ i.x1, i.y1 });
    return points;
}

TEST (Ornaments, NacreScalesEveryAlphaAndKeepsItsStops)
{
    // The gradient runs from corner to corner of the rectangle, so its second point is (100, 50).
    // Opacity may change the alphas but not the stop positions.
    const auto full = nacre ({ 0, 0, 100, 50 }, 1.0f);
    const auto half = nacre ({ 0, 0, 100, 50 }, 0.5f);
    ASSERT_EQ (half.getNumColours(), 7);
    EXPECT_EQ (full.getColour (0), juce::Colour (0xFFF7F7F9));
    EXPECT_EQ (half.getColour (0), juce::Colour (0xFFF7F7F9).withMultipliedAlpha (0.5f));
    EXPECT_EQ (half.getColour (6), juce::Colour (0xFFF7F7F9).withMultipliedAlpha (0.5f));
    for (int i = 0; i < 7; ++i)
        EXPECT_DOUBLE_EQ (half.getColourPosition (i), full.getColourPosition (i));
    EXPECT_DOUBLE_EQ (half.getColourPosition (3), 0.56);
    EXPECT_EQ (half.point2, juce::Point<float> (100, 50));
}

TEST (Ornaments, SpiralShrinksToEighteenPercentOverItsTurns)
{
    // Four steps give five points, both ends included. One full turn returns to the starting
    // angle, so the last point lies on the x axis again, at 10 x 0.18 = 1.8.
    const auto points = spiral ({ 0, 0 }, 10, 0, 1, 1, 4);
    ASSERT_EQ (points.size(), 5u);
    EXPECT_NEAR (points.front().x, 10.0f, 1e-5f);
    EXPECT_NEAR (points.front().y, 0.0f, 1e-5f);
    EXPECT_NEAR (points.back().x, 1.8f, 1e-4f);
    EXPECT_NEAR (points.back().y, 0.0f, 1e-4f);
}

TEST (Ornaments, RibbonOfTwoPointsIsARectangle)
{
    // A width of 2 puts the edges 1 to either side of the line. The outline runs forward along y =
    // 1 and back along y = -1; a single point has no direction and gives an empty path.
    const auto path = ribbon ({ { 0, 0 }, { 10, 0 } }, [] (float) { return 2.0f; });
    const auto points = pointsOf (path);
    const std::vector<juce::Point<float>> expected { { 0, 1 }, { 10, 1 }, { 10, -1 }, { 0, -1 } };
    EXPECT_EQ (points, expected);
    EXPECT_TRUE (ribbon ({ { 3, 3 } }, [] (float) { return 2.0f; }).isEmpty());

    // Repeated points have no tangent; the outline stays finite.
    const auto still = ribbon ({ { 5, 5 }, { 5, 5 } }, [] (float) { return 2.0f; });
    for (auto p : pointsOf (still))
        EXPECT_TRUE (std::isfinite (p.x) && std::isfinite (p.y));
}

TEST (Ornaments, LightningZigZagsAcrossTheLine)
{
    // The line of 60 is cut into six parts of 10. The five inner points swing 5 to alternate
    // sides, while both ends stay on the line.
    const auto points = pointsOf (lightning ({ 0, 0 }, { 60, 0 }, 5));
    const std::vector<juce::Point<float>> expected { { 0, 0 },   { 10, 5 }, { 20, -5 }, { 30, 5 },
                                                     { 40, -5 }, { 50, 5 }, { 60, 0 } };
    ASSERT_EQ (points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_LT (points[i].getDistanceFrom (expected[i]), 1e-4f) << i;

    // With no length there is no direction to swing in, so the points stay where they are.
    for (auto p : pointsOf (lightning ({ 4, 4 }, { 4, 4 }, 5)))
        EXPECT_EQ (p, juce::Point<float> (4, 4));
}

TEST (Ornaments, FinishedShapesAreBuilt)
{
    // Equal addresses show that repeated calls return one shared path instead of building a new
    // one.
    EXPECT_EQ (&cloud(), &cloud());
    EXPECT_FALSE (cloud().isEmpty());
    EXPECT_EQ (pointsOf (claw ({ 0, 0 }, 1, 1)).size(), 38u);
    EXPECT_EQ (pointsOf (curl ({ 0, 0 }, 10)).size(), 82u);

    // A negative stretch mirrors the claw.
    const auto right = claw ({ 0, 0 }, 1, 1).getBounds(), left = claw ({ 0, 0 }, -1, 1).getBounds();
    // Mirroring about x = 0 turns the right edge of one claw into the negated left edge of the
    // other.
    EXPECT_NEAR (right.getX(), -left.getRight(), 1e-4f);
}
} // namespace
