/*
 * Checks tamrick::decibels against 20 log10 of the gain from just above its -120 dB floor up to
 * unity, then pins the results at unity, above it and at or below the floor.
 */
#include "tamrick/Decibels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST (Decibels, AgreesWithTheLogarithmOverTheWholeRange)
{
    // Every gain from -120 dB to unity in small steps, both sides of each power of two.
    double worst = 0.0;

    for (double db = -119.99; db <= 0.0; db += 0.0137)
    {
        // The reference takes the logarithm of this rounded float, not db itself, so rounding the
        // gain doesn't count as error.
        const auto g = (float) std::pow (10.0, db / 20.0);
        worst = std::max (worst, std::abs ((double) tamrick::decibels (g) - 20.0 * std::log10 ((double) g)));
    }

    // The middle pair straddles the square root of one half; the last value lies just above the
    // floor.
    for (float g : { 0.5f, 0.25f, 0.70710677f, 0.70710683f, 0.999999f, 1.0e-6f * 1.0001f })
        worst = std::max (worst, std::abs ((double) tamrick::decibels (g) - 20.0 * std::log10 ((double) g)));

    EXPECT_LT (worst, 2e-5);
}

TEST (Decibels, UnityIsExactlyZeroAndTheFloorIsMinus120)
{
    EXPECT_EQ (tamrick::decibels (1.0f), 0.0f);

    // 20 log10 (1e-6) is -120, so the first gain is the floor itself; zero, negatives and NaN must
    // read the same.
    for (float g : { 1.0e-6f, 1.0e-9f, 0.0f, -0.5f, std::nanf ("") })
        EXPECT_EQ (tamrick::decibels (g), -120.0f) << g;

    EXPECT_NEAR (tamrick::decibels (2.0f), 6.0206f, 1e-4f); // above unity too
}

TEST (Decibels, GainReadouts)
{
    const std::pair<float, float> cases[] = {
        { 1.0f, 0.0f }, { 0.5f, -6.0206f }, { 0.0f, -120.0f }, { 1e-9f, -120.0f }, { -1.0f, -120.0f }
    };
    for (auto [g, expected] : cases)
        EXPECT_NEAR (tamrick::decibels (g), expected, 1e-4f) << g;
}
} // namespace
