/*
 * Checks the run-time choice of instruction-set level against a separate reading of the processor.
 * On x86, Features collects CPUID and XGETBV answers into flags, and the expected level is the
 * highest one they allow; other builds must report portable. The tests share the level behind
 * chosen(), and the first expects it to equal best(), so the test that changes it has to put it
 * back.
 */
#include "velto/dsp/InstructionSet.h"

#include <gtest/gtest.h>

#if VELTO_X86
#include <cpuid.h>
#endif

namespace
{
using namespace velto::isa;

#if VELTO_X86
/** What the processor's CPUID and the operating system's saved register state say, read directly. */
struct Features
{
    bool ssse3 = false, avx2 = false, avx512 = false, bytePermutes = false;

    Features()
    {
        unsigned a = 0, b = 0, c = 0, d = 0;
        __cpuid (0, a, b, c, d);
        // Kept in its own variable because the next query overwrites a; asking for a leaf above
        // this one gives meaningless bits.
        const unsigned highest = a;

        __cpuid (1, a, b, c, d);
        const unsigned leaf1 = c;
        ssse3 = bit (leaf1, 9);

        // ssse3 is already set here, so an early return leaves just the wider levels false. XGETBV
        // raises an invalid-opcode fault unless the operating system has enabled it, hence the
        // test of bit 27 first.
        if (highest < 7 || ! bit (leaf1, 27)) // no leaf 7, or no XGETBV
            return;

        unsigned low = 0, high = 0;
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        // A processor may have the instructions while the system doesn't save their registers.
        // With low = 0x7, the first mask gives 0x6 and passes, while 0x7 & 0xe6 is also 0x6, not
        // 0xe6, so AVX-512 stays off.
        const bool avxState = (low & 0x6) == 0x6, avx512State = (low & 0xe6) == 0xe6;

        __cpuid_count (7, 0, a, b, c, d);
        const unsigned leaf7 = b, leaf7c = c;
        // This query overwrites b and c, so the leaf 7 words had to be copied before it.
        __cpuid (0x80000001, a, b, c, d);
        const bool lzcnt = bit (c, 5);

        // FMA, MOVBE, F16C; AVX2, BMI1, BMI2.
        avx2 = avxState && bit (leaf1, 12) && bit (leaf1, 22) && bit (leaf1, 29) && bit (leaf7, 5) && bit (leaf7, 3)
            && bit (leaf7, 8) && lzcnt;
        // F, DQ, CD, BW, VL; VBMI.
        avx512 = avx2 && avx512State && bit (leaf7, 16) && bit (leaf7, 17) && bit (leaf7, 28) && bit (leaf7, 30)
            && bit (leaf7, 31);
        bytePermutes = avx512 && bit (leaf7c, 1);
    }

    static bool bit (unsigned word, int n) { return ((word >> n) & 1) != 0; }
};
#endif

TEST (InstructionSet, TheBestLevelIsWhatTheProcessorReports)
{
    // The kernels start at the best level, which CPUID tells.
    EXPECT_EQ (chosen(), best());

#if VELTO_X86
    const Features features;
    // Tested from the top down, since avx512 is set only together with avx2.
    const auto expected = features.avx512 ? Level::avx512
        : features.avx2                   ? Level::avx2
        : features.ssse3                  ? Level::ssse3
                                          : Level::portable;

    EXPECT_EQ (best(), expected);
    EXPECT_EQ (hasBytePermutes(), features.bytePermutes);
#else
    EXPECT_EQ (best(), Level::portable);
    EXPECT_FALSE (hasBytePermutes());
#endif
}

TEST (InstructionSet, EveryLevelUpToTheBestIsAvailableAndNoneAbove)
{
    const auto levels = available();
    ASSERT_FALSE (levels.empty());
    EXPECT_EQ (levels.front(), Level::portable);
    EXPECT_EQ (levels.back(), best());
    // Holds only if the enumerators count up from 0 without gaps: a best level of value 2 means
    // three levels.
    EXPECT_EQ (levels.size(), (size_t) best() + 1);

    for (const auto level : { Level::portable, Level::ssse3, Level::avx2, Level::avx512 })
    {
        SCOPED_TRACE (name (level));
        // A level above the best falls back to the best.
        const auto expected = level <= best() ? level : best();
        {
            // The inner scope ends the object's life before the next check, which shows that its
            // destructor restores the level.
            ScopedLevel scoped (level);
            EXPECT_EQ (chosen(), expected);
        }
        EXPECT_EQ (chosen(), best());

        EXPECT_EQ (choose (level), expected);
        EXPECT_EQ (chosen(), expected);
        // choose() has no scope to undo it, so the level is put back by hand for the next round
        // and for other tests.
        choose (best());
    }
}

TEST (InstructionSet, NamesReadBack)
{
    for (const auto level : { Level::portable, Level::ssse3, Level::avx2, Level::avx512 })
    {
        auto read = Level::portable;
        EXPECT_TRUE (fromName (name (level), read)) << name (level);
        EXPECT_EQ (read, level);
    }

    // Starts at a level other than portable, so a failed lookup that wrote a default would show.
    auto untouched = Level::avx2;

    for (const char* text : { "", "AVX2", "avx", "avx2 ", "sse2", "native" })
        EXPECT_FALSE (fromName (text, untouched)) << text;

    EXPECT_FALSE (fromName (nullptr, untouched));
    EXPECT_EQ (untouched, Level::avx2);
}
} // namespace
