/*
 * Builds decorative vector shapes and a pearl gradient from pure geometry. Most shapes follow one
 * route: a curve is sampled into a list of points, and ribbon turns that list and a width profile
 * into a closed outline ready to fill. The cloud joins Bezier and spiral samples before that step,
 * and is the one shape that is cached. The lightning bolt is a plain open line and needs stroking
 * by its caller.
 */
#include "Ornaments.h"

#include <cmath>

namespace velto::onyx
{
namespace
{
    using Points = std::vector<juce::Point<float>>;
    constexpr float pi = juce::MathConstants<float>::pi;

    // Samples a quadratic curve at n + 1 even parameter steps, both ends included. n must be at
    // least 1, as it is the divisor.
    Points bezier (juce::Point<float> p0, juce::Point<float> p1, juce::Point<float> p2, int n)
    {
        Points points;
        for (int i = 0; i <= n; ++i)
        {
            const auto t = (float) i / (float) n;
            points.push_back (p0 * ((1.0f - t) * (1.0f - t)) + p1 * (2.0f * (1.0f - t) * t) + p2 * (t * t));
        }
        return points;
    }

    /** A curve followed by a spiral whose first point repeats the curve's last one and is left out. */
    Points join (Points curve, const Points& spiralPoints)
    {
        curve.insert (curve.end(), spiralPoints.begin() + 1, spiralPoints.end());
        return curve;
    }

