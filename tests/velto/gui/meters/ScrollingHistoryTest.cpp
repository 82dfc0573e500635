// The display-side history ring: draining, frame lookup, the scroll lead and the speed trim.

#include "velto/gui/meters/ScrollingHistory.h"
#include "velto/dsp/HistoryFifo.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Frame = velto::HistoryFifo::Frame;
using History = velto::ScrollingHistory<Frame>;

/** A feed that hands over whatever was queued, like the engine's FIFO. */
struct QueuedFeed
{
    std::vector<Frame> queued;

    template <typename Callback> int pull (Callback&& callback)
    {
        for (const auto& f : queued)
            callback (f);
        const auto n = (int) queued.size();
        queued.clear();
        return n;
    }

    void push (int n, float inDb = -20.0f)
    {
        for (int i = 0; i < n; ++i)
            queued.push_back ({ inDb, inDb, 0.0f, -120.0f });
    }
};

TEST (ScrollingHistory, StartsSilentAndLooksUpFramesFromTheNewest)
{
    History history;
    EXPECT_EQ (history.back (0).inDb, -120.0f);
    EXPECT_EQ (history.back (0).detDb, -120.0f);

    QueuedFeed feed;
    for (int i = 0; i < 10; ++i)
        feed.queued.push_back ({ (float) -i, 0.0f, 0.0f, 0.0f });
    EXPECT_EQ (history.drain (feed), 10);
    EXPECT_EQ (history.getFramesWritten(), 10.0);

    EXPECT_EQ (history.back (0).inDb, -9.0f);
    EXPECT_EQ (history.back (-5).inDb, -9.0f); // before the newest: the newest
    EXPECT_EQ (history.back (9).inDb, 0.0f);
    EXPECT_EQ (history.back (10).inDb, -120.0f); // older than anything written: silence

    // The ring keeps its size; the oldest frames are overwritten.
    feed.push (History::ringSize);
    history.drain (feed);
    EXPECT_EQ (history.back (History::ringSize + 100).inDb, -20.0f);
}

TEST (ScrollingHistory, ABurstPutsTheShownPositionAtTheLargestLead)
{
    History history;
    QueuedFeed feed;
    feed.push (100);
    history.drain (feed);

    EXPECT_TRUE (history.scroll (1.0 / 60.0));
    EXPECT_EQ (history.getShown(), 100.0 - 48.0);
    EXPECT_EQ (history.lead(), 48.0);

    // Without new frames the position catches up with the newest frame and stops there.
    for (int i = 0; i < 30; ++i)
        history.scroll (1.0 / 60.0);
    EXPECT_EQ (history.getShown(), 100.0);
    EXPECT_FALSE (history.scroll (1.0 / 60.0));

    // No time, no movement.
    feed.push (2);
    history.drain (feed);
    EXPECT_FALSE (history.scroll (0.0));
}

TEST (ScrollingHistory, SpeedFollowsTheSmallestLeadOfEachSecond)
{
    struct Case
    {
        int lead;        // frames the shown position trails by during the first second
        double expected; // speed from then on
    };

    const Case cases[] = {
        { 8, 1.05 },            // 6 spare frames: 5 % fast
        { 2, 1.0 },             // the lead it aims at
        { 0, 1.0 - 2.0 / 120 }, // caught up: slightly slow
        { 40, 1.1 },            // far behind: at most 10 % fast
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lead);
        History history;
        QueuedFeed feed;
        feed.push (200);
        history.drain (feed);
        history.scroll (0.0);
        ASSERT_EQ (history.lead(), 48.0);

        // Catch up to the wanted lead, then receive frames as fast as they are shown, until a
        // little over a second has passed (the trim comes at 1 s, the next one at 2 s).
        history.scroll ((48 - c.lead) / 120.0);
        ASSERT_NEAR (history.lead(), c.lead, 1e-9);
        for (int i = 0; i < 130; ++i)
        {
            feed.push (1);
            history.drain (feed);
            history.scroll (1.0 / 120.0);
            EXPECT_LE (history.lead(), 48.0);
        }

        EXPECT_NEAR (history.getSpeed(), c.expected, 1e-9);
    }
}
} // namespace
