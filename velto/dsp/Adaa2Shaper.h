#pragma once

#include <algorithm>
#include <cmath>

namespace velto
{
/**
    Second-order antiderivative anti-aliasing of a memoryless shape, for two channels.

    Shape supplies static double functions r (the shape), rPrime (its slope), F1 and F2 (its first
    and second antiderivatives). The result approximates r at the previous input, averaged over a
    triangle one sample wide on each side, so it is one sample late: owners add the input delayed
    by one sample when r is a residual.
*/
template <typename Shape> class Adaa2Shaper
{
public:
    static constexpr int numChannels = 2;

    /** Forgets the history of both channels. */
    void clear() noexcept
    {
        for (auto& s : state)
            s = {};
    }

    /** The anti-aliased shape for the previous input of the channel. */
    float process (int channel, float input) noexcept
    {
        auto& s = state[channel];
        const double x = input;
        const double f2x = Shape::F2 (x);
        const double tolerance = std::max (std::abs (x), 1.0) * 0.001;

        // First divided difference of F2; a Taylor step where the difference would cancel.
        double d = 0.0;
        const double dx1 = x - s.x1;

        if (std::abs (dx1) < tolerance)
        {
            const double m1 = 0.5 * (x + s.x1);
            d = Shape::F1 (m1) + Shape::rPrime (m1) * dx1 * dx1 / 24.0;
        }
        else
        {
            d = (f2x - s.f2x1) / dx1;
        }

        double y = 0.0;
        const double dx2 = x - s.x2;

        if (std::abs (dx2) < tolerance)
        {
            const double m = 0.5 * (x + s.x2);
            const double dm = m - s.x1;

            if (std::abs (dm) < std::max (std::abs (m), 1.0) * 0.001)
                y = Shape::r ((x + s.x1 + s.x2) / 3.0);
            else
                y = 2.0 / dm * (Shape::F1 (m) - (Shape::F2 (m) - s.f2x1) / dm);
        }
        else
        {
            y = 2.0 * (d - s.d1) / dx2;
        }

        s.d1 = d;
        s.x2 = s.x1;
        s.x1 = x;
        s.f2x1 = f2x;
        return (float) y;
    }

private:
    struct State
    {
        double x1 = 0.0;   // previous input
        double x2 = 0.0;   // input before that
        double d1 = 0.0;   // previous first divided difference
        double f2x1 = 0.0; // F2 of x1
    };

    State state[numChannels];
};
} // namespace velto
