#pragma once

namespace tamrick::fast
{
/**
    One phase of an interpolator that reads a band-limited signal at a position between its taps,
    by weighted least squares, normalised to unity gain at DC: out[r] multiplies the r-th of the
    taps samples, position counts from the first. The error up to 0.45 of the rate weighs a
    thousand times, up to 0.48 a hundred times as much as up to 0.49, so the passband stays as
    flat as a Kaiser-windowed sinc's below 0.45 of the rate, over-reads nothing by more than half
    a percent and reaches on towards Nyquist as far as the window lets it tell a tone from its
    mirror image. Solved in double (Cholesky); allocates.
*/
void designLeastSquaresPhase (int taps, double position, float* out);
} // namespace tamrick::fast
