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
    mirror image.

    With a low pass (lowPass[k] multiplying the samples k before and after, k = 0 to
    lowPassHalf), the phase reads the low pass's output instead, from the samples that go into
    it: the error counts up to Nyquist, where the low pass leaves nothing for the window to tell
    apart. Solved in double (Cholesky); allocates.
*/
void designLeastSquaresPhase (int taps, double position, float* out, const double* lowPass = nullptr,
                              int lowPassHalf = 0);

/**
    A linear-phase low pass of 2 half + 1 taps by weighted least squares, out[k] multiplying the
    samples k before and after: flat up to passEdge (a fraction of the rate, 0.42 or more) and
    nothing left from 0.49 on, where no short window tells a tone from its mirror image; the
    transition is free. At 0.42 (20 kHz at 48 kHz) within 0.0003 dB and 56 dB down; reaching
    further it keeps below 0.40 as flat, ripples by up to 0.14 dB above and leaves more towards
    Nyquist (at 20 kHz at 44.1 kHz, 23 dB down from 0.49). Unity gain at DC. Allocates.
*/
void designBandLimit (int half, double passEdge, double* out);
} // namespace tamrick::fast
