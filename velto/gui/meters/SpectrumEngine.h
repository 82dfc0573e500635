#pragma once

#include <juce_dsp/juce_dsp.h>

#include <utility>
#include <vector>

namespace velto
{
/**
    Turns a stream of mono samples into a smoothed, tilted, log-frequency spectrum of display
    points with a peak-hold curve, and fades itself out when the stream stops. A 4096-point
    Blackman-Harris transform every 512 samples at most once per frame; per-bin powers are
    averaged between transforms and summed into running sums, so a display point costs the same
    whatever the width of its band; the sums are kept in double, so a quiet band beside a loud
    tone keeps its own level. Message thread; nothing allocates per frame unless the span or point
    count changes.
*/
class SpectrumEngine
{
public:
    /** Ballistics of the display. */
    struct Feel
    {
        float averageMs = 50.0f;           // per-bin power average between transforms
        float attackMs = 20.0f;            // display point smoothing while rising
        float releaseMs = 300.0f;          // display point smoothing while falling
        float slopeDbPerOct = 4.5f;        // tilt, pivot 1 kHz
        float smoothingOct = 1.0f / 12.0f; // band each point averages
    };

    static constexpr int fftOrder = 12;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numBins = fftSize / 2 + 1;
    static constexpr int hop = 512;
    static constexpr float floorDb = -140.0f;

    SpectrumEngine();

    /** Sets the frequency span and point count; a change empties the points and the hold curve. */
    void setSpan (float newMinHz, float newMaxHz, int numPoints);

    /** Appends samples to the ring (oldest first); a non-finite sample counts as silence. */
    void write (const float* samples, int count);

    /** Starts from silence: empty points, ring and powers, stale and faded. */
    void restart();

    /** One display frame; returns whether the points changed. */
    bool advance (float dt, float sampleRate, const Feel& feel);

    /** The strongest bin between two frequencies, refined between bins: (Hz, dB); (0, -140) without a spectrum. */
    std::pair<float, float> refinePeak (float loHz, float hiHz, float sampleRate, bool usePeakHold) const;

    juce::dsp::FFT fft { fftOrder };
    std::vector<float> ring;
    std::vector<float> window;
    std::vector<float> fftBuffer;
    std::vector<float> averagePower;
    std::vector<float> peakPower;
    std::vector<double> powerPrefix;
    std::vector<float> points;
    std::vector<float> holdPoints;
    float minHz = 20.0f, maxHz = 20000.0f;
    int writeIndex = 0;
    int samplesSinceTransform = 0;
    int pendingSamples = 0;
    float windowGain = 1.0f;
    bool hasSpectrum = false;
    bool stale = true;
    float presence = 0.0f;
    float silenceTime = 1000.0f;
    float longestGap = 0.0f;

private:
    void restartFromNewest (int newest);
    void transform (float sr, const Feel& feel);
    void updatePoints (float dt, float sr, const Feel& feel);
};
} // namespace velto
