#pragma once

#include "velto/dsp/LookaheadDelay.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace velto
{
/**
    The dry signal of the audio path: the main input delayed by the effect's latency, moved to
    a new latency without a click, and blended over to the product's phase-matched dry signal
    after a restart. Audio thread, except prepare().
*/
class DryPath
{
public:
    /** The dry path matches latencies up to this many samples. */
    static constexpr int maxDelay = 65536;

    /** Room for the channel pointers of a block; layouts are mono or stereo. */
    static constexpr int maxChannels = 8;

    /** Sizes the buffers (reusing large enough memory) and the delay ring, and the crossfade for the rate. */
    void prepare (int numChannels, int blockSize, double sampleRate);

    /** Grows the buffers for a block longer than prepared: the audio path's only allocation. */
    void ensureLength (int numSamples);

    /** Sets the delay at once to a latency (clamped to the dry path's range), with no crossfade. */
    void setDelayNow (int latency);

    /** Clears the delay line and sets it at once to the latency (resets and stalls). */
    void reset (int latency);

    /** Moves to a new latency: a crossfade while the dry signal can be heard, else at once. */
    void moveTo (int latency, bool audible);

    /** Crossfades to the latency unless the delay is already heading there (fully bypassed blocks). */
    void follow (int latency);

    /** Copies the main view's first numChannels channels into the dry buffer and delays them. */
    void delay (juce::AudioBuffer<float>& main, int numChannels, int numSamples);

    /** The phase blend starts again, reaching the phase-matched signal 256 samples after start. */
    void restartPhaseBlend (int start) noexcept;

    /** Blends the delayed signal towards phaseMatched (filled by the product) and moves the blend on. */
    void blendPhaseMatched (bool filled, int numChannels, int numSamples) noexcept;

    /** The buffer the product may fill with its phase-matched dry signal. */
    juce::AudioBuffer<float>& getPhaseMatchedBuffer() noexcept { return phaseMatchedDry; }

    /** The latency-aligned dry signal of the current block. */
    juce::AudioBuffer<float>& getBuffer() noexcept { return dryBuffer; }

    /** Channel pointers of the dry signal, valid after delay(). */
    const float* const* getChannels() const noexcept { return channels; }

    int getNumChannels() const noexcept { return dryBuffer.getNumChannels(); }
    int getLength() const noexcept { return dryBuffer.getNumSamples(); }
    int getCrossfadeSamples() const noexcept { return dryCrossfadeSamples; }

private:
    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> phaseMatchedDry;
    LookaheadDelay dryDelay;
    int dryCrossfadeSamples = 441;
    int phaseBlendPosition = 1 << 30; // samples since the effect restarted, capped
    int phaseBlendStart = 0;
    float* channels[maxChannels] {};
};
} // namespace velto
