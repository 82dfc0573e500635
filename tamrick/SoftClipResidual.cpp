/*
 * Evaluates the soft clip curve, its residual against the straight line, and that residual's slope
 * and two antiderivatives in closed form. Each works on u, the distance of |x| past the knee, and
 * gives zero for the residual family when u is not positive. Odd functions get their sign back at
 * the end. F2 relies on the dilogarithm series, which expects c of zero or more. No state is kept.
 */
#include "SoftClipResidual.h"

#include <algorithm>
#include <cmath>

namespace tamrick
{
namespace
{
    constexpr double ln2 = 0.6931471805599453;
    constexpr double piSquaredOver24 = 0.4112335167120566;

    double signOf (double x) noexcept
    {
        return x < 0.0 ? -1.0 : 1.0;
    }
} // namespace

double SoftClipResidual::clip (double x) noexcept
{
    const double a = std::abs (x);
    // For x = 2, (a - T) / K is about 2.96 and its tanh about 0.995, so the result is about 1.257,
    // just under A.
    return a <= T ? x : signOf (x) * (T + K * std::tanh ((a - T) / K));
}

double SoftClipResidual::r (double x) noexcept
{
    const double u = std::abs (x) - T;
    return u > 0.0 ? signOf (x) * (K * std::tanh (u / K) - u) : 0.0;
}

double SoftClipResidual::rPrime (double x) noexcept
{
    const double u = std::abs (x) - T;

    if (u <= 0.0)
        return 0.0;

    // The cap keeps cosh finite for large inputs; at 30 the term 1 / cosh² already vanishes beside
    // 1, leaving a slope of -1.
    const double ch = std::cosh (std::min (u / K, 30.0));
    return 1.0 / (ch * ch) - 1.0;
}

double SoftClipResidual::F1 (double x) noexcept
{
    const double u = std::abs (x) - T;

    if (u <= 0.0)
        return 0.0;

    // log cosh c written so that it neither overflows nor cancels for large c.
    const double c = u / K;
    // At c = 0 the bracket is 0 + ln 2 - ln 2 = 0, so the curve joins the zero inside the knee.
    // The last term is the integral of the -u in r.
    return K * K * (c + std::log1p (std::exp (-2.0 * c)) - ln2) - 0.5 * u * u;
}

double SoftClipResidual::dilogOfNegativeExp (double c) noexcept
{
    // Li2(z) = sum B_n w^(n+1) / (n+1)! with w = -ln(1 - z); here |w| <= ln 2, far inside the
    // series' radius of 2 pi, so ten terms reach double precision.
    const double w = -std::log1p (std::exp (-2.0 * c));
    const double s = w * w;
    const double odd = 0.027777777777777776
        + s
            * (-0.0002777777777777778
               + s
                   * (4.72411186696901e-06
                      + s
                          * (-9.185773074661964e-08
                             + s
                                 * (1.8978869988971e-09
                                    + s
                                        * (-4.0647616451442256e-11
                                           + s * (8.921691020456452e-13 + s * (-1.9939295860721074e-14)))))));
    return w - 0.25 * s + w * s * odd;
}

double SoftClipResidual::F2 (double x) noexcept
{
    const double u = std::abs (x) - T;

    if (u <= 0.0)
        return 0.0;

    const double c = u / K;
    // At c = 0 the dilogarithm is -pi²/12, whose half cancels pi²/24, so F2 also starts from zero
    // at the knee.
    const double inner = 0.5 * c * c - c * ln2 + piSquaredOver24 + 0.5 * dilogOfNegativeExp (c);
    return signOf (x) * (K * K * K * inner - u * u * u / 6.0);
}
} // namespace tamrick
