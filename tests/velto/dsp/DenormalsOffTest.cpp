#include "velto/dsp/DenormalsOff.h"

#include <gtest/gtest.h>

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace
{
// The floating-point control bits: x86's status register without the six exception flags that
// arithmetic sets, or ARM64's control register.
std::uint64_t controls()
{
#if defined(__x86_64__) || defined(__i386__)
    return _mm_getcsr() & ~0x3fu;
#elif defined(__aarch64__)
    std::uint64_t fpcr = 0;
    __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
    return fpcr;
#else
    return 0;
#endif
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
