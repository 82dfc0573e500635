/*
 * Converts and blends rows of pixels: it widens RGB to opaque ARGB, and lays premultiplied ARGB
 * over either ARGB or RGB backgrounds. The public functions at the end choose an implementation by
 * asking shuffles() on x86, and elsewhere go straight to the plain loops. The SSSE3 variants are
 * the plain loops compiled for another target, while the AVX-512 ones are written by hand and must
 * give the same bytes for premultiplied input. The targeted functions may run only after
 * shuffles() has picked them, since the processor may lack their instructions. Nothing is kept
 * between calls.
 */
#include "PixelRows.h"

#include "velto/dsp/InstructionSet.h"

#if VELTO_X86
#include <immintrin.h>
#endif

namespace velto::onyx::pixels
{
namespace
{
    using Rgb = juce::PixelRGB;
    using Argb = juce::PixelARGB;

    // Written per byte so that the compiler vectorises them where the target has byte shuffles.
    // The blends: keep = 256 - alpha, colour = layer + (background x keep) >> 8, which stays
    // within a byte for premultiplied pixels.
    template <bool intoArgb>
    forcedinline void blendPlain (const juce::uint8* __restrict rgb, const juce::uint8* __restrict argb,
                                  juce::uint8* __restrict result, int count)
    {
        // Because of __restrict, result must not overlap rgb or argb: the compiler may reorder
        // reads and writes on that promise.
        constexpr int stride = intoArgb ? 4 : 3;
        for (int n = 0; n < count; ++n)
        {
            // Subtracting from 256 rather than 255 leaves the background untouched at alpha 0, as
            // (200 x 256) >> 8 is 200. At alpha 255 keep is 1 and (200 x 1) >> 8 is 0, so the
            // layer alone remains.
            const auto keep = 256u - argb[4 * n + Argb::indexA];
            for (const int c : { 0, 1, 2 })
            {
                // The component positions come from JUCE's index constants, so these loops follow
                // whatever byte order the platform gives the two pixel types.
                const int into = c == 0 ? Argb::indexR : (c == 1 ? Argb::indexG : Argb::indexB);
                const int from = c == 0 ? Rgb::indexR : (c == 1 ? Rgb::indexG : Rgb::indexB);
                result[stride * n + (intoArgb ? into : from)] =
                    (juce::uint8) (argb[4 * n + into] + ((rgb[3 * n + from] * keep) >> 8));
            }
            // The RGB background has no transparency, so the blended pixel is opaque whatever the
            // layer's alpha was.
            if constexpr (intoArgb)
                result[4 * n + Argb::indexA] = 255;
        }
    }

    forcedinline void expandPlain (const juce::uint8* __restrict rgb, juce::uint8* __restrict argb, int count)
    {
        for (int n = 0; n < count; ++n)
        {
            argb[4 * n + Argb::indexR] = rgb[3 * n + Rgb::indexR];
            argb[4 * n + Argb::indexG] = rgb[3 * n + Rgb::indexG];
            argb[4 * n + Argb::indexB] = rgb[3 * n + Rgb::indexB];
            argb[4 * n + Argb::indexA] = 255;
        }
    }

    forcedinline void overPlain (const juce::uint8* __restrict argb, juce::uint8* __restrict dest, int count)
    {
        // JUCE's own PixelARGB::blend does the arithmetic here, alpha included, so dest may itself
        // be translucent. The wide version has to match it.
        for (int n = 0; n < count; ++n)
            reinterpret_cast<Argb*> (dest + 4 * n)->blend (*reinterpret_cast<const Argb*> (argb + 4 * n));
    }

#if VELTO_X86
    // The baseline x86-64 target has no shuffle that packs four-byte pixels into three: with
    // SSSE3 the loops above vectorise (about five times faster).
    template <bool intoArgb>
    __attribute__ ((target ("ssse3"))) void blendSsse3 (const juce::uint8* rgb, const juce::uint8* argb,
                                                        juce::uint8* result, int count)
    {
        // The plain loop is inlined into this function and so is compiled with SSSE3 allowed; as a
        // separate call it would keep the baseline code.
        blendPlain<intoArgb> (rgb, argb, result, count);
    }

    __attribute__ ((target ("ssse3"))) void expandSsse3 (const juce::uint8* rgb, juce::uint8* argb, int count)
    {
        expandPlain (rgb, argb, count);
    }

    // AVX-512 with byte permutes: sixteen pixels at a time, the tail through masked loads and
    // stores. The byte layouts of the two pixel types (blue, green, red, then alpha) let one
    // permute spread three-byte pixels over four-byte ones and another pack them back.
    static_assert (Rgb::indexB == 0 && Rgb::indexG == 1 && Rgb::indexR == 2 && Argb::indexB == 0 && Argb::indexG == 1
                       && Argb::indexR == 2 && Argb::indexA == 3,
                   "the wide pixel loops assume BGR and BGRA bytes");

// The attribute enables these instructions for single functions, which leaves the rest of the file
// runnable on a baseline processor. A helper used by the wide loops needs it too, or it cannot be
// inlined into them.
#define PIXEL_ROWS_WIDE __attribute__ ((target ("avx512f,avx512bw,avx512vl,avx512vbmi")))

