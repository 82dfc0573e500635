/*
 * Turns samples into display curves in two stages. write fills a ring; advance, run once per
 * display frame, judges from the samples written since the last frame whether the stream is
 * running, resuming or stopped. For a running stream it transforms the ring when enough new
 * samples are in, which updates the per-bin powers, and then moves each display point toward the
 * level of its band. setSpan has to give a point count first, since advance does nothing without
 * points. refinePeak reads the per-bin powers instead of the points, so its level carries no tilt.
 */
#include "SpectrumEngine.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace velto
{
namespace
{
    float powerToDb (float power)
    {
        // The limit keeps log10 away from zero and matches floorDb: 10 * log10 (1e-14) is -140.
        return 10.0f * std::log10 (std::max (power, 1.0e-14f));
    }
} // namespace

SpectrumEngine::SpectrumEngine()
    : ring ((size_t) fftSize, 0.0f), window ((size_t) fftSize, 0.0f), fftBuffer ((size_t) fftSize * 2, 0.0f),
      averagePower ((size_t) numBins, 0.0f), peakPower ((size_t) numBins, 0.0f), powerPrefix ((size_t) numBins + 1, 0.0)
{
    juce::dsp::WindowingFunction<float>::fillWindowingTables (
        window.data(), (size_t) fftSize, juce::dsp::WindowingFunction<float>::blackmanHarris, false);
    // A full-scale sine then reads 0 dB.
    windowGain = 2.0f / std::accumulate (window.begin(), window.end(), 0.0f);
}

void SpectrumEngine::setSpan (float newMinHz, float newMaxHz, int numPoints)
{
    if (newMinHz == minHz && newMaxHz == maxHz && (size_t) numPoints == points.size())
        return;

    minHz = newMinHz;
    maxHz = newMaxHz;
    // The bin powers do not depend on the span, so they stay, and the emptied points climb back
    // from them at the attack rate.
    points.assign ((size_t) numPoints, floorDb);
    holdPoints.assign ((size_t) numPoints, floorDb);
}

void SpectrumEngine::write (const float* samples, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // One NaN would spread through the transform into every bin and stay in the averages.
        ring[(size_t) writeIndex] = std::isfinite (samples[i]) ? samples[i] : 0.0f;
        writeIndex = (writeIndex + 1) % fftSize;
    }

    samplesSinceTransform += count;
    pendingSamples += count;
}

void SpectrumEngine::restart()
{
    std::fill (points.begin(), points.end(), floorDb);
    std::fill (holdPoints.begin(), holdPoints.end(), floorDb);
    std::fill (ring.begin(), ring.end(), 0.0f);
    samplesSinceTransform = 0;
    std::fill (averagePower.begin(), averagePower.end(), 0.0f);
    std::fill (peakPower.begin(), peakPower.end(), 0.0f);
    std::fill (powerPrefix.begin(), powerPrefix.end(), 0.0);
    hasSpectrum = false;
    stale = true;
    presence = 0.0f;
    silenceTime = 1000.0f;
}

void SpectrumEngine::restartFromNewest (int newest)
{
    const auto m = std::min (newest, fftSize);

    // Keep the m samples before writeIndex; what the ring held from before the silence goes.
    for (int i = m; i < fftSize; ++i)
        ring[(size_t) ((writeIndex - 1 - i + 2 * fftSize) % fftSize)] = 0.0f;

    // Below one hop the first transform has to wait: 300 new samples give no spectrum yet, 600 do.
    samplesSinceTransform = m;
    std::fill (averagePower.begin(), averagePower.end(), 0.0f);
    std::fill (peakPower.begin(), peakPower.end(), 0.0f);
    std::fill (powerPrefix.begin(), powerPrefix.end(), 0.0);
    hasSpectrum = false;
    stale = false;
}

bool SpectrumEngine::advance (float dt, float sampleRate, const Feel& feel)
{
    if (points.empty())
        return false;

    const auto n = pendingSamples;
    pendingSamples = 0;
    longestGap *= std::exp (-dt / 3.0f);

    if (n > 0)
    {
        // Only a fully faded display starts over; a stream that resumes during the fade keeps its
        // averages.
        if (stale && presence <= 0.0f)
        {
            silenceTime = 0.0f;
            restartFromNewest (n);
        }
        else
        {
            longestGap = std::max (longestGap, std::min (silenceTime, 0.5f));
            silenceTime = 0.0f;
            stale = false;
        }
    }
    else
    {
        silenceTime += dt;

        // The wait adapts to a stream that arrives in bursts: gaps of 0.1 s allow 0.25 s of
        // silence before the fade, a gapless stream 0.12 s.
        if (stale || silenceTime > juce::jlimit (0.12f, 0.4f, 2.5f * longestGap))
        {
            // The stream stopped: fade the points out over half a second.
            stale = true;
            if (presence <= 0.0f)
                return false;

            // The curves fall only about 75 dB while presence runs out, so the last step drops
            // whatever is left to the floor.
            presence = std::max (0.0f, presence - 2.0f * dt);
            for (auto* curve : { &points, &holdPoints })
                for (auto& p : *curve)
                    p = presence > 0.0f ? std::max (floorDb, p - 150.0f * dt) : floorDb;

            return true;
        }
    }

    const auto sr = std::max (sampleRate, 1000.0f);
    presence = 1.0f;

    if (samplesSinceTransform >= hop)
        transform (sr, feel);
    else if (! hasSpectrum)
        return false;

    updatePoints (dt, sr, feel);
    return true;
}

