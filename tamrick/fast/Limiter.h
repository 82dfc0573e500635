#pragma once

#include "velto/dsp/LookaheadDelay.h"
#include "velto/dsp/MovingMinimum.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace tamrick::fast
{
/**
    Running average over the last `length` values pushed, on a power-of-two ring. The sum is
    kept in double and updated by differences; it is scaled by the length's reciprocal, since a
    division would sit in the limiter's per-sample chain of dependent steps.
*/
struct RunningAverage
{
    std::vector<float> ring { 1.0f };
    double sum = 1.0;
    int length = 1;
    double inverseLength = 1.0;
    std::int64_t write = 0; // unwrapped: 64 bits never wrap in practice

    /** Sizes the ring to the smallest power of two above maximumLength. Allocates. */
    void prepare (int maximumLength);

    /** Fills the ring with v, so the average is v at once. */
    void fill (float v) noexcept;

    /** Copies another average's contents and counters (rings sized alike). */
    void copyStateFrom (const RunningAverage& other) noexcept;

    /** Averages over the last n values from now on (1 .. ring size - 1). */
    void setLength (int n) noexcept
    {
        length = n;
        inverseLength = 1.0 / n;
    }

    int getRingSize() const noexcept { return (int) ring.size(); }

    /** The last `length` values pushed, oldest first, into out. */
    void readHistory (float* out) const noexcept;

    /** Makes in the last `length` values pushed (after `write` has moved on past them). */
    void writeHistory (const float* in) noexcept;

    /** Adds v and returns the average of the last `length` values. */
    float push (float v) noexcept
    {
        const auto mask = (std::int64_t) ring.size() - 1;
        sum += (double) (float) (v - ring[(size_t) ((write - length) & mask)]);
        ring[(size_t) (write & mask)] = v;
        ++write;
        return (float) (sum * inverseLength);
    }
};

/**
    Lookahead peak limiter: turns a peak level per sample into a gain that keeps the delayed
    signal at or under `threshold`. The targets wait in a ring until `attack` samples before their
    audio leaves the delay line, are held at their minimum over the attack window, smoothed by two
    running averages whose combined span is the attack, and released by a one-pole that slows down
    under deep limiting.

    The release runs in double: in float, (1 - gain)(1 - c) drops below the resolution near unity
    at high oversampled rates and long releases, and the gain stops short of 1. The depth that
    slows the release down, and the release coefficient, are brought up to date once per group
    of releasing samples, so that no logarithm or exponential sits in the per-sample recursion.
*/
class Limiter
{
public:
    /** The longest lookahead (samples at the limiter's rate) the next prepare() sizes for. */
    void setMaxLookahead (int samples) noexcept { maxLookahead = std::max (2, samples); }

    /**
        Runs at the given rate with its number of channels through the delay line; sizes every
        ring for the longest lookahead and resets. Allocates.
    */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the dynamic state; the settings stay. counterStart sets where the running counters begin. */
    void reset (std::int64_t counterStart = 0);

    /** Changes attack and delay (samples at this limiter's rate) without losing a running reduction. */
    void setLookahead (int attackSamples, int delaySamples);

    /** One sample of the gain computer for the given peak level; the delay line is not touched. */
    inline __attribute__ ((always_inline)) float gainFor (float peak) noexcept
    {
        pending[(size_t) pendingWrite] = targetFor (peak, threshold);
        float v = pending[(size_t) ((pendingWrite - pendingOffset) & pendingMask)];
        v = pendingMin < v ? pendingMin : v;
        pendingMin = 1.0f;
        pendingWrite = (pendingWrite + 1) & pendingMask;

        currentMin = minimum.push (v);

        if (windowRestore > 0 && --windowRestore == 0)
            minimum.setWindow (attack + 1);

        const float a2 = boxB.push (boxA.push (currentMin));
        Release release (*this);
        const float g = release.step (a2, *this);
        release.save (*this);
        return g;
    }

    /** gainFor for n peaks: gains[j] = gainFor (peaks[j]), a stage at a time. gains may be peaks. */
    void gainsFor (const float* peaks, float* gains, int n) noexcept;

    /**
        gainsFor on up to three limiters at once: each stage for all of them, their averages and
        releases interleaved in one loop per stage. With firstIsLinked, limiters[0]'s peaks are
        the largest of the others' (set alike and fed in step with it since they took its gain
        state): its targets are the smallest of theirs, and so are its minima, taken from theirs.
    */
    static void gainsSideBySide (Limiter* const* limiters, const float* const* peaks, float* const* gains, int count,
                                 int n, bool firstIsLinked = false) noexcept;

    /**
        Limits n frames of the channels in place and writes each frame's gain to gains[j]: the
        gains first (from each frame's largest magnitude), then the delay line channel by channel.
    */
    void processLinked (float* const* channels, int numChannels, int n, float* gains) noexcept;

    /** The largest magnitude of each frame of the channels (none: 0); a NaN sample counts as 0. */
    static void peaksOf (const float* const* channels, int numChannels, int n, float* peaks) noexcept;

    /** n frames through the delay line alone, frame j times gains[j] (no gains: unity). */
    void delayBlock (float* const* channels, int numChannels, int n, const float* gains) noexcept
    {
        if (numChannels > 0)
            delay.processBlock (channels, numChannels, n, gains);
    }

    /** The delay-line step alone: channel c of the delayed frame times gains[c]. */
    void applyDelayed (float* frame, int numChannels, const float* gains) noexcept
    {
        delay.pushFrame (frame, frame, numChannels);

        for (int c = 0; c < numChannels; ++c)
            frame[c] *= gains[c];
    }

    /** Takes over the gain computer's state of a limiter prepared alike (not its delay line or settings). */
    void copyGainStateFrom (const Limiter& other) noexcept;

    /** Sets the rate the limiter runs at (depth smoother one second) and forgets what was cached for the old one. */
    void setRate (double newRate) noexcept;

    /** Release time and slow-down; the depth smoother gets a one-second time constant at the current rate. */
    void setRelease (float milliseconds, float adaptiveAmount) noexcept;

    /** The delay line's delay: how many samples (at the limiter's rate) the audio comes out later. */
    int getLatency() const noexcept { return delay.getDelay(); }

    int getAttack() const noexcept { return attack; }
    float getGain() const noexcept { return (float) gain; }
    float getDepthDb() const noexcept { return depthDb; }

    /**
        The longest lookahead (in samples at 16 times the base rate) that the main limiters can
        be asked for at this base rate: a 7.5 ms delay at 16x plus the clip path's rounding up to
        whole base-rate samples (at most 15).
    */
    static int mainStageLookahead (double baseRate);

    /** Releasing samples per refresh of the depth and the release coefficient. */
    static constexpr int releaseGroup = 32;

    float threshold = 1.0f;          // linear peak the output may reach
    float releaseMs = 100.0f;        // release time
    float adaptive = 0.0f;           // release slow-down amount
    float depthCoefficient = 0.999f; // per-sample coefficient of the depth smoother

private:
    /** A peak's gain target: the gain that brings it down to the limit. */
    static float targetFor (float peak, float limit) noexcept
    {
        // A NaN peak fails the comparison and asks for no reduction.
        return peak > limit ? limit / peak : 1.0f;
    }

    /**
        The attack and the release on a copy of the limiter's running state, so that a loop over
        a block keeps it in registers instead of storing it to the limiter at every sample.
    */
    struct Release
    {
        double gain, coefficient, product;
        int count, groupLeft;

        Release() = default;

        explicit Release (const Limiter& l) noexcept
            : gain (l.gain), coefficient (l.coefficient), product (l.releaseProduct), count (l.releaseCount),
              groupLeft (l.releaseGroupLeft)
        {
        }

        void save (Limiter& l) const noexcept
        {
            l.gain = gain;
            l.coefficient = coefficient;
            l.releaseProduct = product;
            l.releaseCount = count;
            l.releaseGroupLeft = groupLeft;
        }

        /** One sample from the averaged minimum a2; l is the limiter this state belongs to. */
        inline __attribute__ ((always_inline)) float step (float a2, Limiter& l) noexcept
        {
            if (gain > (double) a2)
            {
                gain = a2;
            }
            else
            {
                // The depth takes each releasing sample's previous gain; it and the release time it
                // sets are brought up to date once per group of releasing samples (see refreshRelease).
                const float previous = (float) gain;
                product *= previous > gainFloor ? (double) previous : (double) gainFloor;
                ++count;

                if (--groupLeft < 0)
                {
                    save (l);
                    l.refreshRelease();
                    *this = Release (l);
                }

                gain = a2 + (gain - (double) a2) * coefficient;
            }

            return (float) gain;
        }
    };

    /**
        The targets of n peaks (at most the block size) into targets[j], and through the pending
        ring and the moving minimum into frames[boxA.length + j].
    */
    void minimaFor (const float* peaks, float* targets, int n) noexcept;

    /**
        What minimaFor would do for n peaks that are the largest of the others' peaks (count
        limiters in step with this one): the minima, the pending ring and the moving minimum as
        the smallest of theirs, after their own minimaFor.
    */
    void minimaOfSmallest (const Limiter* const* others, int count, int n) noexcept;

    /** out[j] = the smaller of a[j] and b[j]. */
    static void smallerOf (const float* a, const float* b, float* out, int n) noexcept;

    /** Whether others can give this limiter's minima (see minimaOfSmallest): set and fed alike. */
    bool inStepWith (const Limiter* const* others, int count) const noexcept;

    /**
        The two averages of `count` limiters side by side, from the minima that minimaFor left in
        their `frames`, to frames[j] for n frames; with gains, the attack and release follow in
        the same loop and write gains[k] instead.
    */
    template <int count>
    static void averageSideBySide (Limiter* const* limiters, int n, float* const* gains = nullptr) noexcept;

    /** The attack and release of `count` limiters side by side, from the averages in their `frames` into gains[k]. */
    template <int count> static void releaseSideBySide (Limiter* const* limiters, float* const* gains, int n) noexcept;

    /** The two gains stages after minimaFor, for `count` limiters side by side. */
    template <int count> static void smoothSideBySide (Limiter* const* limiters, float* const* gains, int n) noexcept
    {
        // One limiter's averages fill the waits of its own release recursion. More limiters
        // with averages of equal lengths run in SIMD lanes; otherwise the scalar loop would run
        // out of registers, and separate loops are faster.
        if (count == 1)
        {
            averageSideBySide<count> (limiters, n, gains);
        }
        else if (inLanes (limiters, count))
        {
            smoothInLanes (limiters, count, gains, n);
        }
        else
        {
            averageSideBySide<count> (limiters, n);
            releaseSideBySide<count> (limiters, gains, n);
        }
    }

    /** Whether the limiters' averages have equal lengths, so that they can share SIMD lanes. */
    static bool inLanes (Limiter* const* limiters, int count) noexcept
    {
        for (int k = 1; k < count; ++k)
            if (limiters[k]->boxA.length != limiters[0]->boxA.length
                || limiters[k]->boxB.length != limiters[0]->boxB.length)
                return false;

        return true;
    }

    /**
        averageSideBySide and releaseSideBySide in one loop for 2 or 3 limiters with averages of
        equal lengths, a SIMD lane per limiter: each lane takes the same arithmetic in the same
        order as the limiter's own loop.
    */
    static void smoothInLanes (Limiter* const* limiters, int count, float* const* gains, int n) noexcept;

    /**
        smoothInLanes' loop, from the differences of the first average's values in `frames`; built
        for AVX2 as well (x86 only), and run for two or three limiters by the instruction-set level.
    */
    template <int count> static void runLanes (Limiter* const* limiters, float* const* gains, int n) noexcept;
    template <int count> static void runLanesAvx2 (Limiter* const* limiters, float* const* gains, int n) noexcept;
    static void runTwoLanes (Limiter* const* limiters, float* const* gains, int n) noexcept;
    static void runThreeLanes (Limiter* const* limiters, float* const* gains, int n) noexcept;

    /** The release refresh of the lanes marked in due, on the lanes' state held in arrays. */
    static void refreshLanes (Limiter* const* limiters, int count, const std::int64_t* due, double* coefficients,
                              double* products, std::int64_t* counts, std::int64_t* groupsLeft) noexcept;

    /**
        Folds the gains collected since the last refresh into the depth and sets the release
        coefficient for it. The depth is a one-pole with a one-second time constant, so over a
        group of samples it moves by a fraction of a percent of its distance to the reduction:
        folding the group at once and holding the release time for the group change the gain
        by far less than float resolution would show, and keep the logarithm and the
        exponential off the per-sample recursion.
    */
    __attribute__ ((noinline)) void refreshRelease() noexcept
    {
        // The depth half a group ahead, where it stands on average over the coming group.
        float aheadDb = depthDb;

        if (releaseCount > 0)
        {
            if (! (depthCoefficient == powersKey))
            {
                powersKey = depthCoefficient;
                groupPower = std::pow ((double) depthCoefficient, releaseGroup);
                halfGroupPower = std::pow ((double) depthCoefficient, releaseGroup / 2);
            }

            // The mean reduction of the group in dB, from one logarithm of the product of its gains.
            const double meanDb = 20.0 * std::log10 (releaseProduct) / releaseCount;
            const double k =
                releaseCount == releaseGroup ? groupPower : std::pow ((double) depthCoefficient, releaseCount);
            depthDb = (float) (k * depthDb - (1.0 - k) * meanDb);
            releaseProduct = 1.0;
            releaseCount = 0;

            aheadDb = (float) (halfGroupPower * depthDb - (1.0 - halfGroupPower) * meanDb);
        }

        float depth = aheadDb / 3.0f;
        depth = depth < 0.0f ? 0.0f : (depth > 3.0f ? 3.0f : depth);
        coefficient = releaseCoefficient ((depth * adaptive + 1.0f) * releaseMs);
        releaseGroupLeft = releaseGroup - 1;
    }

    double releaseCoefficient (float ms) noexcept
    {
        if (! (ms == releaseKey))
        {
            releaseKey = ms;
            releaseValue = ms > 0.0f ? decay (1.0 / (rate * ((double) ms * 0.001))) : 0.0;
        }

        return releaseValue;
    }

public:
    /**
        e^-x. Under deep limiting the slow-down moves the release time every sample, so this runs
        per sample: for the small x of release times (below 0.05: 20 samples and longer) the
        series to x^8 is within a few units in the last place of exp and far cheaper.
    */
    static double decay (double x) noexcept
    {
        if (! (x < 0.05))
            return std::exp (-x);

        constexpr double c2 = 1.0 / 2, c3 = 1.0 / 6, c4 = 1.0 / 24, c5 = 1.0 / 120, c6 = 1.0 / 720, c7 = 1.0 / 5040,
                         c8 = 1.0 / 40320;
        const double y = -x;
        return 1.0 + y * (1.0 + y * (c2 + y * (c3 + y * (c4 + y * (c5 + y * (c6 + y * (c7 + y * c8)))))));
    }

private:
    void clearCaches() noexcept;

    velto::MovingMinimum minimum;
    RunningAverage boxA, boxB;
    velto::LookaheadDelay delay;
    std::vector<float> pending { 1.0f };
    std::vector<float> frames { 1.0f };   // a block's minima, after boxA's history, then the averages
    std::vector<float> averaged { 1.0f }; // boxB's history, then a block's first averages
    std::vector<float> laneAverages;      // averaged, then the differences, for SIMD lanes: four floats a frame
    int pendingMask = 0;
    int pendingWrite = 0; // wrapped at every step
    int pendingOffset = 0;
    float currentMin = 1.0f;
    float pendingMin = 1.0f;
    int windowRestore = 0;
    double rate = 44100.0;
    float rateDepthCoefficient = std::exp ((float) (-1.0 / 44100.0)); // the depth smoother's one second at rate
    int attack = 0;
    int maxLookahead = 2;
    double gain = 1.0;
    float depthDb = 0.0f;
    double coefficient = 0.0;                   // release coefficient of the current group
    double releaseProduct = 1.0;                // product of the releasing samples' previous gains not yet in depthDb
    int releaseCount = 0;                       // how many gains the product holds
    int releaseGroupLeft = 0;                   // releasing samples until the next refresh
    static constexpr float gainFloor = 1.0e-6f; // -120 dB, where the gain readouts stop
    float powersKey = std::numeric_limits<float>::quiet_NaN(); // depthCoefficient the powers below belong to
    double groupPower = 1.0, halfGroupPower = 1.0;             // depthCoefficient^32 and ^16
    float releaseKey = std::numeric_limits<float>::quiet_NaN();
    double releaseValue = 0.0;
};
} // namespace tamrick::fast