    // A mask with the lowest bits set, one per byte to load or store: three RGB pixels are 9 bytes
    // and give 0x1FF. A full 64 is handled apart because shifting a 64-bit value by 64 is
    // undefined.
    PIXEL_ROWS_WIDE inline __mmask64 firstBytes (int bytes)
    {
        return bytes >= 64 ? ~(__mmask64) 0 : (((__mmask64) 1 << bytes) - 1);
    }

    // For each output byte, the input byte to take: output bytes 4 to 7 read 3, 4, 5 and 3 again.
    // The fourth is only a filler in the alpha place, which callers overwrite or drop. The highest
    // index is 47, the last byte of sixteen RGB pixels.
    PIXEL_ROWS_WIDE inline __m512i spreadIndex()
    {
        // The aligned load below requires a 64-byte boundary.
        alignas (64) juce::uint8 index[64];
        for (int i = 0; i < 64; ++i)
            index[i] = (juce::uint8) ((i / 4) * 3 + (i % 4 == 3 ? 0 : i % 4));
        return _mm512_load_si512 (index);
    }

    // The reverse of spreadIndex: output bytes 3 to 5 read 4, 5 and 6, stepping over the alpha at
    // 3. Entries from 48 on are unused, since sixteen RGB pixels fill 48 bytes and the store mask
    // ends there.
    PIXEL_ROWS_WIDE inline __m512i packIndex()
    {
        alignas (64) juce::uint8 index[64];
        for (int i = 0; i < 64; ++i)
            index[i] = (juce::uint8) (i < 48 ? (i / 3) * 4 + i % 3 : 0);
        return _mm512_load_si512 (index);
    }

    // One hex digit per pixel, with bit 3 set for its fourth byte, the alpha.
    constexpr __mmask64 alphaBytes = 0x8888888888888888ull;

    // (below x (256 - alpha)) >> 8 for 32 bytes, in 16 bits: at most 255 x 256.
    PIXEL_ROWS_WIDE inline __m256i keptPart (__m256i below, __m256i alpha)
    {
        // The largest product, 65280, fits 16 bits only as an unsigned number, so the shift must
        // be the logical one: 65280 >> 8 is 255, where an arithmetic shift would treat it as
        // negative.
        const auto keep = _mm512_sub_epi16 (_mm512_set1_epi16 (256), _mm512_cvtepu8_epi16 (alpha));
        return _mm512_cvtepi16_epi8 (_mm512_srli_epi16 (_mm512_mullo_epi16 (_mm512_cvtepu8_epi16 (below), keep), 8));
    }

    // (below x (256 - alpha)) >> 8 for each of 64 bytes.
    PIXEL_ROWS_WIDE inline __m512i kept (__m512i below, __m512i alpha)
    {
        // Widening to 16 bits doubles the size, so each 32-byte half fills a whole register and
        // the two results are joined again.
        return _mm512_inserti64x4 (
            _mm512_castsi256_si512 (
                keptPart (_mm512_extracti64x4_epi64 (below, 0), _mm512_extracti64x4_epi64 (alpha, 0))),
            keptPart (_mm512_extracti64x4_epi64 (below, 1), _mm512_extracti64x4_epi64 (alpha, 1)), 1);
    }

    // Each pixel's alpha into all four of its bytes, within each 16-byte lane.
    PIXEL_ROWS_WIDE inline __m512i alphaOfEachPixel()
    {
        // The arguments run from byte 63 down to byte 0, so the last four 3s belong to the first
        // pixel. The byte shuffle can only reach within its own 16-byte lane, hence the same
        // pattern four times.
        return _mm512_set_epi8 (15, 15, 15, 15, 11, 11, 11, 11, 7, 7, 7, 7, 3, 3, 3, 3, 15, 15, 15, 15, 11, 11, 11, 11,
                                7, 7, 7, 7, 3, 3, 3, 3, 15, 15, 15, 15, 11, 11, 11, 11, 7, 7, 7, 7, 3, 3, 3, 3, 15, 15,
                                15, 15, 11, 11, 11, 11, 7, 7, 7, 7, 3, 3, 3, 3);
    }

