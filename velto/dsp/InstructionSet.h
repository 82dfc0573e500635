#pragma once

#include <atomic>
#include <vector>

// Kernels with builds for wider x86 instruction sets keep them under this guard; elsewhere (ARM
// among others) each kernel has its portable build only.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define VELTO_X86 1
#else
#define VELTO_X86 0
#endif

/**
    The instruction-set level that the dispatched kernels (audio and pixels) use: the best the
    processor has, found when the library loads, unless a test or the benchmark chose a lower
    one. Every kernel reads it on each call, so a choice holds for all of them at once.
*/
namespace velto::isa
{
/** Instruction-set levels, each including the ones before it. */
enum class Level
{
    portable, // what the compiler targets by default: SSE2 on x86-64, NEON on ARM64
    ssse3,    // byte shuffles
    avx2,     // AVX2 with FMA (x86-64-v3)
    avx512,   // AVX-512 F, CD, BW, DQ and VL (x86-64-v4)
};

namespace detail
{
    extern std::atomic<int> chosen;
} // namespace detail

/** The level the kernels use now. */
inline Level chosen() noexcept
{
#if VELTO_X86
    return (Level) detail::chosen.load (std::memory_order_relaxed);
#else
    return Level::portable;
#endif
}

/** The best level this processor has. */
Level best() noexcept;

/** Every level this processor has, the lowest first. */
std::vector<Level> available();

/**
    Makes the kernels use a level, or best() where the processor lacks it; returns the level now
    in use. For tests and benchmarks, before processing starts: state that a kernel carries from
    block to block may differ in the last bits between levels.
*/
Level choose (Level level) noexcept;

/** Whether the processor has AVX-512's byte permutes (VBMI), which the pixel kernels use at avx512. */
bool hasBytePermutes() noexcept;

/** The level's name: "portable", "ssse3", "avx2" or "avx512". */
const char* name (Level level) noexcept;

/** The level a name gives (as name() writes it); false for any other text. */
bool fromName (const char* text, Level& level) noexcept;

/** A level chosen for the object's lifetime; the one before is chosen again afterwards. */
class ScopedLevel
{
public:
    explicit ScopedLevel (Level level) noexcept : previous (chosen()) { choose (level); }
    ~ScopedLevel() { choose (previous); }

    ScopedLevel (const ScopedLevel&) = delete;
    ScopedLevel& operator= (const ScopedLevel&) = delete;

private:
    const Level previous;
};
} // namespace velto::isa
