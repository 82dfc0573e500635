// The bypass crossfade's states and transitions, driven block by block: a dry signal of 0 and
// an effect output of 1 make each output sample the effect's weight.

#include "velto/plugin/BypassCrossfade.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

namespace
{
using velto::BypassCrossfade;
using State = BypassCrossfade::State;

// PrintTo indexes this array with the raw enum value, so the order must follow the declaration
// order of State. A state added there needs its name here at the same position.
const char* const stateNames[] = { "effect", "ramping", "holding", "growthFade", "bypassed" };
} // namespace

namespace velto
{
// This sits in namespace velto because GoogleTest finds PrintTo by argument-dependent lookup. A
// failed state comparison then prints a name such as "holding".
void PrintTo (BypassCrossfade::State state, std::ostream* os)
{
    *os << stateNames[(int) state];
}
} // namespace velto

namespace
{
constexpr double rate = 48000.0;
constexpr int crossfade = 480;   // growth fades last at most a quarter of it: 120 samples
// 48000 samples per second times 0.03 s gives 1440, so one sample of a full ramp moves the weight
// by 1/1440. A change of rate must be carried over to this value by hand.
constexpr float steps = 1440.0f; // 30 ms ramp

/** Runs blocks through the crossfade as the processor does and keeps the weights of the last one. */
struct Harness
{
    explicit Harness (bool bypassOn, int latencyToUse) : latency (latencyToUse)
    {
        // The :: picks the file's constant of 480, since the plain name means the member here.
        crossfade.prepare (rate, bypassOn, ::crossfade);
    }

    /** One block; reportedLatency >= 0 is reported by the effect while it runs. */
    void block (int n, bool bypassOn, bool effectJustReset = false, int reportedLatency = -1)
    {
        // The latency passed here is the one known before the effect runs. Growth reported during
        // the block arrives later, through latencyChanged.
        effectRan = crossfade.beginBlock (bypassOn, effectJustReset, latency);
        // These zeros stand when the effect does not run, so a skipped block reads as fully dry.
        weights.assign ((size_t) n, 0.0f);

        if (effectRan)
        {
            // The old value has to be taken before the report overwrites it, as latencyChanged
            // needs both to tell how much the latency grew.
            const int before = latency;

            if (reportedLatency >= 0)
                latency = reportedLatency;

            // This comes before process so that growth already shapes the output of the block in
            // which it is reported. With the default of -1 both arguments are equal and nothing
            // may change.
            crossfade.latencyChanged (before, latency);

            std::vector<float> dry ((size_t) n, 0.0f);
            weights.assign ((size_t) n, 1.0f);
            const float* dryChannels[] = { dry.data() };
            float* outputChannels[] = { weights.data() };
            // The output goes in holding ones and is mixed in place. At weight w, a sample becomes
            // w * 1 + (1 - w) * 0 = w.
            crossfade.process (dryChannels, outputChannels, 1, n);
            crossfade.endEffectBlock (n);
        }
        else
        {
            crossfade.endBypassedBlock();
        }
    }

    // With no samples the result is -1, which lies outside the range of weights and cannot match
    // an expected one.
    float lastWeight() const { return weights.empty() ? -1.0f : weights.back(); }

