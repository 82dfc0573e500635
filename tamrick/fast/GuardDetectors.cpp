#include "GuardDetectors.h"

#include "GuardSingleSamples.h"
#include "GuardSixteenLanes.h"

#include "velto/dsp/InstructionSet.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tamrick::fast
{
namespace
{
// The 32-byte vectors pass between the helpers below only inside inlined code, so GCC's
// note that their calling convention depends on AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

    // Eight neighbouring samples side by side: every estimate is a plain sum of products per
    // lane, so the lanes give exactly what one sample at a time would.
    using Lanes = GuardDetectors::Lanes;
    using LaneBits = std::int32_t __attribute__ ((vector_size (32)));
    constexpr int lanes = GuardDetectors::lanes;

    Lanes load (const float* p) noexcept
    {
        Lanes v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    Lanes splat (float x) noexcept
    {
        return Lanes { x, x, x, x, x, x, x, x };
    }

    Lanes magnitude (Lanes v) noexcept
    {
        return (Lanes) ((LaneBits) v & 0x7fffffff);
    }

    Lanes larger (Lanes a, Lanes b) noexcept
    {
        const LaneBits aIsLarger = a > b;
        return (Lanes) (((LaneBits) a & aIsLarger) | ((LaneBits) b & ~aIsLarger));
    }

    // The largest magnitude of P phases of a T-tap interpolator over the window starting at h.
    template <int T, int P>
    inline __attribute__ ((always_inline)) Lanes largestEstimate (const Lanes (&taps)[T][P], const float* h,
                                                                  Lanes best) noexcept
    {
        Lanes acc[P] {};

        for (int r = 0; r < T; ++r)
        {
            const Lanes x = load (h + r);
            for (int p = 0; p < P; ++p)
                acc[p] += taps[r][p] * x;
        }

        for (int p = 0; p < P; ++p)
            best = larger (best, magnitude (acc[p]));

        return best;
    }

    // Rows [begin, end) of the top-octave set for its phases [from, to) (indices p - 1).
    template <int from, int to>
    inline __attribute__ ((always_inline)) void accumulateTop (const GuardDetectors::LaneTaps& taps, const float* h,
                                                               int begin, int end, Lanes (&acc)[7]) noexcept
    {
        for (int r = begin; r < end; ++r)
        {
            const Lanes x = load (h + r);
            for (int p = from; p < to; ++p)
                acc[p] += taps.top[r][p] * x;
        }
    }

    // The phases of the wide Kaiser set (window at h) and of the top-octave set (window at
    // h - 32), each over its own rows only: the rows before a top phase's window hold zeros, so
    // leaving them out changes no sum. The two sets share the loads of their common rows; each
    // sum runs in the order of its rows. Folded into best in the order wide, then top, after
    // between, which takes the sets in between.
    template <typename Between>
    inline __attribute__ ((always_inline)) Lanes largestWideAndTop (const GuardDetectors::LaneTaps& taps,
                                                                    const float* h, Lanes best,
                                                                    Between&& between) noexcept
    {
        static_assert (GuardDetectors::topTapsOf (4) == 96 && GuardDetectors::topTapsOf (6) == 96
                       && GuardDetectors::topTapsOf (3) == 88 && GuardDetectors::topTapsOf (2) == 80
                       && GuardDetectors::topTapsOf (1) == 72 && GuardDetectors::topTapsOf (7) == 64);
        Lanes acc[7] {}, wide[7] {};
        const float* past = h - GuardDetectors::pastLength;
        accumulateTop<3, 6> (taps, past, 0, 8, acc);   // phases 4 to 6
        accumulateTop<2, 6> (taps, past, 8, 16, acc);  // and 3
        accumulateTop<1, 6> (taps, past, 16, 24, acc); // and 2
        accumulateTop<0, 6> (taps, past, 24, 32, acc); // and 1

        for (int r = 0; r < 64; ++r)
        {
            const Lanes x = load (h + r);
            for (int p = 0; p < 7; ++p)
            {
                wide[p] += taps.wide[r][p] * x;
                acc[p] += taps.top[GuardDetectors::pastLength + r][p] * x;
            }
        }

        for (int p = 0; p < 7; ++p)
            best = larger (best, magnitude (wide[p]));

        best = between (best);

        for (int p = 0; p < 7; ++p)
            best = larger (best, magnitude (acc[p]));

        return best;
    }

    // The block's window peak, built for AVX2 as well.
#if VELTO_X86
    __attribute__ ((target ("avx2"))) float largestMagnitudeAvx2 (const float* h, int count) noexcept
    {
        return largestMagnitudeOf (h, count);
    }
#endif

    // Out of line, as the builds of the estimates below: process() stays small for short blocks.
    __attribute__ ((noinline)) float largestMagnitude (const float* h, int count) noexcept
    {
#if VELTO_X86
        if (velto::isa::chosen() >= velto::isa::Level::avx2)
            return largestMagnitudeAvx2 (h, count);
#endif
        return largestMagnitudeOf (h, count);
    }

    // The band limit's output for n samples centred at x[0] to x[n - 1], tap by tap over the
    // block so that the samples go side by side; each output sums its taps in the order that
    // one sample at a time does.
    inline __attribute__ ((always_inline)) void throughBandLimitOf (const float* taps, const float* x, float* out,
                                                                    int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = taps[0] * x[i];

        for (int k = 1; k <= GuardDetectors::bandLimitHalf; ++k)
        {
            const float tap = taps[k];
            const float* later = x + k;
            const float* earlier = x - k;

            for (int i = 0; i < n; ++i)
                out[i] += tap * (later[i] + earlier[i]);
        }
    }

    // Built for AVX2 as well, without fused products: the builds give the same bits.
#if VELTO_X86
    __attribute__ ((target ("avx2"))) void throughBandLimitAvx2 (const float* taps, const float* x, float* out,
                                                                 int n) noexcept
    {
        throughBandLimitOf (taps, x, out, n);
    }
#endif

    __attribute__ ((noinline)) void throughBandLimit (const float* taps, const float* x, float* out, int n) noexcept
    {
#if VELTO_X86
        if (velto::isa::chosen() >= velto::isa::Level::avx2)
            return throughBandLimitAvx2 (taps, x, out, n);
#endif
        throughBandLimitOf (taps, x, out, n);
    }

    // The estimates of the groups of eight among n samples (out[2i]) over the history h; returns
    // how many samples they cover, the rest go one at a time. Built for AVX2 with FMA as well,
    // chosen by the instruction-set level; there each product fuses with its sum, in the lanes
    // and in the one-sample path alike, so the two builds differ in the last bits but each gives
    // every sample the same arithmetic wherever it falls in a block.
    // A group of eight whose windows cannot reach the threshold gets zeros: its estimates would
    // ask the limiters for no reduction either.
    inline __attribute__ ((always_inline)) int estimate (const GuardDetectors& d, const float* h, float* out, int n,
                                                         double threshold) noexcept
    {
        const auto& taps = d.getLaneTaps();
        int i = 0;

        for (; i + lanes <= n; i += lanes)
        {
            // The group's windows span h[i - 32] to h[i + 70]; thirteen loads cover them (and one
            // more sample).
            Lanes reach = magnitude (load (h + i));

            for (int k = -GuardDetectors::pastLength / lanes; k < 9; ++k)
                reach = larger (reach, magnitude (load (h + i + lanes * k)));

            float groupPeak = 0.0f;

            for (int lane = 0; lane < lanes; ++lane)
                groupPeak = std::max (groupPeak, reach[lane]);

            if (threshold > (double) groupPeak * d.maxGain)
            {
                for (int lane = 0; lane < lanes; ++lane)
                    out[2 * (i + lane)] = 0.0f;

                continue;
            }

            // Phase 0 of the Kaiser sets is the sample itself.
            Lanes best = magnitude (load (h + i + 31));
            // Positions i + 31 + p/8 (wide and top), i + 31 + p/4 (narrow), between i + 31 and i + 32 (standard).
            best = largestWideAndTop (taps, h + i, best, [&] (Lanes b) {
                b = largestEstimate (taps.narrow, h + i + 24, b);
                return largestEstimate (taps.standard, h + i + 26, b);
            });

            for (int lane = 0; lane < lanes; ++lane)
                out[2 * (i + lane)] = best[lane];
        }

        return i;
    }

#if VELTO_X86
    __attribute__ ((target ("arch=x86-64-v3"))) int estimateAvx2 (const GuardDetectors& d, const float* h, float* out,
                                                                  int n, double threshold) noexcept
    {
        return estimate (d, h, out, n, threshold);
    }
#endif

    __attribute__ ((noinline)) int estimateEights (const GuardDetectors& d, const float* h, float* out, int n,
                                                   double threshold) noexcept
    {
#if VELTO_X86
        if (velto::isa::chosen() >= velto::isa::Level::avx2)
            return estimateAvx2 (d, h, out, n, threshold);
#endif
        return estimate (d, h, out, n, threshold);
    }
} // namespace

GuardDetectors::GuardDetectors()
{
    const auto& c = Coefficients::get();
    std::memcpy (kaiser4x16, c.kaiser4x16, sizeof (kaiser4x16));
    std::memcpy (bs1770, c.bs1770, sizeof (bs1770));

    // The same coefficients once per lane; phase 0 of the Kaiser sets is left out (the sample
    // itself), and the BS.1770 taps are turned round (tap m multiplies h[i + 37 - m]).
    for (int r = 0; r < 16; ++r)
        for (int p = 1; p < 4; ++p)
            laneTaps.narrow[r][p - 1] = splat (kaiser4x16[r][p]);

    for (int m = 0; m < 12; ++m)
        for (int p = 0; p < 4; ++p)
            laneTaps.standard[11 - m][p] = splat (bs1770[m][p]);

    useBandLimit (false, 0);

    for (int r = 26; r < 38; ++r)
        for (int p = 0; p < 4; ++p)
        {
            sampleRows.narrowAndStandard[r - 26][p] = kaiser4x16[r - 24][p];
            sampleRows.narrowAndStandard[r - 26][4 + p] = bs1770[37 - r][p];
        }
}

void GuardDetectors::useSets (const float (&wide)[64][8], const float (&top)[topTaps][8]) noexcept
{
    std::memcpy (kaiser8x64, wide, sizeof (kaiser8x64));
    std::memcpy (top8x96, top, sizeof (top8x96));

    for (int r = 0; r < 64; ++r)
        for (int p = 1; p < 8; ++p)
            laneTaps.wide[r][p - 1] = splat (kaiser8x64[r][p]);

    for (int r = 0; r < topTaps; ++r)
        for (int p = 1; p < 8; ++p)
            laneTaps.top[r][p - 1] = splat (top8x96[r][p]);

    for (int r = 0; r < 64; ++r)
        for (int p = 0; p < 8; ++p)
        {
            sampleRows.wideAndTop[r][p] = kaiser8x64[r][p];
            sampleRows.wideAndTop[r][8 + p] = top8x96[pastLength + r][p];
        }

    // Sums in progress were made with the other sets.
    for (auto& sums : partialSums)
        sums.current = false;
}

void GuardDetectors::setBandLimited (bool shouldBeBandLimited) noexcept
{
    if (shouldBeBandLimited != bandLimited)
        useBandLimit (shouldBeBandLimited, bandDesign);
}

void GuardDetectors::useBandLimit (bool shouldBeBandLimited, int design) noexcept
{
    bandLimited = shouldBeBandLimited;
    bandDesign = design;
    const auto& c = Coefficients::get();
    const auto& band = c.bandLimited[design];
    std::memcpy (bandTaps, band.lowPass, sizeof (bandTaps));
    useSets (bandLimited ? band.wide8x64 : c.kaiser8x64, bandLimited ? band.top8x96 : c.top8x96);
    maxGain = bandLimited ? band.maxGain : c.maxGain;
}

void GuardDetectors::limitBand (int channel, int n, float* out) const noexcept
{
    // Centred on the sample 32 behind the newest input: the window reaches exactly far enough.
    const float* x = window (channel) + pastLength + 31;

    if (n >= lanes)
    {
        throughBandLimit (bandTaps, x, out, n);
        return;
    }

    // A few samples one at a time, without a call through the build chooser.
    for (int i = 0; i < n; ++i)
    {
        float y = bandTaps[0] * x[i];

        for (int k = 1; k <= bandLimitHalf; ++k)
            y += bandTaps[k] * (x[i + k] + x[i - k]);

        out[i] = y;
    }
}

void GuardDetectors::prepare (const juce::dsp::ProcessSpec& spec)
{
    maxBlock = std::max (1, (int) spec.maximumBlockSize);

    if (const int design = bandDesignFor (spec.sampleRate); design != bandDesign)
        useBandLimit (bandLimited, design);

    // Room for the windows to slide, and padding for the lanes past the block: the estimates
    // run eight samples at a time.
    lastStart = std::max (maxBlock, 256);

    for (auto& h : history)
        h.assign ((size_t) (lastStart + maxBlock + pastLength + historyLength + lanes - 1), 0.0f);

    std::fill (std::begin (windowStart), std::end (windowStart), 0);

    peaks.assign ((size_t) (2 * maxBlock), 0.0f);

    for (auto& sums : partialSums)
        sums.current = false;
}

void GuardDetectors::reset() noexcept
{
    for (auto& h : history)
        std::fill (h.begin(), h.end(), 0.0f);

    std::fill (std::begin (windowStart), std::end (windowStart), 0);

    for (auto& sums : partialSums)
        sums.current = false;
}

void GuardDetectors::process (int channel, const float* input, int n, float threshold) noexcept
{
    // Longer blocks would overrun the history: the guard splits its blocks.
    jassert (n <= maxBlock);
    n = std::min (n, maxBlock);

    float* h = window (channel);
    std::copy (input, input + n, h + pastLength + historyLength);

    float* out = peaks.data() + channel;

    // Short blocks carry sums in progress from block to block.
    if (n < lanes)
    {
        estimateFromPartialSums (*this, channel, h + pastLength, out, n, threshold);
        return;
    }

    // The sums in progress miss this block's samples.
    partialSums[channel].current = false;

    // No estimate can exceed maxGain times the largest sample in its window.
    const float blockPeak = largestMagnitude (h, n + pastLength + historyLength);

    if ((double) threshold > (double) blockPeak * maxGain)
    {
        for (int i = 0; i < n; ++i)
            out[2 * i] = 0.0f;
        return;
    }

    int done = estimateSixteenLanes (*this, h + pastLength, out, n, (double) threshold);

    if (n - done >= lanes)
        done += estimateEights (*this, h + pastLength + done, out + 2 * done, n - done, (double) threshold);

    if (done < n)
        estimateSingles (*this, h + pastLength + done, out + 2 * done, n - done);
}

void GuardDetectors::shiftHistory (int channel, int n) noexcept
{
    const int next = windowStart[channel] + n;

    if (next <= lastStart)
    {
        windowStart[channel] = next;
        return;
    }

    float* h = history[channel].data();
    std::memmove (h, h + next, sizeof (float) * (pastLength + historyLength));
    windowStart[channel] = 0;
}
} // namespace tamrick::fast
