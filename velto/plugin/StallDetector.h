#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace velto
{
/**
    Watches the gaps between a host's blocks. A gap of more than 250 ms is a stall; whether
    the stream went on through it is judged from the host's timeline position. It also tells
    whether the last block ended recently, for the resume de-click. The millisecond counter is
    injected, so the rules can be driven without waiting. Audio thread, except setClock().
*/
class StallDetector
{
public:
    /** The millisecond counter; juce::Time::getMillisecondCounter unless replaced. */
    using Clock = std::function<juce::uint32()>;

    enum class Outcome
    {
        none,       // no stall
        continuing, // a stall through which the host's transport moved on by about the time that passed
        broken,     // a stall after which the stream does not continue
    };

    StallDetector();

    /** Replaces the millisecond counter (message thread, before processing). */
    void setClock (Clock clockToUse);

    /** Forgets the last block; the rate turns elapsed time into samples. */
    void prepare (double sampleRate) noexcept;

    /** Whether the last non-empty block ended less than 100 ms ago. */
    bool lastBlockIsRecent() const;

    /**
        Checks the gap before a block that starts at the host position samplePos (-1 without a
        playing position). An offline render runs at any speed, and a position that continues
        exactly where the last block ended is one unbroken stream: neither is a stall.
    */
    Outcome check (juce::int64 samplePos, bool nonRealtime) const;

    /** Records the end of a block of numSamples samples that started at samplePos. */
    void blockEnded (juce::int64 samplePos, int numSamples);

private:
    Clock clock;
    double sampleRate = 44100.0;
    juce::uint32 lastBlockMs = 0;            // 0 = no block yet
    juce::int64 expectedSamplePosition = -1; // -1 when the host gave no position
};
} // namespace velto
