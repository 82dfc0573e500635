/*
 * Asks the processor once which byte shuffles it has, keeps the answer in a static, and reports
 * none where the build cannot target them.
 */
#include "ByteShuffles.h"

namespace velto::onyx
{
ByteShuffles byteShuffles()
{
#if VELTO_BYTE_SHUFFLES
    static const auto found = __builtin_cpu_supports ("avx512bw") && __builtin_cpu_supports ("avx512vl")
            && __builtin_cpu_supports ("avx512vbmi")
        ? ByteShuffles::wide
        : (__builtin_cpu_supports ("ssse3") ? ByteShuffles::ssse3 : ByteShuffles::none);
    return found;
#else
    return ByteShuffles::none;
#endif
}
} // namespace velto::onyx
