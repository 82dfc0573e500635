#pragma once

#include <juce_dsp/juce_dsp.h>

namespace tamrick
{
/**
    The output duck around a change that alters the latency: a 5 ms fade out, silence while
    the change is applied and the old audio leaves the delay lines, then a 5 ms fade in. The
    owner asks for a change, applies it once the output is silent (or takes it back), and the
    duck moves through its states by itself, one base-rate sample at a time.
*/
class LatencyDuck
{
public:
    enum State
    {
        idle = 0,
        fadingOut = 1,
        silent = 2,  // waiting for the change to be applied
        holding = 3, // silence for one latency after it was applied
        fadingIn = 4
    };

    /** Sets the fade step for the given rate (5 ms) and returns to idle. */
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;

    /** Idle and fully open. */
    void reset() noexcept;

    /**
        A change of the latency is waiting. Returns true when the output is silent, so the change
        may be applied now; otherwise the output starts (or goes on) fading out.
    */
    bool requestChange() noexcept;

    /** The waiting change went back before it was applied: a fade out turns round. */
    void cancelChange() noexcept;

    /** The change was applied: the silence lasts until the old audio has left a path of the new latency. */
    void changeApplied (int latency) noexcept;

    /** Writes the gain of each of the next n samples, advancing the duck. */
    void process (float* gains, int n) noexcept;

    /** Samples until a fade out reaches silence, counting the silent sample itself. */
    int samplesToSilence() const noexcept;

    /** The duck scales the output in place. */
    static constexpr int getLatency() noexcept { return 0; }

    State getState() const noexcept { return state; }
    bool isFadingOut() const noexcept { return state == fadingOut; }
    bool isSilent() const noexcept { return state == silent || state == holding; }

private:
    float nextGain() noexcept;

    State state = idle;
    float phase = 1.0f; // 0 silent, 1 open
    int silenceLeft = 0;
    float step = 1.0f / 220.5f;
};
} // namespace tamrick
