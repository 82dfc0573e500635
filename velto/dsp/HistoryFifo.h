#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace velto
{
/**
    Display feed from the audio thread to a screen: per-sample levels are reduced to frames at
    120 per second and queued in a lock-free single-producer, single-consumer FIFO of 2048
    frames. Input and output levels pass through 70 ms peak envelopes, so a lone peak fades
    over the following frames instead of vanishing. When the reader falls 2048 frames behind,
    new frames are dropped; a queued frame is never overwritten.
*/
class HistoryFifo
{
public:
    /** One display period. */
    struct Frame
    {
        float inDb = -120.0f;  // input peak, dBFS
        float outDb = -120.0f; // output peak, dBFS
        float gainDb = 0.0f;   // gain change with the largest magnitude, signed
        float detDb = -120.0f; // largest detector value (the limiter's short-term loudness)
    };

    static constexpr int capacity = 2048;
    static constexpr double framesPerSecond = 120.0;

    HistoryFifo() = default;

    /** Sets the frame period and envelope decay for the rate and restarts the running period; queued frames stay. */
    void prepare (double sampleRate);

    /** Adds one sample's levels (audio thread). */
    void accumulate (float in, float out, float gainChange, float detector) noexcept
    {
        inEnv = std::max (inEnv * decay, std::abs (in));
        outEnv = std::max (outEnv * decay, std::abs (out));
        inMax = std::max (inMax, inEnv);
        outMax = std::max (outMax, outEnv);

        if (std::abs (gainChange) > std::abs (gain))
            gain = gainChange;

        det = std::max (det, detector);

        if (++count >= decimation)
            finishFrame();
    }

    /** Hands every queued frame, oldest first, to callback (const Frame&) and frees them (reader thread). */
    template <typename Callback> int pull (Callback&& callback)
    {
        const auto scope = fifo.read (fifo.getNumReady());
        scope.forEach ([&] (int index) { callback (std::as_const (frames[(size_t) index])); });
        return scope.blockSize1 + scope.blockSize2;
    }

    /** Samples per frame at the prepared rate. */
    int getSamplesPerFrame() const noexcept { return decimation; }

private:
    void finishFrame() noexcept;

    // juce::AbstractFifo keeps one slot empty to tell full from empty, hence the extra frame.
    juce::AbstractFifo fifo { capacity + 1 };
    std::array<Frame, capacity + 1> frames {};
    int decimation = 400;
    int count = 0;
    float inMax = 0.0f, outMax = 0.0f;
    float gain = 0.0f;
    float det = -120.0f;
    float inEnv = 0.0f, outEnv = 0.0f;
    float decay = 0.999f;
};
} // namespace velto
