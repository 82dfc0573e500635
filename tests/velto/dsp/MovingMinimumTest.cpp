#include "velto/dsp/MovingMinimum.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace
{
using velto::MovingMinimum;

// Minimum of the last `window` values up to and including index i.
float bruteMinimum (const std::vector<float>& x, size_t i, int window)
{
    const size_t first = i + 1 >= (size_t) window ? i + 1 - (size_t) window : 0;
    return *std::min_element (x.begin() + (std::ptrdiff_t) first, x.begin() + (std::ptrdiff_t) i + 1);
}

std::vector<float> randomValues (size_t n, unsigned seed)
{
    std::mt19937 engine (seed);
    std::uniform_real_distribution<float> uniform (0.0f, 1.0f);
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (i / 50) % 3 == 0 ? 1.0f - 0.001f * (float) (i % 50) : uniform (engine); // runs of falling values too
    return x;
}

TEST (MovingMinimum, MatchesABruteForceMinimum)
{
    struct Case
    {
        int capacityFor, window;
        std::int64_t start;
    };
    const Case cases[] = {
        { 1, 1, 0 },
        { 10, 1, 0 },
        { 10, 7, 0 },
        { 10, 15, 0 }, // clamped to capacity - 1
        { 300, 257, 0 },
        { 300, 120, (std::int64_t) INT_MAX - 700 }, // counters cross 2^31 on the way
        { 300, 257, (std::int64_t) UINT_MAX - 100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.capacityFor << " " << c.window << " " << c.start);
        MovingMinimum m;
        m.prepare (c.capacityFor);
        m.setWindow (c.window);
        m.reset (c.start);
        const int window = m.getWindow();
        EXPECT_LE (window, std::max (1, m.getCapacity() - 1));

        const auto x = randomValues (3000, (unsigned) c.window);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ (m.push (x[i]), bruteMinimum (x, i, window)) << i;

        EXPECT_EQ (m.getPushCount(), c.start + (std::int64_t) x.size());
    }
}

TEST (MovingMinimum, CapacityIsThePowerOfTwoAboveTheLargestWindow)
{
    const std::pair<int, int> cases[] = { { 0, 1 }, { 1, 2 }, { 2, 4 }, { 59, 64 }, { 64, 128 } };

    for (auto [largest, capacity] : cases)
    {
        MovingMinimum m;
        m.prepare (largest);
        EXPECT_EQ (m.getCapacity(), capacity) << largest;
    }
}

TEST (MovingMinimum, WindowChangesApplyToTheNextPush)
{
    MovingMinimum m;
    m.prepare (100);
    m.setWindow (10);

    for (float v : { 0.2f, 0.9f, 0.9f, 0.9f, 0.9f })
        m.push (v);

    // 0.2 is five pushes old: inside a window of six, outside a window of four.
    m.setWindow (6);
    EXPECT_EQ (m.push (0.9f), 0.2f);
    m.setWindow (4);
    EXPECT_EQ (m.push (0.9f), 0.9f);
}

TEST (MovingMinimum, CopiedStateContinuesIdentically)
{
    MovingMinimum a, b;
    a.prepare (64);
    b.prepare (64);
    a.setWindow (40);
    const auto x = randomValues (500, 9);

    for (size_t i = 0; i < 250; ++i)
        a.push (x[i]);

    velto::test::ScopedAllocationCounter counter;
    b.copyStateFrom (a);
    for (size_t i = 250; i < x.size(); ++i)
        ASSERT_EQ (a.push (x[i]), b.push (x[i])) << i;
    EXPECT_EQ (counter.count(), 0);
}
} // namespace

namespace
{
// The minimum as defined, pushes one by one: a window never reaches back past a push it has
// already left behind, so a window that grows takes in new pushes only.
struct BruteMinimum
{
    std::vector<float> pushed;
    size_t oldest = 0;

