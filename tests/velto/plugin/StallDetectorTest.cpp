// Stalls and recent blocks judged on an injected millisecond counter, so no test waits.

#include "velto/plugin/StallDetector.h"

#include <gtest/gtest.h>

namespace
{
using velto::StallDetector;
using Outcome = StallDetector::Outcome;

constexpr double rate = 48000.0;
constexpr juce::int64 start = 1000000; // host position of the first block
constexpr int block = 512;

/** A detector on a clock the test sets, after one block at the given position. */
struct Fixture
{
    explicit Fixture (juce::uint32 firstBlockMs, juce::int64 position = start)
    {
        nowMs = firstBlockMs;
        detector.setClock ([this] { return nowMs; });
        detector.prepare (rate);
        detector.blockEnded (position, block);
    }

    juce::uint32 nowMs;
    StallDetector detector;
};

TEST (StallDetector, GapsAndPositionsDecideTheOutcome)
{
    const juce::int64 next = start + block; // where the stream continues without a gap
    const auto movedBy = [next] (double ms) { return next + (juce::int64) (ms * 0.001 * rate); };

    const struct
    {
        const char* what;
        juce::uint32 gapMs;
        juce::int64 position;
        bool offline;
        Outcome outcome;
    } cases[] = {
        { "250 ms is no stall yet", 250, 5, false, Outcome::none },
        { "251 ms with the transport moved on by the gap", 251, movedBy (251.0), false, Outcome::continuing },
        { "300 ms, moved on by the gap", 300, movedBy (300.0), false, Outcome::continuing },
        { "300 ms, moved on within 10 % plus 150 ms", 300, movedBy (300.0 + 30.0 + 150.0) - 1, false,
          Outcome::continuing },
        { "300 ms, moved on too far", 300, movedBy (300.0 + 30.0 + 150.0) + 1, false, Outcome::broken },
        { "300 ms, transport jumped back", 300, start - 48000, false, Outcome::broken },
        { "300 ms, transport stopped", 300, -1, false, Outcome::broken },
        { "300 ms, position continues exactly", 300, next, false, Outcome::none },
        { "an offline render runs at any speed", 5000, start + 20 * 48000, true, Outcome::none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Fixture f (1000);
        f.nowMs += c.gapMs;
        EXPECT_EQ (f.detector.check (c.position, c.offline), c.outcome);
    }
}

TEST (StallDetector, NoBlockYetNoStallAndAStoppedHostHasNoExpectedPosition)
{
    StallDetector detector;
    juce::uint32 nowMs = 5000;
    detector.setClock ([&] { return nowMs; });
    detector.prepare (rate);
    EXPECT_EQ (detector.check (-1, false), Outcome::none);
    EXPECT_FALSE (detector.lastBlockIsRecent());

    // A block without a position: the next one cannot continue it.
    detector.blockEnded (-1, block);
    nowMs += 400;
    EXPECT_EQ (detector.check (block, false), Outcome::broken);
}

TEST (StallDetector, TheCounterWrapsAroundWithoutAFalseStall)
{
    Fixture f (0xffffff00u);
    f.nowMs += 0x80; // still before the wrap
    EXPECT_EQ (f.detector.check (-1, false), Outcome::none);
    f.nowMs += 0x100; // 384 ms after the block, across the wrap
    EXPECT_EQ (f.detector.check (-1, false), Outcome::broken);
}

TEST (StallDetector, RecentBlocksAreThoseWithin100ms)
{
    const struct
    {
        juce::uint32 gapMs;
        bool recent;
    } cases[] = { { 0, true }, { 99, true }, { 100, false }, { 150, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gapMs);
        Fixture f (1000);
        f.nowMs += c.gapMs;
        EXPECT_EQ (f.detector.lastBlockIsRecent(), c.recent);
    }
}

TEST (StallDetector, EmptyBlocksAndPreparationLeaveNoTimeOfBlock)
{
    Fixture f (1000);
    f.nowMs += 200;
    f.detector.blockEnded (start + block, 0); // an empty block does not count as one
    f.nowMs += 60;
    EXPECT_EQ (f.detector.check (-1, false), Outcome::broken);

    f.detector.prepare (rate);
    EXPECT_EQ (f.detector.check (-1, false), Outcome::none);
    EXPECT_FALSE (f.detector.lastBlockIsRecent());

    // A counter reading 0 still records a block.
    f.nowMs = 0;
    f.detector.blockEnded (-1, block);
    f.nowMs = 300;
    EXPECT_EQ (f.detector.check (-1, false), Outcome::broken);
}
} // namespace
