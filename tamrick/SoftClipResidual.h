#pragma once

#include <cmath>

namespace tamrick
{
/**
    The soft clip of the Loud style as a residual shape for velto::Adaa2Shaper: identity up to
    the knee T, then a tanh curve that approaches A = +2 dB above the normalised ceiling.
    r(x) = clip(x) - x and its antiderivatives are all zero inside the knee.
*/
struct SoftClipResidual
{
    static constexpr double A = 1.2589254117941673; // 10^(2/20)
    static constexpr double T = 0.881247788255917;  // the knee, 0.7 A
    static constexpr double K = 0.3776776235382502; // knee width, 0.3 A; T + K = A

    /** The static clip curve: odd, continuous in value and slope at the knee. */
    static double clip (double x) noexcept;

    /** The same curve in single precision for the paths without anti-aliasing (inline: it runs per oversampled sample).
     */
    static float clip (float x) noexcept
    {
        constexpr float t = (float) T, k = (float) K, inverseK = (float) (1.0 / K);
        const float a = std::abs (x);

        if (a <= t)
            return x;

        // tanh(v) = 1 - 2 / (e^(2v) + 1): one exponential, and within a unit in the last place of
        // the result here, since the knee T is added to K tanh.
        const float y = t + k * (1.0f - 2.0f / (std::exp (2.0f * (a - t) * inverseK) + 1.0f));
        return x < 0.0f ? -y : y;
    }

    /** r(x) = clip(x) - x. */
    static double r (double x) noexcept;

    /** dr/dx. */
    static double rPrime (double x) noexcept;

    /** First antiderivative of r (even). */
    static double F1 (double x) noexcept;

    /** Second antiderivative of r (odd). */
    static double F2 (double x) noexcept;

    /** The dilogarithm Li2(-e^(-2c)) for c >= 0. */
    static double dilogOfNegativeExp (double c) noexcept;
};
} // namespace tamrick
