#pragma once

// The exact band-limited peak of a whole signal, for tests that hold true peaks to physics: the
// signal's spectrum, widened and transformed back at 16 points per sample. Short windowed sincs
// lose level near Nyquist; this does not.

#include "ComplexTransform.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace velto::test
{
/**
    The band-limited peak of each channel of a stereo signal whose length is a power of two: the
    spectrum of the whole signal moved into one 16 times wider and transformed back evaluates the
    one band-limited signal through the samples (repeating with the signal's length) at 16 points
    per sample, and a parabola through the points around each maximum finds the crest between
    them. A signal that starts and ends in silence, or repeats whole periods, is measured without
    edge effects. Both channels share one complex transform (left real, right imaginary).
*/
inline std::array<double, 2> spectralPeaks (const std::vector<std::vector<float>>& s)
{
    constexpr size_t points = 16;
    const size_t n = s[0].size();
    jassert (juce::isPowerOfTwo (n) && s.size() == 2);

    Spectrum spectrum (n);

    for (size_t i = 0; i < n; ++i)
        spectrum[i] = { (double) s[0][i], (double) s[1][i] };

    transform (spectrum, false);

    // The Nyquist bin is shared between the positive and the negative half of the wider spectrum.
    Spectrum wide (n * points);

    for (size_t k = 0; k < n / 2; ++k)
    {
        wide[k] = spectrum[k];
        wide[wide.size() - n / 2 + k] = spectrum[n / 2 + k];
    }

    wide[n / 2] = 0.5 * spectrum[n / 2];
    wide[wide.size() - n / 2] = 0.5 * spectrum[n / 2];
    transform (wide, true);

    std::array<double, 2> peaks {};
    const double scale = 1.0 / (double) n;

    for (int c = 0; c < 2; ++c)
    {
        auto at = [&] (size_t i) { return std::abs (c == 0 ? wide[i].real() : wide[i].imag()) * scale; };

        for (size_t i = 0; i < wide.size(); ++i)
        {
            const double y0 = at ((i + wide.size() - 1) % wide.size()), y1 = at (i), y2 = at ((i + 1) % wide.size());

            if (y1 >= y0 && y1 >= y2 && y1 > peaks[(size_t) c] * 0.99)
            {
                const double curve = y0 - 2.0 * y1 + y2;
                const double crest = curve < 0.0 ? y1 - 0.125 * (y2 - y0) * (y2 - y0) / curve : y1;
                peaks[(size_t) c] = std::max (peaks[(size_t) c], crest);
            }
        }
    }

    return peaks;
}

/** The larger of the two channels' band-limited peaks. */
inline double spectralPeak (const std::vector<std::vector<float>>& s)
{
    const auto peaks = spectralPeaks (s);
    return std::max (peaks[0], peaks[1]);
}

/** The stereo signal with everything from hz up removed (bins zeroed in the spectrum of the whole signal). */
inline std::vector<std::vector<float>> bandLimited (const std::vector<std::vector<float>>& s, double hz, double rate)
{
    const size_t n = s[0].size();
    Spectrum spectrum (n);

    for (size_t i = 0; i < n; ++i)
        spectrum[i] = { (double) s[0][i], (double) s[1][i] };

    transform (spectrum, false);
    const auto cut = (size_t) std::ceil (hz * (double) n / rate);

    for (size_t k = cut; k <= n - cut; ++k)
        spectrum[k] = 0.0;

    transform (spectrum, true);
    auto out = s;

    for (size_t i = 0; i < n; ++i)
    {
        out[0][i] = (float) (spectrum[i].real() / (double) n);
        out[1][i] = (float) (spectrum[i].imag() / (double) n);
    }

    return out;
}
} // namespace velto::test
