/*
 * Checks how a HistoryFifo condenses a stream of input, output, gain change and detector values
 * into frames, about 120 a second at usual audio rates, and queues them for a reader. The tests
 * set the rate with prepare, feed samples through accumulate and take finished frames out through
 * pull, often by way of a helper that collects them in a vector. Rates of 120 and 360 Hz make a
 * frame one or three samples long, so that the effect of a single call can be predicted. The last
 * test runs the writing and reading sides on two threads.
 */
#include "velto/dsp/HistoryFifo.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <iterator>
#include <thread>
#include <vector>

namespace
{
using velto::HistoryFifo;
using Frame = HistoryFifo::Frame;

// Pulling also removes the frames, so a second call returns just those finished since the first.
std::vector<Frame> drain (HistoryFifo& fifo)
{
    std::vector<Frame> frames;
    fifo.pull ([&] (const Frame& f) { frames.push_back (f); });
    return frames;
}

// Zero gain change and a detector at the -120 floor leave a frame's largest values as other
// samples set them.
void feedSilence (HistoryFifo& fifo, int samples)
{
    for (int i = 0; i < samples; ++i)
        fifo.accumulate (0.0f, 0.0f, 0.0f, -120.0f);
}

TEST (HistoryFifo, FramesPerSecondFollowTheSampleRate)
{
    struct Case
    {
        double rate;
        int samplesPerFrame, framesInASecond;
    };

    // The period is the rate / 120 rounded down, but at least one sample: 44100 / 120 = 367.5
    // gives 367, and 100 Hz gives 1, hence 100 frames a second rather than 120.
    const Case cases[] {
        { 48000.0, 400, 120 },   { 44100.0, 367, 120 }, { 96000.0, 800, 120 },
        { 192000.0, 1600, 120 }, { 239.0, 1, 239 },     { 100.0, 1, 100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        HistoryFifo fifo;
        fifo.prepare (c.rate);
        EXPECT_EQ (fifo.getSamplesPerFrame(), c.samplesPerFrame);

        feedSilence (fifo, (int) c.rate);
        EXPECT_EQ ((int) drain (fifo).size(), c.framesInASecond);

        // Ten more seconds, drained each second: the frame clock keeps the remainder of
        // every period, so the count never drifts.
        int frames = c.framesInASecond;
        for (int second = 0; second < 10; ++second)
        {
            feedSilence (fifo, (int) c.rate);
            frames += (int) drain (fifo).size();
        }
        // At 44.1 kHz, 485100 samples / 367 gives 1321 frames, one more than 11 x 120, because the
        // 60 samples left over each second add up.
        EXPECT_EQ (frames, (11 * (int) c.rate) / c.samplesPerFrame);
    }
}

TEST (HistoryFifo, LonePeakShowsFullScaleThenFadesWithTheEnvelope)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        HistoryFifo fifo;
        fifo.prepare (rate);

        fifo.accumulate (-1.0f, 0.5f, 0.0f, -120.0f);
        // The peak is the first sample of frame 0; one sample less of silence than 20 periods
        // completes exactly 20 frames.
        feedSilence (fifo, 20 * fifo.getSamplesPerFrame() - 1);
        const auto frames = drain (fifo);
        ASSERT_EQ (frames.size(), 20u);

        EXPECT_NEAR (frames[0].inDb, 0.0f, 1e-4f);
        EXPECT_NEAR (frames[0].outDb, -6.02f, 1e-2f);

        // A 70 ms exponential envelope loses 8.686 x period / 0.07 dB per frame: about 1 dB.
        const double perFrameDb = -8.685889638 * fifo.getSamplesPerFrame() / rate / 0.07;
        EXPECT_NEAR (perFrameDb, -1.03, 0.01);

        for (size_t k = 1; k < frames.size(); ++k)
        {
            // The envelope falls steadily, so a frame's largest level is at its first sample,
            // which for frame k lies k whole periods after the peak.
            EXPECT_NEAR (frames[k].inDb, perFrameDb * (double) k, 0.05) << k;
            EXPECT_NEAR (frames[k].outDb - frames[k].inDb, -6.02, 0.01) << k;
        }
    }
}