void SpectrumEngine::transform (float sr, const Feel& feel)
{
    // Measured in samples, so the averaging does not depend on the frame rate: 800 samples at 48
    // kHz are 16.7 ms, which keeps 72% of the old power at averageMs = 50.
    const auto hopTime = (float) samplesSinceTransform / sr;
    samplesSinceTransform = 0;

    // writeIndex is the next slot to be overwritten and so holds the oldest sample; reading from
    // there puts the ring in time order.
    for (int i = 0; i < fftSize; ++i)
        fftBuffer[(size_t) i] = ring[(size_t) ((writeIndex + i) % fftSize)] * window[(size_t) i];
    std::fill (fftBuffer.begin() + fftSize, fftBuffer.end(), 0.0f);

    fft.performFrequencyOnlyForwardTransform (fftBuffer.data(), true);

    // The first transform after a restart is taken as it is.
    const auto a = hasSpectrum ? std::exp (-1000.0f * hopTime / std::max (feel.averageMs, 1.0f)) : 0.0f;
    const auto d = std::pow (10.0f, -0.9f * hopTime); // the peaks fall 9 dB per second
    hasSpectrum = true;
    powerPrefix[0] = 0.0;

    for (size_t k = 0; k < (size_t) numBins; ++k)
    {
        const auto magnitude = fftBuffer[k] * windowGain;
        const auto p = magnitude * magnitude * (1.0f - a) + averagePower[k] * a;
        averagePower[k] = p;
        peakPower[k] = std::max (peakPower[k] * d, p);
        powerPrefix[k + 1] = powerPrefix[k] + (double) p;
    }
}

void SpectrumEngine::updatePoints (float dt, float sr, const Feel& feel)
{
    const auto n = (float) points.size();
    const auto binHz = sr / (float) fftSize;
    const auto ratio = maxHz / minHz;
    const auto half = std::pow (2.0f, std::max (feel.smoothingOct, 0.0f) * 0.5f);
    const auto kA = std::exp (-1000.0f * dt / std::max (feel.attackMs, 0.1f));
    const auto kR = std::exp (-1000.0f * dt / std::max (feel.releaseMs, 0.1f));
    const auto lastBin = (float) (numBins - 1);

    // Running sum up to position t, where bin k covers k - 0.5 .. k + 0.5. A band's mean is a small
    // difference of two sums that a loud bin below it made large: in float the quiet band is lost.
    const auto sumTo = [this] (float t) {
        const auto k = (size_t) std::floor (t);
        return powerPrefix[k] + (double) averagePower[k] * (double) (t - std::floor (t));
    };

    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto fi = (float) i;
        const auto fc = minHz * std::pow (ratio, (fi + 0.5f) / n);
        const auto sliceLow = minHz * std::pow (ratio, fi / n);
        const auto sliceHigh = minHz * std::pow (ratio, (fi + 1.0f) / n);
        const auto upper = std::max (fc * half, sliceHigh) / binHz;
        const auto lower = std::min (fc / half, sliceLow) / binHz;
        const auto width = upper - lower;

        float power;
        // A band this narrow has too few bins for a useful mean, so the level is interpolated
        // between two bins. At 48 kHz a bin is 11.7 Hz wide, and a twelfth of an octave at 100 Hz
        // covers only half of one.
        if (width < 1.5f)
        {
            const auto pos = juce::jlimit (0.0f, lastBin - 1.0f, fc / binHz);
            const auto k = (size_t) pos;
            const auto frac = pos - (float) k;
            power = averagePower[k] + (averagePower[k + 1] - averagePower[k]) * frac;
        }
        else
        {
            // The half bin moves from bin centres to the scale of the running sum, where bin k
            // fills k to k + 1.
            const auto lo = juce::jlimit (0.0f, lastBin, lower + 0.5f);
            const auto hi = juce::jlimit (0.0f, lastBin, upper + 0.5f);
            power = (float) ((sumTo (hi) - sumTo (lo)) / (double) width);
        }

        // The tilt comes after the floor, so silence is not flat: at 4.5 dB per octave it rests at
        // -122 dB at 16 kHz.
        const auto target = std::max (floorDb, powerToDb (power)) + std::log2 (fc / 1000.0f) * feel.slopeDbPerOct;
        auto& point = points[i];
        const auto k = target > point ? kA : kR;
        point += (1.0f - k) * (target - point);
        holdPoints[i] = std::max (holdPoints[i] - 9.0f * dt, point);
    }
}

std::pair<float, float> SpectrumEngine::refinePeak (float loHz, float hiHz, float sampleRate, bool usePeakHold) const
{
    if (! hasSpectrum)
        return { 0.0f, floorDb };

    const auto& spectrum = usePeakHold ? peakPower : averagePower;
    const auto binHz = std::max (sampleRate, 1000.0f) / (float) fftSize;
    // Staying one bin inside both ends gives the strongest bin a neighbour on each side for the
    // fit below.
    const auto k0 = juce::jlimit (1, numBins - 2, (int) std::floor (loHz / binHz));
    const auto k1 = juce::jlimit (1, numBins - 2, (int) std::ceil (hiHz / binHz));

    int best = k0;
    for (int k = k0 + 1; k <= k1; ++k)
        if (spectrum[(size_t) k] > spectrum[(size_t) best])
            best = k;

    const auto a = powerToDb (spectrum[(size_t) best - 1]);
    const auto b = powerToDb (spectrum[(size_t) best]);
    const auto c = powerToDb (spectrum[(size_t) best + 1]);
    const auto den = a - 2.0f * b + c;
    // Vertex of a parabola through the three levels: -12, -6 and -8 dB give an offset of 0.25 bin
    // and a level of -5.75 dB. A flat top has no vertex and keeps the bin centre.
    const auto offset = std::abs (den) > 1.0e-6f ? juce::jlimit (-0.5f, 0.5f, 0.5f * (a - c) / den) : 0.0f;

    return { binHz * ((float) best + offset), b - 0.25f * (a - c) * offset };
}
} // namespace velto
