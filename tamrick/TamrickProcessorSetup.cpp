// The chain's set-up: preparation, reset, and the configuration step that turns Style, True
// Peak and Lookahead into stage settings and the latency reported to the base.

#include "Decibels.h"
#include "SafeParameters.h"
#include "TamrickProcessor.h"

#include "velto/plugin/StateTree.h"

#include <cmath>

namespace tamrick
{
namespace
{
    // A base-rate sample count for a time, rounded in float to the nearest (ties to even), at least 2.
    int samplesFor (double sampleRate, float fraction, float lookaheadMs) noexcept
    {
        const float exact = (float) sampleRate * ((fraction * lookaheadMs) * 0.001f);
        return std::max (2, (int) std::nearbyint (exact));
    }
} // namespace

void TamrickProcessor::prepareEffect (double newSampleRate, int maximumBlockSize)
{
    sampleRate = std::isfinite (newSampleRate) ? juce::jlimit (minSampleRate, maxSampleRate, newSampleRate) : 44100.0;
    maxBlockSize = juce::jlimit (1, maxChunkSize, maximumBlockSize);

    // Every stage is prepared for the base rate and block, two channels; the oversampled ones
    // size themselves for the highest factor.
    const juce::dsp::ProcessSpec base { sampleRate, (juce::uint32) maxBlockSize, 2 };

    oversampler.prepare (base);

    const int rampSteps = (int) std::floor (0.05 * sampleRate); // 50 ms
    gainSmoother.reset (rampSteps);
    gainSmoother.setCurrentAndTargetValue (linearFromDb (safeValue (*gainParam)));
    ceilingSmoother.reset (rampSteps);
    ceilingSmoother.setCurrentAndTargetValue (linearFromDb (safeValue (*ceilingParam)));

    const auto size = (size_t) maxBlockSize;
    ceilingNow.assign (size, 1.0f);
    ceilingDelayed.assign (size, 1.0f);
    duckGains.assign (size, 1.0f);
    inputPeak.assign (size, 0.0f);
    sampleGain.assign (size, 1.0f);
    sampleGainDb.assign (size, 0.0f);
    clip.prepare (base);

    // A quarter of a second and more covers the longest latency at any rate.
    const int ringSize = juce::nextPowerOfTwo ((int) std::ceil (0.25 * sampleRate) + 1024);
    ceilingRing.assign ((size_t) ringSize, linearFromDb (safeValue (*ceilingParam)));
    ceilingWrite = 0;

    historyFifo.prepare (sampleRate);
    loudnessMeter.prepare (sampleRate);

    mainStage.prepare (base);
    mainStage.setLink (safeValue (*linkParam) / 100.0f, true);

    guard.prepare (base);
    dither.prepare (base);

    configuredStage = configuredAttack = configuredDelay = -1;
    releaseApplied = settled = false;
    duck.prepare (base);

    configure();
}

void TamrickProcessor::resetEffect()
{
    oversampler.reset();
    mainStage.reset();
    clip.reset();
    guard.reset();

    std::fill (ceilingRing.begin(), ceilingRing.end(), linearFromDb (safeValue (*ceilingParam)));

    dither.reset(); // the noise repeats identically after every reset

    duck.reset();
    reconfigurePending = true;
    releaseApplied = settled = false;
}

int TamrickProcessor::lookaheadDelaySamples (float lookaheadMs) const noexcept
{
    // The delay is 1.5 times the Lookahead setting.
    return samplesFor (sampleRate, 1.5f, lookaheadMs);
}

int TamrickProcessor::mainLimiterDelay (int delay, int stage, int clipLatency, int lowPassDelayBase) noexcept
{
    // The clip stage delays by N oversampled samples, one more beside the anti-aliased clipper;
    // the limiter's delay makes the path up to B plus N rounded up to base-rate samples.
    const int wanted = (delay + lowPassDelayBase) * (1 << stage) - clipLatency;

    // The limiter delays by at least 2 samples: at factor 1 with the shortest lookahead at low
    // rates that is one sample more than wanted, and the path is that much longer.
    return std::max (2, wanted);
}

int TamrickProcessor::chainLatency (int oversamplerLatency, int oversampledPath, int stage) noexcept
{
    jassert (oversampledPath % (1 << stage) == 0);
    return oversamplerLatency + (oversampledPath >> stage) + fast::TruePeakGuard::getLatency()
        + LatencyDuck::getLatency() + Dither::getLatency();
}

int TamrickProcessor::latencyForCurrentParameters() const
{
    // What configure() will report once these settings are applied, without changing anything.
    const int delay = lookaheadDelaySamples (safeValue (*lookaheadParam));
    const int stage = safeIndex (*oversamplingParam);
    const auto lowPass = ClipLowPass::design (sampleRate, stage);
    const int clipLatency = ClipStage::latencyFor (lowPass, stage);
    const int limiterDelay = mainLimiterDelay (delay, stage, clipLatency, lowPass.delayBase);

    return chainLatency (oversampler.getWholeLatency (stage), clipLatency + limiterDelay, stage);
}

void TamrickProcessor::applySettings (const Settings& raw)
{
    const Settings now { safeIndex (*styleParam, raw.style), safeIndex (*oversamplingParam, raw.stage),
                         safeValue (*lookaheadParam, raw.lookaheadMs), safeValue (*releaseParam, raw.releaseMs) };
    const auto& style = StyleConfig::forIndex (now.style);
    const int stage = now.stage;
    const float lookaheadMs = now.lookaheadMs;

    chunkStyle = &style;
    chunkAutomaticRelease = releaseIsAutomatic (now.releaseMs);

    // Only the release moved: nothing else to apply, nothing to take back.
    if (settled && ! effectJustReset && now.style == settledSettings.style && stage == configuredStage
        && lookaheadMs == settledSettings.lookaheadMs)
    {
        applyRelease (style, now.releaseMs);
        settledSettings.releaseMs = now.releaseMs;
        settledRaw = raw;
        return;
    }

    settled = false;
    const int attack = samplesFor (sampleRate, style.attackFraction, lookaheadMs);
    const int delay = lookaheadDelaySamples (lookaheadMs);

    if (effectJustReset)
    {
        duck.reset();
        releaseApplied = false; // the reset may have cleared the release state

        // After a reset everything is applied again from scratch.
        if (reconfigurePending)
            configuredStage = configuredAttack = configuredDelay = -1;
    }

    reconfigurePending = false;

    // A change of the latency waits for the duck's silence, unless nothing can be heard.
    if (configuredStage < 0 || (stage == configuredStage && delay == configuredDelay))
    {
        // The setting went back before it was applied.
        duck.cancelChange();
    }
    else if (! effectJustReset && ! duck.requestChange())
    {
        applyRelease (style, now.releaseMs); // the change waits for the duck's silence
        return;
    }

    const bool stageChanged = stage != configuredStage;

    if (stageChanged)
    {
        configuredStage = stage;
        releaseApplied = false; // the limiters' rate moves with the stage
        oversampler.setStage (stage);
        mainStage.setOversampling (stage);
        clip.setOversampling (stage);
        guard.setOversampling (stage);
    }

    if (stageChanged || attack != configuredAttack || delay != configuredDelay)
    {
        configuredAttack = attack;
        configuredDelay = delay;

        // The clip stage's own delay plus the limiter's makes the oversampled path a whole
        // number of base-rate samples.
        const int limiterDelay = mainLimiterDelay (delay, stage, clip.getLatency(), clip.getLowPassDelayBase());
        const int mainAttack = std::min (attack * (1 << stage), limiterDelay);

        mainStage.setLookahead (mainAttack, limiterDelay);

        const int latency = chainLatency (oversampler.getLatency(), clip.getLatency() + mainStage.getLatency(), stage);

        ceilingDelay = std::min ((int) ceilingRing.size() - 1, latency);
        setEffectLatency (latency);

        // Silence until the audio of the old setting has left the delay lines.
        duck.changeApplied (latency);
    }

    if (stageChanged)
        mainStage.resetLimiters();

    applyRelease (style, now.releaseMs);

    settled = true;
    settledSettings = now;
    settledRaw = raw;
}

bool TamrickProcessor::releaseIsAutomatic (float releaseMs) noexcept
{
    return automaticRelease.get (releaseMs, [this] (float ms) {
        return releaseParam->convertTo0to1 (ms) <= velto::state::automaticReleaseLimit;
    });
}

void TamrickProcessor::applyRelease (const StyleConfig& style, float releaseMs)
{
    // Applied again only when something it depends on moved: an unchanged release would
    // change nothing in the limiters.
    const bool automatic = releaseIsAutomatic (releaseMs);

    if (releaseApplied && automatic == appliedAutomatic && releaseMs == appliedReleaseMs && &style == appliedStyle)
        return;

    releaseApplied = true;
    appliedAutomatic = automatic;
    appliedReleaseMs = releaseMs;
    appliedStyle = &style;

    if (automatic)
    {
        applyAutoRelease (style);
        return;
    }

    mainStage.setRelease (releaseMs * style.releaseScale, style.adaptiveAmount);
    mainStage.resetAutomaticRelease();
}

void TamrickProcessor::applyAutoRelease (const StyleConfig& style)
{
    mainStage.applyAutomaticRelease (style.releaseScale);
}
} // namespace tamrick
