#pragma once

namespace velto::onyx
{
/**
    The byte shuffles this processor has, for pixel loops that pack three-byte pixels into four
    or back: none on the baseline x86-64 target, SSSE3's within 16 bytes, or AVX-512's byte
    permutes across a whole register (about twice as fast again).
*/
enum class ByteShuffles
{
    none,
    ssse3,
    wide
};

ByteShuffles byteShuffles();
} // namespace velto::onyx

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define VELTO_BYTE_SHUFFLES 1
#define VELTO_TARGET_SSSE3 __attribute__ ((target ("ssse3")))
#define VELTO_TARGET_WIDE_SHUFFLES __attribute__ ((target ("avx512bw,avx512vl,avx512vbmi")))
#else
#define VELTO_BYTE_SHUFFLES 0
#endif