    template <bool intoArgb>
    PIXEL_ROWS_WIDE void blendWide (const juce::uint8* rgb, const juce::uint8* argb, juce::uint8* result, int count)
    {
        const auto spread = spreadIndex();
        const auto pack = packIndex();
        const auto alphaOnly = alphaOfEachPixel();
        const auto opaque = _mm512_set1_epi8 ((char) 255);

        // With 20 pixels the second round has 4 left and touches 12 RGB and 16 ARGB bytes. Masked
        // loads and stores leave the other bytes alone, so nothing beyond the row is read or
        // written.
        for (int n = 0; n < count; n += 16)
        {
            const auto pixels = std::min (16, count - n);
            const auto layer = _mm512_maskz_loadu_epi8 (firstBytes (4 * pixels), argb + 4 * n);
            const auto below =
                _mm512_permutexvar_epi8 (spread, _mm512_maskz_loadu_epi8 (firstBytes (3 * pixels), rgb + 3 * n));
            const auto alpha = _mm512_shuffle_epi8 (layer, alphaOnly);

            // The alpha bytes of this sum are meaningless, since below has a filler there. They
            // are replaced with 255 for ARGB output and skipped by the packing for RGB output.
            const auto blended = _mm512_add_epi8 (layer, kept (below, alpha));

            if constexpr (intoArgb)
                _mm512_mask_storeu_epi8 (result + 4 * n, firstBytes (4 * pixels),
                                         _mm512_mask_mov_epi8 (blended, alphaBytes, opaque));
            else
                _mm512_mask_storeu_epi8 (result + 3 * n, firstBytes (3 * pixels),
                                         _mm512_permutexvar_epi8 (pack, blended));
        }
    }

    PIXEL_ROWS_WIDE void overWide (const juce::uint8* argb, juce::uint8* dest, int count)
    {
        const auto alphaOnly = alphaOfEachPixel();

        for (int n = 0; n < count; n += 16)
        {
            // Both buffers hold four-byte pixels, so one mask serves the two loads and the store.
            // No permute is needed, and the alpha byte goes through the same sum as the colours.
            const auto bytes = firstBytes (4 * std::min (16, count - n));
            const auto layer = _mm512_maskz_loadu_epi8 (bytes, argb + 4 * n);
            const auto below = _mm512_maskz_loadu_epi8 (bytes, dest + 4 * n);
            const auto alpha = _mm512_shuffle_epi8 (layer, alphaOnly);
            // Each component clamps at 255, as the renderer's blend does (premultiplied pixels
            // never reach it).
            _mm512_mask_storeu_epi8 (dest + 4 * n, bytes, _mm512_adds_epu8 (layer, kept (below, alpha)));
        }
    }

    PIXEL_ROWS_WIDE void expandWide (const juce::uint8* rgb, juce::uint8* argb, int count)
    {
        const auto spread = spreadIndex();
        const auto opaque = _mm512_set1_epi8 ((char) 255);

        for (int n = 0; n < count; n += 16)
        {
            const auto pixels = std::min (16, count - n);
            const auto spreadOut =
                _mm512_permutexvar_epi8 (spread, _mm512_maskz_loadu_epi8 (firstBytes (3 * pixels), rgb + 3 * n));
            _mm512_mask_storeu_epi8 (argb + 4 * n, firstBytes (4 * pixels),
                                     _mm512_mask_mov_epi8 (spreadOut, alphaBytes, opaque));
        }
    }

    enum class Shuffles
    {
        none,
        ssse3,
        wide
    };

    // The widest loops the instruction-set level allows.
    Shuffles shuffles() noexcept
    {
        const auto level = isa::chosen();

        // Byte permutes are a separate processor feature from the AVX-512 level, so both are
        // checked. With the level but not the permutes, the choice falls to SSSE3 below.
        if (level >= isa::Level::avx512 && isa::hasBytePermutes())
            return Shuffles::wide;

        return level >= isa::Level::ssse3 ? Shuffles::ssse3 : Shuffles::none;
    }
#endif

    template <bool intoArgb>
    void blendOver (const juce::uint8* rgb, const juce::uint8* argb, juce::uint8* result, int count)
    {
#if VELTO_X86
        // The choice is made once per call, outside the pixel loop, so its cost is spread over the
        // whole row.
        switch (shuffles())
        {
        case Shuffles::wide:
            return blendWide<intoArgb> (rgb, argb, result, count);
        case Shuffles::ssse3:
            return blendSsse3<intoArgb> (rgb, argb, result, count);
        case Shuffles::none:
            break;
        }
#endif
        blendPlain<intoArgb> (rgb, argb, result, count);
    }
} // namespace

void rgbToArgb (const juce::uint8* rgb, juce::uint8* argb, int count)
{
#if VELTO_X86
    switch (shuffles())
    {
    case Shuffles::wide:
        return expandWide (rgb, argb, count);
    case Shuffles::ssse3:
        return expandSsse3 (rgb, argb, count);
    case Shuffles::none:
        break;
    }
#endif
    expandPlain (rgb, argb, count);
}

void blendOverArgb (const juce::uint8* argb, juce::uint8* dest, int count)
{
#if VELTO_X86
    // There is no SSSE3 step here: pixels stay four bytes wide, so the three-byte packing that the
    // SSSE3 variants exist for does not arise.
    if (shuffles() == Shuffles::wide)
        return overWide (argb, dest, count);
#endif
    overPlain (argb, dest, count);
}

void blendOverRgb (const juce::uint8* rgb, const juce::uint8* argb, juce::uint8* result, int count)
{
    blendOver<false> (rgb, argb, result, count);
}

void blendOverRgbToArgb (const juce::uint8* rgb, const juce::uint8* argb, juce::uint8* result, int count)
{
    blendOver<true> (rgb, argb, result, count);
}
} // namespace velto::onyx::pixels
