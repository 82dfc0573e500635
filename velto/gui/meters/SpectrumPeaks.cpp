// The analyzer's peak search: the peak nearest to a screen position, kept steady while the
// pointer moves a little, refined from the engine's bins.

#include "SpectrumAnalyzer.h"

#include <cmath>

namespace velto
{
namespace
{
    const float refineFactor = std::pow (2.0f, 5.0f / 48.0f); // about a tenth of an octave each way
} // namespace

std::optional<SpectrumAnalyzer::Peak> SpectrumAnalyzer::pickPeak (const std::vector<float>& values, bool usePeakHold,
                                                                  float x, float searchOct, int previousIndex) const
{
    const auto* trace = shownTrace();
    const auto n = (int) values.size();
    const auto bounds = getLocalBounds().toFloat();
    const auto x0 = bounds.getX(), y0 = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const auto scale = shownAxis();

    // Written as negated comparisons so that a NaN limit is turned away too.
    if (trace == nullptr || n < 8 || w < 1.0f || ! (scale.maxDb > scale.minDb) || ! (scale.maxHz > scale.minHz))
        return {};

    // Display points sit 2 pixels apart, hence the halving. Over 1000 px from 20 Hz to 20 kHz an
    // octave is about 100 px, so a searchOct of 0.4 gives r = 20 points, and q = 25 points reaches
    // half an octave each way.
    const auto pxPerOct = w / std::log2 (scale.maxHz / scale.minHz);
    auto r = (int) (searchOct * pxPerOct / 2.0f);
    if (r < 3)
        r = 2;
    auto q = (int) (pxPerOct / 4.0f);
    if (q < 4)
        q = 3;
    const auto c = (int) (x / 2.0f);

    const auto yOf = [&] (int k) { return y0 + h * (scale.maxDb - values[(size_t) k]) / (scale.maxDb - scale.minDb); };
    const auto level = [&] (int k) { return values[(size_t) k]; };

    // A candidate is no lower than its two neighbours on each side, stands at least 3 dB above the
    // lowest point within q, and is drawn at least 4 px above the bottom edge. Equal neighbours
    // are allowed, so a flat top still counts.
    const auto isCandidate = [&] (int k) {
        if (k < 2 || k > n - 3)
            return false;
        for (int j = k - 2; j <= k + 2; ++j)
            if (j != k && level (j) > level (k))
                return false;

        auto lowest = level (k);
        for (int j = std::max (0, k - q); j <= std::min (k + q, n - 1); ++j)
            lowest = std::min (lowest, level (j));

        return level (k) - lowest >= 3.0f && yOf (k) <= y0 + h - 4.0f;
    };
    // Distance costs up to 6 dB at the edge of the search: with r = 20, a -16 dB peak 10 points
    // away scores -19 and still beats a -20 dB peak under the pointer.
    const auto score = [&] (int k) { return level (k) - 6.0f * (float) std::abs (k - c) / (float) r; };

    int best = -1;
    for (int k = std::max (2, c - r); k <= std::min (c + r, n - 3); ++k)
        if (isCandidate (k) && (best < 0 || score (k) > score (best)))
            best = k;

    // The held peak may drift by two points between searches; within that range the highest
    // candidate is taken as the same peak, whatever its distance from the pointer.
    int sticky = -1;
    if (previousIndex >= 0)
        for (int k = previousIndex - 2; k <= previousIndex + 2; ++k)
            if (std::abs (k - c) <= r && isCandidate (k) && (sticky < 0 || level (k) > level (sticky)))
                sticky = k;

    // A peak the pointer already holds stays unless a new one scores clearly (3 dB) higher.
    int chosen = sticky;
    if (best >= 0 && (sticky < 0 || score (sticky) + 3.0f <= score (best)))
        chosen = best;
    if (chosen < 0)
        return {};

    // Point k covers pixels 2k to 2k + 2, so its centre is at 2k + 1.
    const auto f = scale.minHz * std::pow (scale.maxHz / scale.minHz, (2.0f * (float) chosen + 1.0f - x0) / w);
    const auto [hz, db] = trace->refinePeak (f / refineFactor, f * refineFactor, usePeakHold);
    if (trace->fifo == nullptr || ! (hz > 0.0f))
        return {};

    Peak peak;
    peak.hz = hz;
    peak.db = db;
    peak.x = juce::jlimit (x0, x0 + w, x0 + w * std::log (hz / scale.minHz) / std::log (scale.maxHz / scale.minHz));
    // The height comes from the drawn point because the refined level lacks the tilt and would sit
    // off the curve.
    peak.y = juce::jlimit (y0, y0 + h, yOf (chosen));
    return peak;
}

std::optional<SpectrumAnalyzer::Peak> SpectrumAnalyzer::findPeakNear (float x, float searchOct) const
{
    const auto* trace = shownTrace();
    return trace != nullptr ? pickPeak (trace->engine.points, false, x, searchOct, -1) : std::nullopt;
}

std::optional<SpectrumAnalyzer::Peak> SpectrumAnalyzer::findHoldPeakNear (float x, float searchOct) const
{
    const auto* trace = shownTrace();
    return trace != nullptr ? pickPeak (trace->engine.holdPoints, true, x, searchOct, -1) : std::nullopt;
}

void SpectrumAnalyzer::refreshHover()
{
    if (! hoverX.has_value())
        return;

    const auto* trace = shownTrace();
    std::optional<Peak> peak;
    // The hold curve falls slowly, which keeps the hover peak from jumping with each frame; while
    // the engine fades, the search goes on until presence reaches zero.
    if (trace != nullptr && trace->engine.presence > 0.0f)
        peak = pickPeak (trace->engine.holdPoints, true, *hoverX, 0.4f, hoverIndex);

    if (! peak.has_value())
    {
        hoverIndex = -1;
        if (hoverPeak.has_value())
        {
            hoverPeak.reset();
            repaintVisible();
        }
        return;
    }

    // Taken from the refined position, this is where the next search looks for the held peak.
    hoverIndex = (int) (peak->x / 2.0f);

    if (! hoverPeak.has_value())
    {
        hoverPeak = peak;
        repaintVisible();
        return;
    }

    // Keep the readout calm: small moves of frequency and level keep the stored values.
    const auto old = *hoverPeak;
    // A 24th of an octave is about 3%: with 1000 Hz stored, 1020 Hz still reads 1000. The
    // comparison is with the stored value, so a slow drift shows once it adds up to that much. The
    // level is held only while the frequency is.
    if (std::abs (std::log2 (peak->hz / old.hz)) < 1.0f / 24.0f)
    {
        peak->hz = old.hz;
        if (std::abs (peak->db - old.db) < 1.0f)
            peak->db = old.db;
    }

    hoverPeak = peak;
    if (std::abs (peak->hz - old.hz) > 0.001f || peak->x != old.x || peak->y != old.y
        || std::round (peak->db) != std::round (old.db))
        repaintVisible();
}

void SpectrumAnalyzer::setHoverX (std::optional<float> x)
{
    if (x.has_value())
    {
        const bool wasEmpty = ! hoverX.has_value();
        hoverX = x;
        // Only the pointer's arrival searches at once; later moves just store x for the next
        // refreshHover.
        if (wasEmpty)
        {
            refreshHover();
            hoverTimer = 0.0f;
        }
        return;
    }

    hoverX.reset();
    // Without this, the next visit would stick to a peak from the last one.
    hoverIndex = -1;
    if (hoverPeak.has_value())
    {
        hoverPeak.reset();
        repaint();
    }
}

juce::String SpectrumAnalyzer::formatHz (float hz)
{
    // Halves round away from zero (std::round): 57.25 Hz reads "57.3 Hz".
    const auto rounded = [] (float v, int decimals) {
        const auto scale = std::pow (10.0f, (float) decimals);
        return juce::String (std::round (v * scale) / scale, decimals);
    };

    if (hz < 100.0f)
        return rounded (hz, 1) + " Hz";
    if (hz < 1000.0f)
        return juce::String ((int) std::round (hz)) + " Hz";
    if (hz < 10000.0f)
        return rounded (hz / 1000.0f, 2) + " kHz";
    return rounded (hz / 1000.0f, 1) + " kHz";
}
} // namespace velto