    BypassCrossfade crossfade;
    int latency;
    bool effectRan = false;
    std::vector<float> weights;
};

TEST (BypassCrossfade, StatesAndTransitions)
{
    // Each row drives a fresh harness, and the expectations describe the state after its last
    // block. The first block passes effectJustReset as true, as for an effect that has just been
    // prepared.
    const struct
    {
        const char* what;
        bool preparedBypassed;
        int latency;
        std::function<void (Harness&)> drive;
        State state;
        // This tells whether the effect ran in the last block, not whether it will run in the
        // next. The ramp down that ends bypassed still expects true, because its block began while
        // the effect was needed.
        bool effectRan;
        float lastWeight;
        // The hold left after the last block: a latency of 64 less a first block of 10 leaves 54,
        // and a further block of 10 leaves 44.
        int holdSamples;
    } cases[] = {
        { "prepared on: the effect at once", false, 64, [] (Harness& h) { h.block (8, false, true); }, State::effect,
          true, 1.0f, 0 },
        { "prepared bypassed: the effect is not called", true, 64, [] (Harness& h) { h.block (8, true, true); },
          State::bypassed, false, 0.0f, 0 },
        { "bypass on starts a ramp down with the effect still running", false, 64,
          [] (Harness& h) {
              h.block (8, false, true);
              h.block (1, true);
          },
          State::ramping, true, 1.0f - 1.0f / steps, 0 },
        { "the ramp down ends bypassed", false, 64,
          [] (Harness& h) {
              h.block (8, false, true);
              // Exactly the ramp's 1440 samples, so the last sample reaches 0 and the state
              // changes within this block.
              h.block (1440, true);
          },
          State::bypassed, true, 0.0f, 0 },
        { "bypass off after a restart holds the dry signal for one latency", true, 64,
          [] (Harness& h) {
              h.block (8, true, true);
              h.block (10, false, true);
          },
          State::holding, true, 0.0f, 54 },
        { "the hold used up, the ramp goes on", true, 64,
          [] (Harness& h) {
              h.block (8, true, true);
              h.block (64, false, true);
              h.block (1, false);
          },
          State::ramping, true, 1.0f / steps, 0 },
        { "without latency the ramp starts at once", true, 0,
          [] (Harness& h) {
              h.block (8, true, true);
              h.block (1, false, true);
          },
          State::ramping, true, 1.0f / steps, 0 },
        { "the ramp up ends in the effect", true, 0,
          [] (Harness& h) {
              h.block (8, true, true);
              h.block (1440, false, true);
          },
          State::effect, true, 1.0f, 0 },
        { "bypass off again during a ramp down reverses it from where it stands", false, 64,
          [] (Harness& h) {
              h.block (8, false, true);
              h.block (720, true);
              // After 720 of 1440 steps the weight is 0.5. The reversed ramp takes the full 1440
              // samples for the remaining half, so its first step is 0.5/1440 and not 1/1440.
              h.block (1, false);
          },
          State::ramping, true, 0.5f + 0.5f / steps, 0 },
        { "latency growth while still fully dry lengthens the hold", true, 64,
          [] (Harness& h) {
              h.block (8, true, true);
              h.block (32, false, true);
              // Half of the hold of 64 is left, 32 samples. Growth from 64 to 256 adds 192, and
              // this block uses 32, which leaves 192.
              h.block (32, false, false, 256);
          },
          State::holding, true, 0.0f, 192 },
        { "latency growth after the ramp began fades back towards dry", true, 0,
          [] (Harness& h) {
              h.block (8, true, true);
              h.block (240, false, true);
              // 240 samples have passed since the start, so 100 of the 340 are still to be
              // covered. That is below the limit of 120, so the fade lasts 100 samples and this is
              // the first step of its half cosine, down from 240/1440.
              h.block (1, false, false, 340);
          },
          State::growthFade, true, 240.0f / steps * 0.5f * (1.0f + std::cos (3.1415927f / 100.0f)), 0 },
        { "a growth fade ends in a hold of the rest of the growth", true, 0,
          [] (Harness& h) {
              h.block (8, true, true);
              h.block (240, false, true);
              // 396 less the 240 samples passed leaves 156. The fade takes its maximum of 120 and
              // the other 36 become a hold.
              h.block (120, false, false, 396);
          },
          State::holding, true, 0.0f, 36 },
        { "after the growth fade's hold a new ramp starts from dry", true, 0,
          [] (Harness& h) {
              h.block (8, true, true);
              h.block (240, false, true);
              h.block (120, false, false, 396);
              // 36 samples finish the hold and the 37th is the first step of the new ramp.
              h.block (37, false);
          },
          State::ramping, true, 1.0f / steps, 0 },
        { "a growth that the elapsed time already covers changes nothing", true, 0,
          [] (Harness& h) {
              h.block (8, true, true);
              h.block (240, false, true);
              // 240 samples have already passed, more than the new latency of 200, so the ramp
              // just moves on to step 241.
              h.block (1, false, false, 200);
          },
          State::ramping, true, 241.0f / steps, 0 },
        { "a restart with a snap puts the ramp on its target", false, 64,
          [] (Harness& h) {
              h.block (8, false, true);
              h.block (10, true);
              h.crossfade.reset (true);
              h.block (4, true, true);
          },
          State::bypassed, false, 0.0f, 0 },
        { "a restart without a snap during a ramp holds for one latency before it goes on", false, 64,
          [] (Harness& h) {
              h.block (8, false, true);
              h.block (10, true);
              h.crossfade.reset (false);
              // The hold gives out the dry signal although the ramp had come down by just 10
              // steps, and this one sample leaves 63 of the 64.
              h.block (1, true, true);
          },
          State::holding, true, 0.0f, 63 },
        { "a stall the stream went on through ramps up from dry after a hold", false, 64,
          [] (Harness& h) {
              h.block (8, false, true);
              h.crossfade.reset (false);
              h.crossfade.startFromDry();
              h.block (4, false, true);
          },
          State::holding, true, 0.0f, 60 },
        { "bypass on during a hold keeps holding, then ramps towards dry", true, 64,
          [] (Harness& h) {
              h.block (8, true, true);
              h.block (10, false, true);
              h.block (10, true);
          },
          State::holding, true, 0.0f, 44 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Harness h (c.preparedBypassed, c.latency);
        c.drive (h);

        EXPECT_EQ (h.crossfade.getState(), c.state);
        EXPECT_EQ (h.effectRan, c.effectRan);
        // The tolerance is about a seventh of a ramp step (1/1440 is roughly 0.0007), so a ramp
        // that is one sample early or late fails.
        EXPECT_NEAR (h.lastWeight(), c.lastWeight, 1e-4f);
        EXPECT_EQ (h.crossfade.getHoldSamples(), c.holdSamples);
        EXPECT_EQ (h.crossfade.isDryAudible(), c.state != State::effect);
    }
}

TEST (BypassCrossfade, EffectStateLeavesTheOutputUntouched)
{
    Harness h (false, 0);
    h.block (4, false, true);
    ASSERT_EQ (h.crossfade.getState(), State::effect);

    // The dry level of 0.25 would show up in the output at any share, and the sample of 2.0 would
    // reveal a clip. The comparison below is exact, without a tolerance.
    std::vector<float> dry (4, 0.25f), output { 0.1f, -0.2f, 0.3f, 2.0f };
    const auto expected = output;
    const float* dryChannels[] = { dry.data() };
    float* outputChannels[] = { output.data() };
    h.crossfade.beginBlock (false, false, 0);
    h.crossfade.process (dryChannels, outputChannels, 1, 4);
    EXPECT_EQ (output, expected);
}

TEST (BypassCrossfade, LatencyGrowthIsWatchedFor65536SamplesAfterAHoldBegan)
{
    const struct
    {
        // Counted from the start of the hold, so it includes the 64 samples of the hold itself,
        // which the loop below subtracts again.
        int samplesAfterHold;
        bool watched;
    } cases[] = { { 65535 - 64, true }, { 65536 + 64, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.samplesAfterHold);
        Harness h (true, 64);
        h.block (8, true, true);
        h.block (64, false, true);

        for (int left = c.samplesAfterHold - 64; left > 0; left -= 4096)
            h.block (std::min (left, 4096), false);

        // 70000 is more than the samples passed in either row (65471 and 65600), so elapsed time
        // does not cover the growth and the answer depends on whether it is still watched.
        EXPECT_EQ (h.crossfade.extendsHold (70000), c.watched);
    }
}
} // namespace