TEST (HistoryFifo, FrameKeepsTheLargestGainChangeAndDetectorValue)
{
    struct Case
    {
        // The gain change is chosen by magnitude and keeps its sign: -4 beats 3. On a tie the
        // earlier one stays, as 3 does before -3. The detector is chosen by plain value, with -120
        // as its floor.
        float gains[3], detectors[3];
        float gainDb, detDb;
    };

    // Consecutive frames: nothing of one period may leak into the next.
    const Case cases[] {
        { { -1.0f, 3.0f, 0.0f }, { -30.0f, -20.0f, -25.0f }, 3.0f, -20.0f },
        { { -4.0f, 3.0f, 0.0f }, { 5.0f, -1.0f, -120.0f }, -4.0f, 5.0f },
        { { 0.0f, 0.0f, 0.0f }, { -200.0f, -150.0f, -130.0f }, 0.0f, -120.0f },
        { { -2.0f, -5.0f, -0.5f }, { -40.0f, -120.0f, -60.0f }, -5.0f, -40.0f },
        { { 3.0f, -3.0f, 1.0f }, { -120.0f, -120.0f, -120.0f }, 3.0f, -120.0f },
    };

    HistoryFifo fifo;
    fifo.prepare (360.0); // three samples per frame

    for (const auto& c : cases)
        for (int i = 0; i < 3; ++i)
            fifo.accumulate (0.0f, 0.0f, c.gains[i], c.detectors[i]);

    const auto frames = drain (fifo);
    ASSERT_EQ (frames.size(), std::size (cases));

    for (size_t k = 0; k < frames.size(); ++k)
    {
        EXPECT_EQ (frames[k].gainDb, cases[k].gainDb) << k;
        EXPECT_EQ (frames[k].detDb, cases[k].detDb) << k;
    }
}

TEST (HistoryFifo, LevelsAreFlooredAtMinus120)
{
    HistoryFifo fifo;
    fifo.prepare (120.0); // one sample per frame

    // 1e-7 is -140 dB, below the floor, while the 2.0 further down shows that levels above 0 dB
    // are not clipped.
    fifo.accumulate (0.0f, 1e-7f, 0.0f, -120.0f);
    fifo.prepare (120.0); // restarts the envelopes, so the second frame stands alone
    fifo.accumulate (2.0f, 0.0f, 0.0f, -120.0f);

    const auto frames = drain (fifo);
    ASSERT_EQ (frames.size(), 2u);
    EXPECT_EQ (frames[0].inDb, -120.0f);
    EXPECT_EQ (frames[0].outDb, -120.0f);
    EXPECT_NEAR (frames[1].inDb, 6.02f, 0.01f);
    EXPECT_EQ (frames[1].outDb, -120.0f);
}

TEST (HistoryFifo, WithoutAReaderTheQueuedFramesStayAndNewOnesAreDropped)
{
    HistoryFifo fifo;
    fifo.prepare (120.0);

    // Each frame carries its number as the detector value.
    int number = 0;
    // The number goes on counting through dropped frames, so a gap in the values read back shows
    // which were lost.
    const auto push = [&] (int frames) {
        for (int i = 0; i < frames; ++i, ++number)
            fifo.accumulate (0.0f, 0.0f, 0.0f, (float) number);
    };

    push (HistoryFifo::capacity + 100);
    auto frames = drain (fifo);
    ASSERT_EQ ((int) frames.size(), HistoryFifo::capacity);
    for (int i = 0; i < HistoryFifo::capacity; ++i)
        ASSERT_EQ (frames[(size_t) i].detDb, (float) i) << "oldest first, none overwritten";

    // Drained frames are free for the writer again, across the wrap of the ring.
    push (HistoryFifo::capacity);
    frames = drain (fifo);
    ASSERT_EQ ((int) frames.size(), HistoryFifo::capacity);
    // The first push used up the numbers to capacity + 99, its last 100 frames being dropped, so
    // the second starts at capacity + 100.
    EXPECT_EQ (frames.front().detDb, (float) (HistoryFifo::capacity + 100));
    EXPECT_EQ (frames.back().detDb, (float) (2 * HistoryFifo::capacity + 99));
}

