#pragma once

namespace tamrick
{
/**
    The output duck around a change that alters the latency: a 5 ms fade out, silence while
    the change is applied and the old audio leaves the delay lines, then a 5 ms fade in. The
    processor's configuration step moves the states between fading out and holding; this class
    advances them one base-rate sample at a time.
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

    /** Sets the fade step for the rate (5 ms) and returns to idle. */
    void prepare (double sampleRate) noexcept;

    /** Idle and fully open. */
    void reset() noexcept;

    /** Advances by one sample and returns the gain for it. */
    float nextGain() noexcept;

    /** Samples until a fade out reaches silence, counting the silent sample itself. */
    int samplesToSilence() const noexcept;

    /** Starts holding silence for the given number of samples. */
    void hold (int samples) noexcept;

    bool isFadingOut() const noexcept { return state == fadingOut; }
    bool isSilent() const noexcept { return state == silent || state == holding; }

    State state = idle;
    float phase = 1.0f; // 0 silent, 1 open
    int silenceLeft = 0;

private:
    float step = 1.0f / 220.5f;
};
} // namespace tamrick