    float push (float v, int window)
    {
        pushed.push_back (v);
        const size_t now = pushed.size() - 1;
        oldest = std::max (oldest, now + 1 >= (size_t) window ? now + 1 - (size_t) window : 0);
        return *std::min_element (pushed.begin() + (std::ptrdiff_t) oldest, pushed.end());
    }
};

TEST (MovingMinimum, BlocksAndSinglePushesMatchABruteForceMinimumThroughWindowChanges)
{
    // Random runs of single pushes and blocks (up to three ring lengths, so a block is split)
    // with window changes between them, from counters at 0 and just below 2^31.
    for (std::int64_t start : { (std::int64_t) 0, (std::int64_t) INT_MAX - 1000 })
    {
        for (unsigned seed = 1; seed <= 6; ++seed)
        {
            SCOPED_TRACE (testing::Message() << "start " << start << " seed " << seed);
            std::mt19937 engine (seed);
            const int largest = seed % 2 == 0 ? 40 : 300;
            MovingMinimum m;
            m.prepare (largest);
            m.reset (start);
            BruteMinimum brute;
            auto x = randomValues (12000, seed);

            // Every third run rises with a little noise (a release), so the queue runs nearly a window long.
            if (seed % 3 == 0)
                for (size_t j = 0; j < x.size(); ++j)
                    x[j] = 0.001f * (float) j + 0.0015f * x[j];

            std::vector<float> out (x.size());
            size_t i = 0;

            while (i < x.size())
            {
                if (engine() % 3 == 0)
                    m.setWindow (1 + (int) (engine() % (unsigned) largest));

                const int window = m.getWindow();
                const auto n = std::min (x.size() - i, (size_t) (1 + engine() % (unsigned) (3 * m.getCapacity())));

                if (engine() % 2 == 0)
                    m.pushBlock (x.data() + i, out.data() + i, (int) n);
                else
                    for (size_t j = i; j < i + n; ++j)
                        out[j] = m.push (x[j]);

                for (size_t j = i; j < i + n; ++j)
                    ASSERT_EQ (out[j], brute.push (x[j], window)) << j << " of a run of " << n;

                i += n;
            }

            EXPECT_EQ (m.getPushCount(), start + (std::int64_t) x.size());
        }
    }
}

TEST (MovingMinimum, BlocksShorterThanTheWindowKeepTheQueueWithTiesAndInfinities)
{
    // Limiter-like targets: long runs of exactly 1, few levels (many equal values), an
    // infinity now and then; blocks between an eighth of the window and the whole window,
    // so that each goes through the block path's queue update for short blocks.
    const float levels[] = { 1.0f, 1.0f, 1.0f, 0.5f, 0.25f, 0.75f, 0.5f, std::numeric_limits<float>::infinity() };

    for (int window : { 8, 57, 289 })
    {
        SCOPED_TRACE (window);
        std::mt19937 engine ((unsigned) window);
        MovingMinimum m;
        m.prepare (window);
        m.setWindow (window);
        BruteMinimum brute;
        std::vector<float> x (20000);

        for (auto& v : x)
            v = levels[engine() % 8];

        std::vector<float> out (x.size());

        for (size_t i = 0; i < x.size();)
        {
            const auto n = std::min (x.size() - i, (size_t) ((window + 7) / 8 + (int) (engine() % (unsigned) window)));
            m.pushBlock (x.data() + i, out.data() + i, (int) n);

            for (size_t j = i; j < i + n; ++j)
                ASSERT_EQ (out[j], brute.push (x[j], window)) << j << " of a run of " << n;

            i += n;
        }
    }
}

TEST (MovingMinimum, BlocksInPlaceAndCopiedAfterABlockContinueIdentically)
{
    MovingMinimum a, b;
    a.prepare (64);
    b.prepare (64);
    a.setWindow (40);
    auto x = randomValues (600, 4);
    const auto expected = [&] {
        MovingMinimum reference;
        reference.prepare (64);
        reference.setWindow (40);
        std::vector<float> r;
        for (float v : x)
            r.push_back (reference.push (v));
        return r;
    }();

    a.pushBlock (x.data(), x.data(), 250); // in place
    for (size_t i = 0; i < 250; ++i)
        ASSERT_EQ (x[i], expected[i]) << i;

    std::vector<float> outA (350), outB (350);
    velto::test::ScopedAllocationCounter counter;
    b.copyStateFrom (a);
    a.pushBlock (x.data() + 250, outA.data(), 350);
    for (size_t i = 0; i < 350; ++i)
        outB[i] = b.push (x[250 + i]);
    EXPECT_EQ (counter.count(), 0);

    for (size_t i = 0; i < 350; ++i)
    {
        ASSERT_EQ (outA[i], expected[250 + i]) << i;
        ASSERT_EQ (outB[i], expected[250 + i]) << i;
    }
}
} // namespace

namespace
{
TEST (MovingMinimum, SmallerOfTwoQueuesContinuesAsTheQueueOfTheSmallerValues)
{
    // Two queues take their values in step (blocks and single pushes, windows growing and
    // shrinking); the queue built from them must go on exactly as one that took the smaller
    // value of each pair all along.
    const auto x = randomValues (6000, 21), y = randomValues (6000, 22);
    MovingMinimum a, b, both, built;

    for (auto* m : { &a, &b, &both, &built })
    {
        m->prepare (300);
        m->setWindow (120);
    }

    std::vector<float> smaller (x.size()), out (x.size());

    for (size_t i = 0; i < x.size(); ++i)
        smaller[i] = std::min (x[i], y[i]);

    std::mt19937 engine (4);
    size_t start = 0;

    while (start < x.size())
    {
        const auto n = std::min (x.size() - start, (size_t) (1 + engine() % 400));
        const int window = 1 + (int) (engine() % 250);

        for (auto* m : { &a, &b, &both })
            m->setWindow (window);

        a.pushBlock (x.data() + start, out.data(), (int) n);
        b.pushBlock (y.data() + start, out.data(), (int) n);
        both.pushBlock (smaller.data() + start, out.data(), (int) n);
        start += n;

        velto::test::ScopedAllocationCounter counter;
        built.copySmallerOf (a, b);
        EXPECT_EQ (counter.count(), 0);

        // Larger values pushed until the window has passed show every queued value in turn.
        MovingMinimum viaBlock, reference;
        viaBlock.prepare (300);
        reference.prepare (300);
        viaBlock.copyStateFrom (built);
        reference.copyStateFrom (both);

        for (int j = 0; j < window; ++j)
            ASSERT_EQ (viaBlock.push (2.0f), reference.push (2.0f)) << start << " " << j;

        // The next pushes, one by one and as a block, from both.
        viaBlock.copyStateFrom (built);
        reference.copyStateFrom (both);
        const auto ahead = std::min (x.size() - start, (size_t) 200);
        std::vector<float> expected (ahead), got (ahead);

        for (size_t j = 0; j < ahead; ++j)
        {
            expected[j] = reference.push (smaller[start + j]);
            ASSERT_EQ (built.push (smaller[start + j]), expected[j]) << start + j;
        }

        viaBlock.pushBlock (smaller.data() + start, got.data(), (int) ahead);
        ASSERT_EQ (got, expected) << start;
    }
}
} // namespace