    juce::Path makeCloud()
    {
        // Each spiral has to begin where its curve ends, or join would leave a jump. Here a start
        // angle of pi / 2 about (0, 0) with radius 16 gives (0, 16), the end of the curve.
        const auto a = join (bezier ({ -50.0f, 6.0f }, { -24.0f, 24.0f }, { 0.0f, 16.0f }, 30),
                             spiral ({ 0.0f, 0.0f }, 16.0f, pi / 2.0f, 1.28f, -1.0f, 80));
        // The share of points that belong to the curve: 31 + 81 - 1 = 111 points give about 0.27.
        // The stroke swells to 5.7 up to there, then thins from 5.2 to 0.7 along the spiral.
        const auto s = 30.0f / (float) a.size();
        const auto widthA = [s] (float t) {
            return t < s ? 0.5f + 5.2f * std::pow (t / s, 0.8f)
                         : 0.7f + 4.5f * std::pow (1.0f - (t - s) / (1.0f - s), 1.15f);
        };

        const auto b = join (bezier ({ 8.0f, -13.0f }, { 14.0f, -24.0f }, { 26.0f, -4.0f }, 14),
                             spiral ({ 26.0f, -15.0f }, 11.0f, pi / 2.0f, 1.25f, 1.0f, 56));
        const auto widthB = [] (float t) {
            // The sine's argument is capped at pi, so from t = 0.6 onwards the swell is zero and
            // the tail keeps a width of 0.6.
            return 0.6f + 4.2f * std::sin (std::min (1.5f * t + 0.1f, 1.0f) * pi) * (1.0f - 0.75f * t);
        };

        auto path = ribbon (a, widthA);
        path.addPath (ribbon (b, widthB));
        return path;
    }
} // namespace

juce::ColourGradient nacre (juce::Rectangle<float> r, float alpha)
{
    const juce::Colour end (0xFFF7F7F9);
    juce::ColourGradient gradient (end.withMultipliedAlpha (alpha), r.getTopLeft(), end.withMultipliedAlpha (alpha),
                                   r.getBottomRight(), false);
    const std::pair<double, juce::uint32> stops[] = {
        { 0.2, 0xFFDCDDE2 }, { 0.38, 0xFFF4F4F6 }, { 0.56, 0xFFD4D5DA }, { 0.74, 0xFFF5F5F7 }, { 0.9, 0xFFDEDFE4 }
    };
    for (const auto& [position, colour] : stops)
        gradient.addColour (position, juce::Colour (colour).withMultipliedAlpha (alpha));
    return gradient;
}

std::vector<juce::Point<float>> spiral (juce::Point<float> centre, float radius, float startAngle, float turns,
                                        float direction, int n)
{
    Points points;
    for (int i = 0; i <= n; ++i)
    {
        const auto t = (float) i / (float) n;
        const auto theta = startAngle + 2.0f * pi * turns * direction * t;
        const auto rho = radius * (1.0f - 0.82f * t);
        points.push_back (centre + juce::Point<float> (std::cos (theta), std::sin (theta)) * rho);
    }
    return points;
}

juce::Path ribbon (const std::vector<juce::Point<float>>& points, const WidthProfile& width)
{
    juce::Path path;
    const auto n = points.size();
    if (n < 2)
        return path;

    Points left, right;
    for (size_t i = 0; i < n; ++i)
    {
        // The direction at a point runs from its previous neighbour to its next, and the end
        // points use themselves for the missing one. The lower bound on the length avoids dividing
        // by zero. Where the neighbours coincide, the direction is zero and both edges meet on the
        // point itself.
        const auto d = points[std::min (i + 1, n - 1)] - points[i == 0 ? 0 : i - 1];
        const auto u = d / std::max (d.getDistanceFromOrigin(), 0.0001f);
        const auto h = width ((float) i / (float) (n - 1)) / 2.0f;
        left.push_back ({ points[i].x - h * u.y, points[i].y + h * u.x });
        right.push_back ({ points[i].x + h * u.y, points[i].y - h * u.x });
    }

    path.startNewSubPath (left.front());
    for (size_t i = 1; i < n; ++i)
        path.lineTo (left[i]);
    // Comes back along the other edge, so the outline does not cross itself at the far end. The
    // test decrements an unsigned index after comparing it, which visits n - 1 down to 0.
    for (size_t i = n; i-- > 0;)
        path.lineTo (right[i]);
    path.closeSubPath();
    return path;
}

const juce::Path& cloud()
{
    static const juce::Path path = makeCloud();
    return path;
}

juce::Path claw (juce::Point<float> origin, float stretch, float scale)
{
    Points points;
    for (int i = 0; i <= 18; ++i)
    {
        // Sweeps 19 points from -105 to 45 degrees. The width falls from 4.75 to 0.15 times the
        // scale, so the last point is the tip.
        const auto theta = juce::degreesToRadians (150.0f * (float) i / 18.0f - 105.0f);
        points.push_back (
            origin
            + juce::Point<float> (stretch * (9.0f * std::cos (theta) - 3.0f), 10.0f * std::sin (theta) + 2.0f) * scale);
    }
    return ribbon (points, [scale] (float t) { return scale * (0.15f + 4.6f * std::pow (1.0f - t, 1.1f)); });
}

juce::Path curl (juce::Point<float> centre, float radius)
{
    // The width starts at about 0.75, peaks at 3.9 near t = 0.4 and stays at 0.3 from about t =
    // 0.83.
    return ribbon (spiral (centre, radius, 1.9477875f, 0.62f, 1.0f, 40),
                   [] (float t) { return 0.3f + 3.6f * std::sin (std::min (1.15f * t + 0.04f, 1.0f) * pi); });
}

juce::Path lightning (juce::Point<float> from, juce::Point<float> to, float amplitude)
{
    const auto d = to - from;
    // For points less than 1 apart the divisor stays at 1, so the zig-zag shrinks with the
    // distance, and equal points do not divide by zero.
    const auto normal = juce::Point<float> (-d.y, d.x) / std::max (d.getDistanceFromOrigin(), 1.0f) * amplitude;
    juce::Path path;
    path.startNewSubPath (from);
    // From (0, 0) to (60, 0) with amplitude 5 the corners are (10, 5), (20, -5), (30, 5), (40, -5)
    // and (50, 5).
    for (int i = 1; i <= 5; ++i)
        path.lineTo (from + d * ((float) i / 6.0f) + normal * (i % 2 == 1 ? 1.0f : -1.0f));
    path.lineTo (to);
    return path;
}
} // namespace velto::onyx
