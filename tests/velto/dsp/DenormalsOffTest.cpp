#include "velto/dsp/DenormalsOff.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

namespace
{
// The control bits of the status register (the low six are exception flags that arithmetic sets).
unsigned int controls()
{
    return _mm_getcsr() & ~0x3fu;
}

// Half of the smallest normal float: a denormal, or 0 while denormals are flushed.
float halfOfSmallestNormal()
{
    volatile float smallest = 1.17549435e-38f;
    return smallest * 0.5f;
}

TEST (DenormalsOff, FlushesInsideTheScopeAndRestoresTheStateAfterwards)
{
    const auto before = controls();
    ASSERT_GT (halfOfSmallestNormal(), 0.0f); // the test process starts with denormals on

    {
        velto::DenormalsOff off;
        EXPECT_EQ (halfOfSmallestNormal(), 0.0f);

        {
            velto::DenormalsOff nested; // already set: nothing to change or undo
            EXPECT_EQ (halfOfSmallestNormal(), 0.0f);
        }

        EXPECT_EQ (halfOfSmallestNormal(), 0.0f);
    }

    EXPECT_EQ (controls(), before);
    EXPECT_GT (halfOfSmallestNormal(), 0.0f);

    // A caller that keeps denormals off itself keeps them off after the scope.
    {
        juce::ScopedNoDenormals host;
        {
            velto::DenormalsOff off;
        }
        EXPECT_EQ (halfOfSmallestNormal(), 0.0f);
    }

    EXPECT_EQ (controls(), before);
}
} // namespace
