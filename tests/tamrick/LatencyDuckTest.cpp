#include "tamrick/LatencyDuck.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using tamrick::LatencyDuck;

// At 48 kHz a 5 ms fade takes 240 samples (one more where the float steps fall short of 0 or 1);
// toSilence runs exactly as many as the duck says are left.
constexpr int fade = 240, toSilence = -1;

struct Step
{
    enum Kind
    {
        request, // a change of the latency is waiting
        run,     // `amount` samples of gains (toSilence: as many as the fade out has left)
        apply,   // the change was applied with a latency of `amount`
        cancel   // the change went back before it was applied
    };

    Kind kind;
    int amount;
    LatencyDuck::State expected;
};

TEST (LatencyDuckStates, StatesFollowTheOwnersRequests)
{
    using S = LatencyDuck::State;
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };

    const Case cases[] = {
        { "a whole change",
          { { Step::request, 0, S::fadingOut },
            { Step::run, toSilence, S::silent },
            { Step::request, 0, S::silent },
            { Step::apply, 100, S::holding },
            { Step::run, 99, S::holding },
            { Step::run, 1, S::fadingIn },
            { Step::run, fade + 2, S::idle } } },
        { "back before it was applied",
          { { Step::request, 0, S::fadingOut },
            { Step::run, 100, S::fadingOut },
            { Step::cancel, 0, S::fadingIn },
            { Step::run, 100, S::idle } } },
        { "back while silent",
          { { Step::request, 0, S::fadingOut },
            { Step::run, toSilence, S::silent },
            { Step::cancel, 0, S::fadingIn },
            { Step::run, fade + 2, S::idle } } },
        { "another change while fading in",
          { { Step::request, 0, S::fadingOut },
            { Step::run, toSilence, S::silent },
            { Step::apply, 10, S::holding },
            { Step::run, 10, S::fadingIn },
            { Step::run, 50, S::fadingIn },
            { Step::request, 0, S::fadingOut },
            { Step::run, toSilence, S::silent } } },
        { "nothing to take back or apply while idle",
          { { Step::cancel, 0, S::idle }, { Step::apply, 100, S::idle }, { Step::run, 10, S::idle } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LatencyDuck duck;
        duck.prepare ({ 48000.0, 512, 2 });
        std::vector<float> gains ((size_t) fade + 2);

        for (size_t s = 0; s < c.steps.size(); ++s)
        {
            const auto& step = c.steps[s];

            switch (step.kind)
            {
            case Step::request:
                EXPECT_EQ (duck.requestChange(), duck.isSilent()) << "step " << s;
                break;
            case Step::run:
                duck.process (gains.data(), step.amount == toSilence ? duck.samplesToSilence() : step.amount);
                break;
            case Step::apply:
                duck.changeApplied (step.amount);
                break;
            case Step::cancel:
                duck.cancelChange();
                break;
            }

            EXPECT_EQ (duck.getState(), step.expected) << "step " << s;
        }
    }
}

TEST (LatencyDuckStates, FadeOutReachesSilenceExactlyWhereTheOwnerEndsItsChunk)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        LatencyDuck duck;
        duck.prepare ({ rate, 512, 2 });
        duck.requestChange();

        const int left = duck.samplesToSilence();
        std::vector<float> gains ((size_t) left);

        // One sample short of it the fade is still running; the last sample is the silent one.
        duck.process (gains.data(), left - 1);
        EXPECT_EQ (duck.getState(), LatencyDuck::fadingOut);
        duck.process (gains.data() + left - 1, 1);
        EXPECT_EQ (duck.getState(), LatencyDuck::silent);
        EXPECT_EQ (gains.back(), 0.0f);

        for (size_t i = 1; i < gains.size(); ++i)
            ASSERT_LE (gains[i], gains[i - 1]) << i;
    }
}
} // namespace
