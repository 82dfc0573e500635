#include "Limiter.h"

namespace tamrick::fast
{
namespace
{
    int powerOfTwoAbove (int n)
    {
        return juce::nextPowerOfTwo (juce::jmax (0, n) + 1);
    }
} // namespace

//==============================================================================
void RunningAverage::prepare (int maximumLength)
{
    ring.assign ((size_t) powerOfTwoAbove (maximumLength), 1.0f);
    setLength (std::max (std::min (length, (int) ring.size() - 1), 1));
    fill (1.0f);
}

void RunningAverage::fill (float v) noexcept
{
    std::fill (ring.begin(), ring.end(), v);
    sum = (double) length * (double) v;
}

void RunningAverage::copyStateFrom (const RunningAverage& other) noexcept
{
    std::copy_n (other.ring.begin(), std::min (ring.size(), other.ring.size()), ring.begin());
    sum = other.sum;
    setLength (other.length);
    write = other.write;
}

//==============================================================================
void Limiter::prepare (const juce::dsp::ProcessSpec& spec)
{
    setRate (spec.sampleRate);

    minimum.prepare (maxLookahead + 2);
    boxA.prepare (maxLookahead + 1);
    boxB.prepare (maxLookahead + 1);
    pending.assign ((size_t) powerOfTwoAbove (maxLookahead + 1), 1.0f);
    frames.assign ((size_t) (minimum.getCapacity() + boxA.getRingSize()), 1.0f);
    averaged.assign ((size_t) (minimum.getCapacity() + boxB.getRingSize()), 1.0f);
    laneAverages.assign (4 * (averaged.size() + (size_t) minimum.getCapacity()), 0.0f);
    pendingMask = (int) pending.size() - 1;
    pendingWrite = 0;
    pendingOffset = std::min (pendingOffset, pendingMask);
    delay.prepare ((int) spec.numChannels, maxLookahead + 1);

    setLookahead (maxLookahead / 2, maxLookahead / 2);
    reset();
}

void Limiter::reset (std::int64_t counterStart)
{
    minimum.reset (counterStart);
    windowRestore = 0;
    minimum.setWindow (std::max (attack, 0) + 1);

    for (auto* box : { &boxA, &boxB })
    {
        box->fill (1.0f);
        box->write = counterStart;
    }

    delay.reset();
    std::fill (pending.begin(), pending.end(), 1.0f);
    pendingWrite = 0;
    gain = 1.0;
    currentMin = 1.0f;
    pendingMin = 1.0f;
    depthDb = 0.0f;
    releaseProduct = 1.0;
    releaseCount = 0;
    releaseGroupLeft = 0;
}

void Limiter::setLookahead (int attackSamples, int delaySamples)
{
    // Requests beyond the prepared size are shortened so that attack + wait = delay still holds.
    int a = std::max (2, attackSamples);
    int d = std::max (delaySamples, a);
    d = std::min (d, maxLookahead);
    a = std::min (a, d);

    const int currentDelay = delay.getPendingDelay() >= 0 ? delay.getPendingDelay() : delay.getDelay();

    if (a == attack && d == currentDelay)
        return;

    const int oldAttack = attack;

    if (a < oldAttack)
    {
        // The longer window keeps covering the values already queued until they age out.
        windowRestore = std::max (windowRestore, oldAttack + 1);
        minimum.setWindow (std::max (minimum.getWindow(), a + 1));
    }
    else
    {
        windowRestore = 0;
        minimum.setWindow (a + 1);
    }

    attack = a;

    // a / 2 rounds down, so the lengths add up to a + 1 and the two averages span a samples.
    boxA.setLength (std::min (boxA.getRingSize() - 1, a / 2));
    boxB.setLength (std::min (boxB.getRingSize() - 1, a - a / 2 + 1));

    // Targets that a shorter wait would never read are folded into the next one.
    const int newOffset = std::min (pendingMask, d - a);
    float skipMin = 1.0f;

    for (int age = newOffset + 1; age <= pendingOffset; ++age)
        skipMin = std::min (skipMin, pending[(size_t) ((pendingWrite - age) & pendingMask)]);

    // The averages restart at the deepest reduction in flight, so a change of either length
    // never releases what is already queued.
    const float v = std::min ({ skipMin, currentMin, (float) gain });

    if (v < 1.0f)
    {
        boxA.fill (v);
        boxB.fill (v);
        currentMin = v;
    }
    else
    {
        boxA.fill (1.0f);
        boxB.fill (1.0f);
    }

    pendingMin = std::min (pendingMin, skipMin);
    delay.setDelay (d);
    pendingOffset = newOffset;
}

void Limiter::copyGainStateFrom (const Limiter& other) noexcept
{
    minimum.copyStateFrom (other.minimum);
    boxA.copyStateFrom (other.boxA);
    boxB.copyStateFrom (other.boxB);
    std::copy_n (other.pending.begin(), std::min (pending.size(), other.pending.size()), pending.begin());
    pendingWrite = other.pendingWrite & pendingMask;
    pendingOffset = std::min (other.pendingOffset, pendingMask);
    currentMin = other.currentMin;
    pendingMin = other.pendingMin;
    windowRestore = other.windowRestore;
    attack = other.attack;
    gain = other.gain;
    depthDb = other.depthDb;
    releaseProduct = other.releaseProduct;
    releaseCount = other.releaseCount;
    // The group's coefficient too: with equal release settings the copy continues identically
    // (with other settings it follows its own from the next refresh).
    coefficient = other.coefficient;
    releaseGroupLeft = other.releaseGroupLeft;
}

void Limiter::setRate (double newRate) noexcept
{
    rate = newRate;
    rateDepthCoefficient = std::exp ((float) (-1.0 / rate));
    depthCoefficient = rateDepthCoefficient;
    clearCaches();
    releaseGroupLeft = 0;
}

void Limiter::setRelease (float milliseconds, float adaptiveAmount) noexcept
{
    // A new release time takes effect with the next releasing sample.
    if (milliseconds != releaseMs || adaptiveAmount != adaptive)
        releaseGroupLeft = 0;

    releaseMs = milliseconds;
    adaptive = adaptiveAmount;
    depthCoefficient = rateDepthCoefficient; // set again on every call: no exponential per call
}

void Limiter::clearCaches() noexcept
{
    releaseKey = std::numeric_limits<float>::quiet_NaN();
}

int Limiter::mainStageLookahead (double baseRate)
{
    // Delay at factor f: f (B + ceil(N / f)) - N (minus 1 with anti-aliasing) <= f B + f - 1,
    // with B the 7.5 ms delay in base-rate samples (one more for rounding in float).
    const int longestDelay = std::max (2, (int) std::ceil (0.0075 * baseRate) + 1);
    return 16 * longestDelay + 15;
}
} // namespace tamrick::fast
