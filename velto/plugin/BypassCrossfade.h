#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velto
{
/**
    The weight of the effect's output against the latency-aligned dry signal, for the host's
    bypass and the bypass compare: a 30 ms linear ramp, a hold on the dry signal while the
    effect's output is not yet valid after a restart, and a half-cosine fade back to dry when
    the effect's latency grows after its output could already be heard. Audio thread, except
    prepare().

    States and their transitions:
    - effect: the effect's output alone; the bypass turning on starts a ramp down.
    - ramping: a ramp in either direction; it ends in effect or bypassed.
    - holding: the dry signal alone while the hold lasts, then the ramp goes on.
    - growthFade: the effect fades from its weight towards dry, then a hold, then a new ramp.
    - bypassed: the dry signal alone and the effect not called; the bypass turning off ramps up.
    A reset empties the hold and the fade; a snap puts the ramp straight on its target.
*/
class BypassCrossfade
{
public:
    enum class State
    {
        effect,
        ramping,
        holding,
        growthFade,
        bypassed,
    };

    /** Sizes the ramp for the rate and stands at the target of the bypass; the next block snaps. */
    void prepare (double sampleRate, bool bypassOn, int crossfadeSamples);

    /** Ends any hold and fade and stops watching for latency growth (resets and stalls). */
    void reset (bool snapNextBlock) noexcept;

    /** Puts the ramp on dry, so that the next block ramps up from there (a stall through which the stream went on). */
    void startFromDry() noexcept;

    /** Whether the next block puts the ramp straight on its target. */
    bool isSnapping() const noexcept { return snapRamps; }

    /**
        Starts a block with the bypass parameter's state and returns whether the effect runs.
        Coming out of a reset or a bypass (effectJustReset), the effect's output becomes valid
        only after one latency, so a ramp up begins with a hold of that latency.
    */
    bool beginBlock (bool bypassOn, bool effectJustReset, int latency) noexcept;

    /** The effect reported a new latency during this block: the hold grows, or a growth fade starts. */
    void latencyChanged (int before, int after) noexcept;

    /** Mixes dry into the effect's output by the weight of each sample; nothing to do in the effect state. */
    void process (const float* const* dry, float* const* output, int numChannels, int numSamples) noexcept;

    /** Ends an effect block of numSamples samples; latency growth is watched for 65536 samples after a hold began. */
    void endEffectBlock (int numSamples) noexcept;

    /** Ends a fully bypassed block. */
    void endBypassedBlock() noexcept;

    /** Whether a latency of this many samples would still extend a hold being watched. */
    bool extendsHold (int latency) const noexcept { return holdTracking && latency > holdElapsed; }

    /** Whether any of the dry signal can be heard. */
    bool isDryAudible() const noexcept { return state != State::effect; }

    State getState() const noexcept { return state; }
    int getHoldSamples() const noexcept { return holdSamples; }

private:
    /** The state once no hold or fade is left: ramping, or resting at the ramp's target. */
    State rampState() const noexcept;

    void startHold (int samples) noexcept;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> bypassRamp { 0.0f };
    State state = State::bypassed;
    float target = 0.0f;
    bool snapRamps = true;
    int growthFadeQuantum = 110; // a quarter of the dry path's crossfade
    bool holdBegan = false;      // in the current block
    int holdSamples = 0;
    bool holdTracking = false;
    int holdElapsed = 0;
    int growthFadeRemaining = 0;
    int growthFadeLength = 0;
    int holdAfterGrowthFade = 0;
    float growthFadeStartGain = 0.0f;
};
} // namespace velto
