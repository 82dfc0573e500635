// Every stage of the chain is driven alike: prepared for a rate, channels and block size,
// reset, and asked for its latency, which the chain sums.

#include "tamrick/ClipStage.h"
#include "tamrick/Dither.h"
#include "tamrick/LatencyDuck.h"
#include "tamrick/fast/MainLimiter.h"
#include "tamrick/fast/Oversampler.h"
#include "tamrick/fast/TruePeakGuard.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace
{
template <typename Stage, typename = void> struct HasStageContract : std::false_type
{
};

template <typename Stage>
struct HasStageContract<
    Stage,
    std::void_t<decltype (std::declval<Stage&>().prepare (std::declval<const juce::dsp::ProcessSpec&>())),
                decltype (std::declval<Stage&>().reset()),
                decltype (int { std::declval<const Stage&>().getLatency() })>> : std::true_type
{
};

static_assert (HasStageContract<tamrick::fast::Oversampler>::value);
static_assert (HasStageContract<tamrick::ClipStage>::value);
static_assert (HasStageContract<tamrick::fast::MainLimiter>::value);
static_assert (HasStageContract<tamrick::fast::Limiter>::value);
static_assert (HasStageContract<tamrick::fast::TruePeakGuard>::value);
static_assert (HasStageContract<tamrick::Dither>::value);
static_assert (HasStageContract<tamrick::LatencyDuck>::value);

TEST (StageContract, LatenciesAtTheDefaultsAddUpToTheReportedFigure)
{
    // At 48 kHz with True Peak 4x and a 108-sample lookahead delay: the oversampler's 68, the
    // oversampled path of 108 + 3 base-rate samples, and the guard's 88 give the 267 the
    // processor reports.
    const juce::dsp::ProcessSpec spec { 48000.0, 512, 2 };
    const int stage = 2, factor = 4;

    tamrick::fast::Oversampler oversampler;
    oversampler.prepare (spec);
    oversampler.setStage (stage);

    tamrick::ClipStage clip;
    clip.prepare (spec);
    clip.setOversampling (stage);

    tamrick::fast::MainLimiter limiter;
    limiter.prepare (spec);
    limiter.setOversampling (stage);
    limiter.setLookahead (108 * factor, (108 + clip.getLowPassDelayBase()) * factor - clip.getLatency());

    tamrick::fast::TruePeakGuard guard;
    guard.prepare (spec);

    EXPECT_EQ (oversampler.getLatency(), 68);
    EXPECT_EQ (clip.getLatency(), 9);
    EXPECT_EQ ((clip.getLatency() + limiter.getLatency()) / factor, 111);
    EXPECT_EQ (guard.getLatency(), 88);
    EXPECT_EQ (oversampler.getLatency() + (clip.getLatency() + limiter.getLatency()) / factor + guard.getLatency(),
               267);
}
} // namespace
