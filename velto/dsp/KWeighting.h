#pragma once

namespace velto
{
/** One biquad stage in transposed direct form II, double precision. */
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    struct State
    {
        double s1 = 0.0, s2 = 0.0;
    };

    double process (double x, State& state) const noexcept
    {
        const double y = b0 * x + state.s1;
        state.s1 = b1 * x - a1 * y + state.s2;
        state.s2 = b2 * x - a2 * y;
        return y;
    }
};

/** The ITU-R BS.1770 K-weighting (high shelf, then high pass), designed for any sample rate. */
struct KWeighting
{
    Biquad shelf, highPass;

    static KWeighting design (double sampleRate);

    struct State
    {
        Biquad::State shelf, highPass;
    };

    double process (double x, State& state) const noexcept
    {
        return highPass.process (shelf.process (x, state.shelf), state.highPass);
    }
};
} // namespace velto
