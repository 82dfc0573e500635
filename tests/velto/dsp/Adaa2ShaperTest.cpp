#include "velto/dsp/Adaa2Shaper.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// r(x) = x^3 with its antiderivatives: simple enough to know the averaged result exactly.
struct Cubic
{
    static double r (double x) { return x * x * x; }
    static double rPrime (double x) { return 3.0 * x * x; }
    static double F1 (double x) { return x * x * x * x / 4.0; }
    static double F2 (double x) { return x * x * x * x * x / 20.0; }
};

TEST (Adaa2Shaper, SteadyInputGivesTheShapeItself)
{
    for (double x : { 0.0, 0.3, -0.8, 1.7, -2.5 })
    {
        velto::Adaa2Shaper<Cubic> shaper;
        float y = 0.0f;
        for (int i = 0; i < 5; ++i)
            y = shaper.process (0, (float) x);

        EXPECT_NEAR (y, Cubic::r (x), 1e-6 * std::max (1.0, std::abs (Cubic::r (x)))) << x;
    }
}

TEST (Adaa2Shaper, RampGivesTheTriangleAverageOfThePreviousInput)
{
    // For x = a + b n the output at n is the average of r over a triangle of half-width b around
    // x[n - 1]: for a cubic, x^3 + x b^2 / 2. Steps from the Taylor branch to the exact one.
    for (double b : { 0.0001, 0.01, 0.1, 0.5 })
    {
        velto::Adaa2Shaper<Cubic> shaper;
        const double a = -1.0;

        for (int n = 0; n < 40; ++n)
        {
            const double x = a + b * n;
            const double y = shaper.process (0, (float) x);

            if (n >= 2)
            {
                const double previous = (double) (float) (a + b * (n - 1));
                const double step = (double) (float) x - previous;
                const double expected = previous * previous * previous + previous * step * step / 2.0;
                ASSERT_NEAR (y, expected, 2e-5) << "b " << b << " n " << n;
            }
        }
    }
}

TEST (Adaa2Shaper, ChannelsAreIndependentAndClearForgets)
{
    velto::Adaa2Shaper<Cubic> shaper;
    for (int i = 0; i < 3; ++i)
    {
        shaper.process (0, 1.5f);
        shaper.process (1, -0.5f);
    }

    EXPECT_NEAR (shaper.process (0, 1.5f), 3.375, 1e-5);
    EXPECT_NEAR (shaper.process (1, -0.5f), -0.125, 1e-6);

    shaper.clear();
    // After a clear the history is zero: from 0, 0 to 0 the output is r(0).
    EXPECT_EQ (shaper.process (0, 0.0f), 0.0f);
}
} // namespace
