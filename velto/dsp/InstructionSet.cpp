#include "InstructionSet.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace velto::isa
{
namespace detail
{
    std::atomic<int> chosen { (int) Level::portable };
} // namespace detail

namespace
{
    struct Processor
    {
        Level best = Level::portable;
        bool bytePermutes = false;
    };

    Processor detect() noexcept
    {
        Processor p;
#if VELTO_X86
        // Also run where this runs before the library's other constructors.
        __builtin_cpu_init();

        bool avx2 = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") && __builtin_cpu_supports ("bmi")
            && __builtin_cpu_supports ("bmi2");
        bool avx512 = avx2 && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512cd")
            && __builtin_cpu_supports ("avx512bw") && __builtin_cpu_supports ("avx512dq")
            && __builtin_cpu_supports ("avx512vl");
#if ! defined(__clang__)
        // GCC also names the levels as a whole, with the few features clang's list lacks.
        avx2 = avx2 && __builtin_cpu_supports ("x86-64-v3");
        avx512 = avx512 && __builtin_cpu_supports ("x86-64-v4");
#endif

        if (avx512)
            p.best = Level::avx512;
        else if (avx2)
            p.best = Level::avx2;
        else if (__builtin_cpu_supports ("ssse3"))
            p.best = Level::ssse3;

        p.bytePermutes = avx512 && __builtin_cpu_supports ("avx512vbmi");
#endif
        return p;
    }

    // Found when the library loads, so that no kernel waits on a first use; until then the
    // kernels use the portable level.
    const Processor processor = [] {
        const auto found = detect();
        detail::chosen.store ((int) found.best, std::memory_order_relaxed);
        return found;
    }();

    constexpr const char* names[] = { "portable", "ssse3", "avx2", "avx512" };
} // namespace

Level best() noexcept
{
    return processor.best;
}

std::vector<Level> available()
{
    std::vector<Level> levels;

    for (int l = 0; l <= (int) best(); ++l)
        levels.push_back ((Level) l);

    return levels;
}

Level choose (Level level) noexcept
{
    const auto allowed = (Level) std::min ((int) level, (int) best());
    detail::chosen.store ((int) allowed, std::memory_order_relaxed);
    return allowed;
}

bool hasBytePermutes() noexcept
{
    return processor.bytePermutes;
}

const char* name (Level level) noexcept
{
    return names[(int) level];
}

bool fromName (const char* text, Level& level) noexcept
{
    for (int l = 0; l < (int) std::size (names); ++l)
    {
        if (text != nullptr && std::strcmp (text, names[l]) == 0)
        {
            level = (Level) l;
            return true;
        }
    }

    return false;
}
} // namespace velto::isa
