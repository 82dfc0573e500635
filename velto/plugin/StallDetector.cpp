#include "StallDetector.h"

#include <cmath>

namespace velto
{
namespace
{
    // Stalls are gaps between blocks longer than this.
    constexpr juce::uint32 stallMs = 250;

    // A reset within this time of the last block de-clicks the jump it causes.
    constexpr juce::uint32 resumeMs = 100;
} // namespace

StallDetector::StallDetector() : clock (&juce::Time::getMillisecondCounter) {}

void StallDetector::setClock (Clock clockToUse)
{
    clock = clockToUse ? std::move (clockToUse) : Clock (&juce::Time::getMillisecondCounter);
}

void StallDetector::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    lastBlockMs = 0;
    expectedSamplePosition = -1;
}

bool StallDetector::lastBlockIsRecent() const
{
    return lastBlockMs != 0 && clock() - lastBlockMs < resumeMs;
}

StallDetector::Outcome StallDetector::check (juce::int64 samplePos, bool nonRealtime) const
{
    const bool contiguous = samplePos >= 0 && samplePos == expectedSamplePosition;

    if (lastBlockMs == 0 || nonRealtime || contiguous)
        return Outcome::none;

    const juce::uint32 elapsed = clock() - lastBlockMs;

    if (elapsed <= stallMs)
        return Outcome::none;

    // Whether the transport moved on by about the time that passed: 10 % of it plus 150 ms.
    const double e = elapsed * 0.001 * sampleRate;
    const bool continuity = samplePos >= 0 && expectedSamplePosition >= 0
        && std::abs ((double) (samplePos - expectedSamplePosition) - e) <= 0.1 * e + 0.15 * sampleRate;

    return continuity ? Outcome::continuing : Outcome::broken;
}

void StallDetector::blockEnded (juce::int64 samplePos, int numSamples)
{
    if (numSamples > 0)
    {
        const auto now = clock();
        lastBlockMs = now != 0 ? now : 1; // 0 means no block yet
    }

    expectedSamplePosition = samplePos >= 0 ? samplePos + numSamples : -1;
}
} // namespace velto