TEST (HistoryFifo, PullOnAnEmptyFifoCallsNothing)
{
    HistoryFifo fifo;
    int calls = 0;
    EXPECT_EQ (fifo.pull ([&] (const Frame&) { ++calls; }), 0);
    EXPECT_EQ (calls, 0);

    fifo.prepare (48000.0);
    feedSilence (fifo, 399); // one sample short of a frame
    EXPECT_EQ (fifo.pull ([&] (const Frame&) { ++calls; }), 0);
    EXPECT_EQ (calls, 0);
}

TEST (HistoryFifo, PrepareKeepsQueuedFramesAndRestartsThePeriod)
{
    HistoryFifo fifo;
    fifo.prepare (48000.0);
    feedSilence (fifo, 3 * 400 + 200); // three frames and half a period
    // This loud sample falls into the unfinished fourth period; had it survived prepare, the last
    // frame would show 0 dB, -6 and -10.
    fifo.accumulate (1.0f, 1.0f, -6.0f, -10.0f);

    fifo.prepare (96000.0);
    feedSilence (fifo, 800);

    const auto frames = drain (fifo);
    ASSERT_EQ (frames.size(), 4u);
    EXPECT_EQ (frames[3].inDb, -120.0f) << "the half period before prepare is gone";
    EXPECT_EQ (frames[3].gainDb, 0.0f);
    EXPECT_EQ (frames[3].detDb, -120.0f);
}

TEST (HistoryFifo, AudioThreadSideNeverAllocates)
{
    HistoryFifo fifo;
    fifo.prepare (48000.0);
    int calls = 0;

    // Counting starts after prepare, so only accumulate and pull have to do without allocating.
    velto::test::ScopedAllocationCounter allocations;

    for (int i = 0; i < 48000; ++i)
        fifo.accumulate (0.5f, 0.25f, -1.0f, -14.0f);
    const int pulled = fifo.pull ([&] (const Frame&) { ++calls; });

    EXPECT_EQ (allocations.count(), 0);
    EXPECT_EQ (pulled, 120);
    EXPECT_EQ (calls, 120);
}

TEST (HistoryFifo, ReaderOnAnotherThreadSeesWholeFramesInOrder)
{
    HistoryFifo fifo;
    fifo.prepare (120.0);
    constexpr int total = 200000;
    std::atomic<bool> done { false };

    // With one sample per frame the envelope falls about 1.03 dB a frame and the input just 1 dB,
    // so the input stays on top and inDb is -(n % 100). A steeper fall would show the envelope
    // instead.
    std::thread writer ([&] {
        // Every field of frame n is derived from n, so a torn frame shows.
        for (int n = 0; n < total; ++n)
            fifo.accumulate (std::pow (10.0f, (float) (n % 100) / -20.0f), 0.0f, (float) -(n % 50), (float) n);
        done = true;
    });

    float last = -1.0f;
    int received = 0, faults = 0;
    // Numbers have to rise but may skip, since frames are dropped while the queue is full.
    // Starting last at -1 lets frame 0 pass, and a float holds integers up to 200000 exactly.
    const auto check = [&] (const Frame& f) {
        const int n = (int) f.detDb;
        faults += (f.detDb <= last) + (std::abs (f.inDb + (float) (n % 100)) > 0.01f) + (f.gainDb != (float) -(n % 50));
        last = f.detDb;
        ++received;
    };

    while (! done)
        fifo.pull (check);
    // Frames may arrive between the last pull in the loop and the moment done is seen; this pull
    // collects them.
    fifo.pull (check);
    writer.join();

    EXPECT_EQ (faults, 0);
    EXPECT_GT (received, 0);
    EXPECT_LE (received, total);
}
} // namespace
