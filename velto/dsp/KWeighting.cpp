#include "KWeighting.h"

#include <cmath>

namespace velto
{
KWeighting KWeighting::design (double sampleRate)
{
    KWeighting k;

    {
        // High shelf, +4 dB above about 1.68 kHz.
        constexpr double piF0 = 5284.078578647628;
        constexpr double vh = 1.5848647011308556;
        constexpr double vb = 1.2587209302325617;
        constexpr double q = 0.7071752369554196;
        const double K = std::tan (piF0 / sampleRate);
        const double a0 = 1.0 + K / q + K * K;
        k.shelf = { (vh + vb * K / q + K * K) / a0, 2.0 * (K * K - vh) / a0, (vh - vb * K / q + K * K) / a0,
                    2.0 * (K * K - 1.0) / a0, (1.0 - K / q + K * K) / a0 };
    }

    {
        // High pass at about 38 Hz; its numerator is left unnormalised, as published.
        constexpr double piF0 = 119.8061151453059;
        constexpr double q = 0.5003270373238773;
        const double K = std::tan (piF0 / sampleRate);
        const double a0 = 1.0 + K / q + K * K;
        k.highPass = { 1.0, -2.0, 1.0, 2.0 * (K * K - 1.0) / a0, (1.0 - K / q + K * K) / a0 };
    }

    return k;
}
} // namespace velto
